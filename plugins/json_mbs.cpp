/*
 * Turns JSON text into a tree of linked nodes by listening to nlohmann's event parser. Parse
 * checks the size, then drives a TreeBuilder whose callbacks hang each value under the container
 * on top of a stack; a callback that returns false ends the parse. Parents own their children
 * while children only point back weakly, so a caller has to keep the root alive to walk between
 * siblings.
 */
#include "plugins/json_mbs.h"

#include <nlohmann/json.hpp>
#include <string>

namespace plugins {

namespace {

// Builds the node tree from the parser's events, so members keep their order and duplicates.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  TreeBuilder(int maxDepth, size_t maxNodes) : mMaxDepth(maxDepth), mMaxNodes(maxNodes) {}
  std::shared_ptr<JSONMBS> root;
  std::string error;

  bool null() override { return Add(JSONMBS::kNull, "null"); }
  bool boolean(bool v) override { return Add(JSONMBS::kBoolean, v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return Add(JSONMBS::kNumber, std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return Add(JSONMBS::kNumber, std::to_string(v)); }
  // Keeps the number's source text instead of the double, so 1.10 stays "1.10" and loses no
  // digits.
  bool number_float(number_float_t, const string_t& text) override { return Add(JSONMBS::kNumber, text); }
  bool string(string_t& v) override { return Add(JSONMBS::kString, v); }
  bool binary(binary_t&) override { return Add(JSONMBS::kNull, ""); }
  bool start_object(std::size_t) override { return Open(JSONMBS::kObject); }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return Open(JSONMBS::kArray); }
  bool end_array() override { return Close(); }
  bool key(string_t& name) override {
    // Held until the member's value arrives. Members of a nested object may overwrite it, since
    // the container took its own name when it was opened.
    mKey = name;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    error = e.what();
    return false;
  }

 private:
  std::shared_ptr<JSONMBS> Node(JSONMBS::Kind kind, std::string text) {
    auto node = std::make_shared<JSONMBS>();
    node->mKind = kind;
    node->mText = std::move(text);
    if (!mStack.empty()) {
      const auto& parent = mStack.back();
      // Array items stay unnamed, as mKey may still hold the name of an earlier member.
      if (parent->mKind == JSONMBS::kObject) node->mName = mKey;
      node->mParent = parent;
      // Read before the push, so it is the node's own position, on which NextNode relies.
      node->mIndex = static_cast<int>(parent->mChildren.size());
      parent->mChildren.push_back(node);
    } else {
      root = node;
    }
    return node;
  }
  // Stops the parse once the values would pass their budget.
  bool Counted() {
    if (++mNodes <= mMaxNodes) return true;
    error = std::string(JSONMBS::kOverBudget) + "more than " + std::to_string(mMaxNodes) + " values";
    return false;
  }
  bool Add(JSONMBS::Kind kind, std::string text) {
    if (!Counted()) return false;
    Node(kind, std::move(text));
    return true;
  }
  bool Open(JSONMBS::Kind kind) {
    if (!Counted()) return false;
    // Tested before the push: with a maxDepth of 2, [[1]] passes and the third bracket of [[[1]]]
    // fails.
    if (static_cast<int>(mStack.size()) >= mMaxDepth) {
      error = "nested too deeply";
      return false;
    }
    mStack.push_back(Node(kind, ""));
    return true;
  }
  bool Close() {
    if (!mStack.empty()) mStack.pop_back();
    return true;
  }

  int mMaxDepth;
  size_t mMaxNodes;
  size_t mNodes = 0;
  std::string mKey;
  std::vector<std::shared_ptr<JSONMBS>> mStack;
};

}  // namespace

std::shared_ptr<JSONMBS> JSONMBS::Parse(const std::string& text, std::string* error, int maxDepth,
                                        size_t maxBytes, size_t maxNodes) {
  if (text.size() > maxBytes) {
    if (error) *error = std::string(kOverBudget) + "longer than " + std::to_string(maxBytes) + " bytes";
    return nullptr;
  }
  TreeBuilder builder(maxDepth, maxNodes);
  bool ok = false;
  try {
    // The last two arguments refuse text after the document and refuse comments.
    ok = nlohmann::json::sax_parse(text, &builder, nlohmann::json::input_format_t::json, true, false);
  } catch (const std::exception& e) {
    builder.error = e.what();
    ok = false;
  }
  // A failed parse can leave a partly built root, which is dropped here with the builder.
  if (!ok || !builder.root) {
    if (error) *error = builder.error.empty() ? "not JSON" : builder.error;
    return nullptr;
  }
  return builder.root;
}

std::shared_ptr<JSONMBS> JSONMBS::Child(int index) const {
  return index >= 0 && index < ChildCount() ? mChildren[static_cast<size_t>(index)] : nullptr;
}

std::shared_ptr<JSONMBS> JSONMBS::NextNode() const {
  // The lock gives null for the root, and for a node whose parent has already been released.
  auto parent = mParent.lock();
  return parent ? parent->Child(mIndex + 1) : nullptr;
}

}  // namespace plugins
