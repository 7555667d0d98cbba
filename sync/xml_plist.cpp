/*
 * Turns XML property list text into a tree of PlistValue nodes. ParseXmlPlist checks the root
 * element and passes its first child element to Convert, which calls itself for each dictionary
 * value and array element. Any structural error throws, so a caller never gets a partial tree.
 */
#include "sync/xml_plist.h"

#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace SnapquilModule {
namespace {
// Bounds the recursion of Convert: the root value has depth 0, so depth 64 is accepted and 65
// throws.
constexpr int kMaxDepth = 64;

[[noreturn]] void Bad(const std::string& why) { throw platform::UnsupportedFormatException("plist: " + why); }

PlistValue Convert(const platform::XmlNode& e, int depth) {
  if (depth > kMaxDepth) Bad("nested too deeply");
  PlistValue v;
  const std::string& n = e.Name();
  if (n == "dict") {
    v.kind = PlistValue::Dict;
    // Holds the key still waiting for its value. Keys and values are pushed together, so keys[i]
    // belongs to items[i]. With two keys in a row the second is converted as a value and throws as
    // an unknown element.
    std::shared_ptr<platform::XmlNode> key;
    for (std::size_t i = 0; i < e.ChildCount(); ++i) {
      auto c = e.Child(i);
      if (c->Type() != platform::XmlNode::ElementNode) continue;
      if (!key) {
        if (c->Name() != "key") Bad("value without key");
        key = c;
      } else {
        v.keys.push_back(key->Text());
        v.items.push_back(Convert(*c, depth + 1));
        key.reset();
      }
    }
    if (key) Bad("key without value");
  } else if (n == "array") {
    v.kind = PlistValue::Array;
    for (std::size_t i = 0; i < e.ChildCount(); ++i) {
      auto c = e.Child(i);
      if (c->Type() == platform::XmlNode::ElementNode) v.items.push_back(Convert(*c, depth + 1));
    }
  } else if (n == "string") {
    v.kind = PlistValue::String;
    v.text = e.Text();
  } else if (n == "data") {
    v.kind = PlistValue::Data;
    v.text = e.Text();
    v.bytes = platform::DecodeBase64(v.text);
  } else if (n == "date") {
    v.kind = PlistValue::Date;
    v.text = e.Text();
  } else if (n == "integer") {
    v.kind = PlistValue::Integer;
    v.text = e.Text();
  } else if (n == "real") {
    v.kind = PlistValue::Real;
    v.text = e.Text();
  } else if (n == "true") {
    v.kind = PlistValue::True;
  } else if (n == "false") {
    v.kind = PlistValue::False;
  } else {
    Bad("unknown element " + n);
  }
  return v;
}
}  // namespace

// With duplicate keys the earliest wins. The pointer refers into items, so it lasts only while
// this value is alive and unchanged.
const PlistValue* PlistValue::Find(std::string_view key) const {
  if (kind != Dict) return nullptr;
  for (std::size_t i = 0; i < keys.size() && i < items.size(); ++i)
    if (keys[i] == key) return &items[i];
  return nullptr;
}

PlistValue ParseXmlPlist(std::string_view xml) {
  platform::XmlDocument doc(xml);
  auto root = doc.DocumentElement();
  if (root->Name() != "plist") Bad("root is not a plist");
  auto first = root->FirstElement();
  if (!first) Bad("empty plist");
  return Convert(*first, 0);
}

}  // namespace SnapquilModule
