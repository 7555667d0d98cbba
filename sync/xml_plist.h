#pragma once
// XML property lists read by key name into a small value tree.
#include <string>
#include <string_view>
#include <vector>

namespace SnapquilModule {

struct PlistValue {
  enum Kind { Dict, Array, String, Data, Date, Integer, Real, True, False };
  Kind kind = String;
  std::string text;                                    // a string, a date or a number as written
  std::string bytes;                                   // a data value, decoded
  std::vector<std::string> keys;                       // a dictionary's keys,
  std::vector<PlistValue> items;                       // its values, or an array's elements

  // The value of the first entry with that key in this dictionary, or nil.
  const PlistValue* Find(std::string_view key) const;
};

// The root value of an XML property list. Throws platform::RuntimeException (or a subclass)
// for text that is not one.
PlistValue ParseXmlPlist(std::string_view xml);

}  // namespace SnapquilModule
