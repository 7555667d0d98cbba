#pragma once
// The tree of a binary property list and its reader. The reader reads the objects once, front to
// back, in the order a depth-first walk from the root dictionary first reaches them (a dictionary's
// keys, then its values, each container followed at once by its own objects); it never reads the
// offset table or the trailer. Every node answers key queries over its own subtree.
#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A text or byte string of the tree. Data, ASCII strings and UIDs are views of the reader's input
// (nothing is copied out of the list while reading); decoded texts (UTF-16 strings, dates) and
// texts given by code hold their own bytes. A view stays valid while the reader that made it and
// the bytes it reads live.
class BplistText {
 public:
  BplistText() = default;
  BplistText(std::string s) : mOwn(std::move(s)) {}
  BplistText(const char* s) : mOwn(s) {}
  static BplistText Viewing(std::string_view bytes) {
    BplistText t;
    t.mView = bytes;
    t.mIsView = true;
    return t;
  }

  std::string_view View() const { return mIsView ? mView : std::string_view(mOwn); }
  std::string Str() const { return std::string(View()); }
  bool empty() const { return View().empty(); }
  std::size_t size() const { return View().size(); }

  friend bool operator==(const BplistText& a, const BplistText& b) { return a.View() == b.View(); }
  friend std::ostream& operator<<(std::ostream& out, const BplistText& t);

 private:
  std::string mOwn;
  std::string_view mView;
  bool mIsView = false;
};

// A node's key or value: nothing, a text or byte string (texts are UTF-8; data and ASCII strings
// keep their bytes; dates are "YYYY-MM-DD HH:MM:SS"), an unsigned integer, a real or a boolean.
using BplistValue = std::variant<std::monostate, BplistText, uint64_t, double, bool>;

namespace BplistModule {
// The value as text: bytes as they stand, integers in decimal, reals in their shortest exact
// form, booleans "True"/"False", nothing as empty text.
std::string ValueText(const BplistValue& v);
// True for nothing and for an empty text.
bool ValueEmpty(const BplistValue& v);
}  // namespace BplistModule

class BplistItemClass;
using BplistItemList = std::vector<std::shared_ptr<BplistItemClass>>;

class BplistBaseClass {
 public:
  BplistBaseClass();
  virtual ~BplistBaseClass();
  BplistBaseClass(const BplistBaseClass&) = delete;
  BplistBaseClass& operator=(const BplistBaseClass&) = delete;

  // Children at positions 1 to n; position 0 is always empty. A single value has no list at all.
  BplistItemList mItem;
  // The entry count of the root dictionary on a reader; 0 on every other node.
  int32_t mItemCount = 0;

  // The value text of the first node (depth first) whose key matches, letter case ignored;
  // empty text when none does.
  virtual std::string GetKeyValue(const std::string& key) const;
  virtual std::string GetKeyValue(const BplistItemList& nodes, const std::string& key) const;
  // The same value without a copy: texts and bytes are viewed where the tree holds them (valid
  // while the tree and the bytes it reads live); other values are given as their text.
  BplistText GetKeyText(const std::string& key) const;
  BplistText GetKeyText(const BplistItemList& nodes, const std::string& key) const;
  BplistText GetKeyText(const std::string& key, int32_t n, const std::string& subkey) const;
  // The number of children of the first matching node (0 for a single value); -1 for no match.
  virtual int32_t CountItems(const std::string& key) const;
  virtual int32_t CountItems(const BplistItemList& nodes, const std::string& key) const;
  // Child n (from 1) of the first matching node; nil when nothing matches or n is out of range.
  virtual std::shared_ptr<BplistItemClass> NthItem(const std::string& key, int32_t n) const;
  virtual std::shared_ptr<BplistItemClass> NthItem(const BplistItemList& nodes, const std::string& key,
                                                   int32_t n) const;
  // An indented dump of the subtree, one line per node (diagnostics only: it shows clip contents).
  virtual std::string GetText() const;
  virtual std::string GetText(const BplistItemList& nodes, int32_t depth, std::string text) const;
  // GetKeyValue(subkey) on NthItem(key, n); empty text when there is no such item.
  virtual std::string GetKeyValue(const std::string& key, int32_t n, const std::string& subkey) const;

 private:
  int32_t ItemCountGet() const;
  void ItemCountSet(int32_t n);
};

