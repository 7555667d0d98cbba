#pragma once
// XML property lists read by key name into a small value tree.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace SnapquilModule {

struct PlistValue {
  enum Kind { Dict, Array, String, Data, Date, Integer, Real, True, False };
  Kind kind = String;
  std::string text;                                    // a string, a date or a number as written
  std::string bytes;                                   // a data value, decoded
  std::vector<std::pair<std::string, PlistValue>> entries;  // a dictionary's keys and values
  std::vector<PlistValue> items;                       // an array's elements

  // The value of the first entry with that key in this dictionary, or nil.
  const PlistValue* Find(std::string_view key) const;
};

// The root value of an XML property list. Throws platform::RuntimeException (or a subclass)
// for text that is not one.
PlistValue ParseXmlPlist(std::string_view xml);

}  // namespace SnapquilModule
