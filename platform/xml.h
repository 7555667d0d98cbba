#pragma once
// A small XML document tree: elements and their texts, with whitespace-only text between
// elements dropped. Built for documents from outside: no DTD is ever fetched, entity declarations
// are refused, and size, element count and nesting are bounded. A text that is not such a
// document throws UnsupportedFormatException.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class XmlNode {
 public:
  enum Kind { ElementNode, TextNode };
  Kind Type() const { return mKind; }
  const std::string& Name() const { return mName; }    // element name; empty for a text
  const std::string& Value() const { return mValue; }  // a text's characters; empty for an element
  // The element's texts joined (character and entity references resolved).
  std::string Text() const;
  std::size_t ChildCount() const { return mChildren.size(); }
  std::shared_ptr<XmlNode> Child(std::size_t i) const;  // nil past the end
  std::shared_ptr<XmlNode> FirstChild() const { return Child(0); }
  std::shared_ptr<XmlNode> NextSibling() const;
  // The first element child with that name, or nil.
  std::shared_ptr<XmlNode> FirstElement(std::string_view name = {}) const;

 private:
  friend class XmlDocument;
  Kind mKind = ElementNode;
  std::string mName, mValue;
  std::vector<std::shared_ptr<XmlNode>> mChildren;
  const XmlNode* mParent = nullptr;
  std::size_t mIndex = 0;
};

class XmlDocument {
 public:
  static constexpr std::size_t kMaxBytes = 64u << 20;
  static constexpr int kMaxDepth = 128;
  // Elements of one document; a document with more is refused before its tree grows further.
  static constexpr std::size_t kMaxElements = 1u << 16;
  explicit XmlDocument(std::string_view text);
  std::shared_ptr<XmlNode> DocumentElement() const { return mRoot; }

 private:
  static void Append(XmlNode* parent, std::vector<std::shared_ptr<XmlNode>>& list,
                     std::shared_ptr<XmlNode> child);
  std::shared_ptr<XmlNode> mRoot;
};

}  // namespace platform
