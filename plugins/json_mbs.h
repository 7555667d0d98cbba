#pragma once
// The plug-in pack's JSON reader: a tree of nodes in document order. Object members keep their
// order and duplicates (the walker decides which one counts). Parsing never throws.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plugins {

class JSONMBS {
 public:
  enum Kind { kNull, kBoolean, kNumber, kString, kArray, kObject };

  // What a reply may cost: its size in bytes and the values it holds (each member and item one).
  static constexpr size_t kMaxBytes = size_t{1} << 20;
  static constexpr size_t kMaxNodes = 100000;
  // How the error of a text refused for its size or its values begins.
  static constexpr const char* kOverBudget = "over budget: ";

  // The document's root; nullptr when the text is not JSON, nests deeper than maxDepth, is longer
  // than maxBytes or holds more than maxNodes values, with the reason in *error when given.
  static std::shared_ptr<JSONMBS> Parse(const std::string& text, std::string* error = nullptr,
                                        int maxDepth = 512, size_t maxBytes = kMaxBytes,
                                        size_t maxNodes = kMaxNodes);

  Kind Type() const { return mKind; }
  bool IsObject() const { return mKind == kObject; }
  bool IsArray() const { return mKind == kArray; }
  bool IsString() const { return mKind == kString; }
  // The member's name (empty for array items and the root).
  const std::string& Name() const { return mName; }
  // A string value with its JSON escapes undone (UTF-8); a number, boolean or null as its JSON
  // text; empty for arrays and objects.
  const std::string& ValueString() const { return mText; }

  // Children (members or items) in document order.
  int ChildCount() const { return static_cast<int>(mChildren.size()); }
  std::shared_ptr<JSONMBS> Child(int index) const;  // nullptr out of range
  std::shared_ptr<JSONMBS> ChildNode() const { return Child(0); }
  // The next sibling, nullptr after the last.
  std::shared_ptr<JSONMBS> NextNode() const;

  // Internal: building the tree.
  Kind mKind = kNull;
  std::string mName;
  std::string mText;
  std::vector<std::shared_ptr<JSONMBS>> mChildren;
  std::weak_ptr<JSONMBS> mParent;
  int mIndex = 0;
};

}  // namespace plugins