class BplistItemClass : public BplistBaseClass {
 public:
  BplistValue mKey;    // a dictionary key, "item " + position for an array element, nothing on top
  BplistValue mValue;  // a single value; nothing when the value is an array or a dictionary
  int32_t mIndex = 0;  // object number of the value
  bool mSelf = false;
  bool mHit = false;
  bool mFinish = false;
  int32_t mNum = 0;  // object number of the key

  // Reader state: the key (value) object has been read or taken from an earlier object.
  bool mKeyKnown = false;
  bool mValueKnown = false;
};

class BplistClass : public BplistBaseClass {
 public:
  // Decodes the list ("bplist00" and its objects; anything after the objects is left unread).
  // The reader keeps the bytes; the tree's data and ASCII texts are views of them.
  explicit BplistClass(std::string data);
  // The same over the `count` bytes of data from `from` on (a list inside a frame).
  BplistClass(std::string data, std::size_t from, std::size_t count);
  // Reads bytes the caller keeps: they must outlive the reader and every node taken from it.
  struct Borrowed {
    std::string_view bytes;
  };
  explicit BplistClass(Borrowed data);

  enum : int32_t {
    kErrNone = 0,
    kErrNotBinary = 1,      // the header is not "bplist00"
    kErrRootNotDict = 2,    // the first object is not a dictionary
    kErrBadMarker = 3,      // a marker below 0x10 other than the two booleans
    kErrUnsupported = 5,    // an object kind this reader does not know
    kErrCountTooLarge = 6,  // a container count larger than the bytes that follow
    kErrTooDeep = 7,        // containers nested deeper than kMaxDepth
    kErrTooManyNodes = 8,   // more nodes than kMaxNodes
  };
  static constexpr int kMaxDepth = 64;
  static constexpr std::size_t kMaxNodes = 1 << 18;

  int32_t mErr = kErrNone;
  // The whole input; the bytes from mPos on are not consumed yet.
  std::string_view mData;
  std::size_t mPos = 0;
  // Object numbers of the keys and single values read, in reading order; position 0 is a
  // placeholder.
  std::vector<int32_t> mNumNum;

  std::string_view UnreadData() const { return std::string_view(mData).substr(mPos); }

  // Searches `list` depth first for a node with target's mIndex and takes over its value.
  // Not used by the reader, which resolves shared objects by their numbers.
  void CheckAndSetSameIndexBplistItem(BplistItemClass& target, const BplistItemList& list);

 private:
  // What the reader knows of one object number. Nil: unread; kContainerSlot: a container; else
  // the single value, in a node or in mLoose.
  using Slot = const BplistValue*;

  void Decode();
  bool IsBinaryPList() const;
  bool IsXmlPList() const;
  bool CheckDictionary() const;
  void NextData(uint64_t n);
  uint8_t UInt8Data() const;
  uint8_t UInt8DataNext();
  std::string_view StringDataNext(uint64_t n);
  uint64_t GetIntSizeData();
  uint64_t GetIntData(uint8_t n);
  double GetRealData(uint8_t n);
  std::string DateDataNext(int32_t n);
  void SetKey(BplistItemClass& node, BplistValue v);
  void SetValue(BplistItemClass& node, BplistValue v);

  // One pass over a list: the key pass reads the keys, then runs the value pass over the list.
  void ReadBPlistItem(const BplistItemList& nodes, bool valuePass, int depth);
  // Gives the node its key (value) when object r is already known; false when r is unread.
  bool TakeKnown(BplistItemClass& node, uint8_t r, bool asKey);
  // Reads the next unread object as object r into the node; false when the pass must end.
  bool ReadObject(BplistItemClass& node, uint8_t r, bool asKey, int depth);
  bool ReadContainer(BplistItemClass& node, uint8_t high, uint64_t count, int depth);
  std::shared_ptr<BplistItemClass> NewNode();
  void Fail(int32_t err);  // a guard error: the whole decoding stops
  void ReadSkippedScalars(uint8_t r);
  BplistValue DecodeScalar(uint8_t marker);  // the marker is consumed
  void StoreLoose(uint32_t number, BplistValue v);

  std::string mOwned;  // the input when the reader keeps it
  // By object number (references are one byte); grows as numbers are used.
  std::vector<Slot> mSlots;
  Slot& SlotOf(uint32_t number);
  Slot SlotAt(uint32_t number) const { return number < mSlots.size() ? mSlots[number] : nullptr; }
  std::forward_list<BplistValue> mLoose;  // single values read before any node named them
  uint32_t mNextNum = 0;           // number of the next unread object, as the walk counts
  std::size_t mNodes = 0;
  bool mStopped = false;
};
