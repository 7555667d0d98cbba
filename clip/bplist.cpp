/*
 * Decodes a binary property list into a tree of key and value nodes and searches that tree by key.
 * A constructor sets the input view and calls Decode, which checks the header and root marker,
 * then descends through ReadObject, ReadContainer and ReadBPlistItem, which call one another for
 * nested containers. They share the read position mPos, the running object number mNextNum and the
 * table mSlots, which answers repeated references. Reading order alone tells which object stands
 * where, so position and number must advance together. Errors go to mErr, and nodes already built
 * stay in the tree.
 */
#include "clip/bplist.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <ostream>

#include "clip/bplist_module.h"
#include "platform/date.h"
#include "platform/exceptions.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/thread.h"

std::ostream& operator<<(std::ostream& out, const BplistText& t) { return out << t.View(); }

namespace BplistModule {

std::string ValueText(const BplistValue& v) {
  struct Visit {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const BplistText& s) const { return s.Str(); }
    std::string operator()(uint64_t n) const { return std::to_string(n); }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(double d) const {
      char buf[64];
      // to_chars writes no terminating zero, so r.ptr gives the end of the text.
      auto r = std::to_chars(buf, buf + sizeof buf, d);
      return std::string(buf, r.ptr);
    }
  };
  return std::visit(Visit{}, v);
}

// Numbers and booleans are not empty, not even 0 and false.
bool ValueEmpty(const BplistValue& v) {
  if (std::holds_alternative<std::monostate>(v)) return true;
  const auto* s = std::get_if<BplistText>(&v);
  return s && s->empty();
}

}  // namespace BplistModule

namespace {

bool AsciiPrefixEqualsIgnoringCase(std::string_view data, std::string_view prefix);

bool IsAscii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Letter case ignored as the platform compares texts; two ASCII texts need no Unicode folding.
bool TextMatches(std::string_view a, std::string_view b) {
  // The prefix test alone would let "title2" match "title", so the sizes are compared first.
  if (IsAscii(a) && IsAscii(b)) return a.size() == b.size() && AsciiPrefixEqualsIgnoringCase(a, b);
  return platform::TextEquals(a, b);
}

// A node without a key matches only an empty search key. Keys that are not text are compared by
// their printed form, so the number 12 matches "12".
bool KeyMatches(const BplistValue& k, const std::string& key) {
  if (const auto* s = std::get_if<BplistText>(&k)) return TextMatches(s->View(), key);
  if (std::holds_alternative<std::monostate>(k)) return key.empty();
  return TextMatches(BplistModule::ValueText(k), key);
}

// Position 0 of a list holds a null pointer, so callers start at 1; a null found further on ends
// the search with an exception.
const BplistItemClass& NodeAt(const BplistItemList& nodes, std::size_t i) {
  if (!nodes[i]) throw platform::NilObjectException();
  return *nodes[i];
}

// Folds only A to Z; other bytes must be equal. Data may be longer than the prefix, which lets the
// header checks run on the whole unread input.
bool AsciiPrefixEqualsIgnoringCase(std::string_view data, std::string_view prefix) {
  if (data.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(data[i]), b = static_cast<unsigned char>(prefix[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

// ---- the tree ----

BplistBaseClass::BplistBaseClass() = default;
BplistBaseClass::~BplistBaseClass() = default;

// The unused position 0 is taken off: a list of size 4 has 3 children. A single value has no list
// and also counts 0.
int32_t BplistBaseClass::ItemCountGet() const {
  return mItem.empty() ? 0 : static_cast<int32_t>(mItem.size()) - 1;
}
// Positions added by the resize hold null pointers until someone fills them, and the searches
// throw on those.
void BplistBaseClass::ItemCountSet(int32_t n) { mItem.resize(static_cast<std::size_t>(n < 0 ? 0 : n) + 1); }

std::string BplistBaseClass::GetKeyValue(const std::string& key) const { return GetKeyValue(mItem, key); }

std::string BplistBaseClass::GetKeyValue(const BplistItemList& nodes, const std::string& key) const {
  return GetKeyText(nodes, key).Str();
}

BplistText BplistBaseClass::GetKeyText(const std::string& key) const { return GetKeyText(mItem, key); }

BplistText BplistBaseClass::GetKeyText(const BplistItemList& nodes, const std::string& key) const {
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    platform::Yield();
    const BplistItemClass& node = NodeAt(nodes, i);
    if (KeyMatches(node.mKey, key)) {
      // The result views the text inside the node or the input, so nothing is copied, but it must
      // not outlive the tree.
      if (const auto* text = std::get_if<BplistText>(&node.mValue)) return BplistText::Viewing(text->View());
      return BplistModule::ValueText(node.mValue);
    }
    if (node.mItem.size() > 1) {
      BplistText found = GetKeyText(node.mItem, key);
      // An empty result from a subtree counts as not found, and the search goes on with the next
      // sibling. A match in this very list ends the search at once, even when its value is empty,
      // as it is for a container.
      if (!found.empty()) return found;
    }
  }
  return {};
}

BplistText BplistBaseClass::GetKeyText(const std::string& key, int32_t n, const std::string& subkey) const {
  auto item = NthItem(key, n);
  if (!item) return {};
  // Only the item's children are searched, not the item's own key. The view stays good after the
  // local pointer goes, because the tree still holds the item.
  return item->GetKeyText(subkey);
}

int32_t BplistBaseClass::CountItems(const std::string& key) const { return CountItems(mItem, key); }

int32_t BplistBaseClass::CountItems(const BplistItemList& nodes, const std::string& key) const {
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    platform::Yield();
    const BplistItemClass& node = NodeAt(nodes, i);
    if (KeyMatches(node.mKey, key)) return node.ItemCountGet();
    if (node.mItem.size() > 1) {
      int32_t found = CountItems(node.mItem, key);
      // The mark for no match is -1 rather than 0, so a nested match without children still ends
      // the search.
      if (found != -1) return found;
    }
  }
  return -1;
}

std::shared_ptr<BplistItemClass> BplistBaseClass::NthItem(const std::string& key, int32_t n) const {
  return NthItem(mItem, key, n);
}

std::shared_ptr<BplistItemClass> BplistBaseClass::NthItem(const BplistItemList& nodes, const std::string& key,
                                                          int32_t n) const {
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    platform::Yield();
    const BplistItemClass& node = NodeAt(nodes, i);
    if (KeyMatches(node.mKey, key)) {
      // Callers pass item numbers taken from messages; one out of range simply finds nothing.
      if (n < 1 || n > node.ItemCountGet()) return nullptr;
      return node.mItem[static_cast<std::size_t>(n)];
    }
    if (node.mItem.size() > 1) {
      auto found = NthItem(node.mItem, key, n);
      // Nil from a subtree can mean no match or a match with n out of range; in both cases the
      // later siblings are still searched.
      if (found) return found;
    }
  }
  return nullptr;
}

std::string BplistBaseClass::GetKeyValue(const std::string& key, int32_t n, const std::string& subkey) const {
  auto item = NthItem(key, n);
  if (!item) return {};
  return item->GetKeyValue(subkey);
}

std::string BplistBaseClass::GetText() const { return GetText(mItem, 0, std::string()); }

// The text built so far is moved into each nested call and back, so the dump grows in one string.
// A single value "b" (object 2) under key "a" (object 1) prints as "a (1)  = b (2) ", and a
// container prints its key line, then its children one tab deeper.
std::string BplistBaseClass::GetText(const BplistItemList& nodes, int32_t depth, std::string text) const {
  const std::string indent(static_cast<std::size_t>(depth < 0 ? 0 : depth) + 1, '\t');
  const std::string eol = platform::EndOfLineText();
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const BplistItemClass& node = NodeAt(nodes, i);
    text += indent;
    text += BplistModule::ValueText(node.mKey);
    text += " (" + std::to_string(node.mNum) + ") ";
    if (node.mItem.size() <= 1) {
      text += " = ";
      text += BplistModule::ValueText(node.mValue);
      text += " (" + std::to_string(node.mIndex) + ") ";
      text += eol;
    } else {
      text += eol;
      text = GetText(node.mItem, depth + 1, std::move(text));
    }
  }
  return text;
}

// ---- the reader ----

namespace {
// Marks a container in the table of objects read; never read through.
const BplistValue kContainerValue;
// Recognised by its address, not its content: a number cut off by the end of the input is stored
// as an empty value too, and must not pass for a container.
const BplistValue* const kContainerSlot = &kContainerValue;
}  // namespace

// The view is set in the body because mData is declared before mOwned and so is initialised first.
// The base class forbids copying, so the view keeps pointing into this object's own string.
BplistClass::BplistClass(std::string data) : mNumNum(1, 0), mOwned(std::move(data)) {
  mData = mOwned;
  Decode();
}

BplistClass::BplistClass(std::string data, std::size_t from, std::size_t count)
    : mNumNum(1, 0), mOwned(std::move(data)) {
  // A start past the end is pulled back to the end, since substr would throw there, outside the
  // try block in Decode. A count that is too large is cut by substr itself.
  mData = std::string_view(mOwned).substr(from < mOwned.size() ? from : mOwned.size(), count);
  Decode();
}

BplistClass::BplistClass(Borrowed data) : mData(data.bytes), mNumNum(1, 0) { Decode(); }

void BplistClass::Decode() {
  // The empty position 0 comes first, so a list that fails to decode still has the usual shape,
  // with no children.
  mItem.emplace_back();
  mNumNum.reserve(32);
  mSlots.reserve(32);
  try {
    // An XML list is left unread: the tree has no children and mErr stays kErrNone.
    if (IsXmlPList()) return;
    if (!IsBinaryPList()) {
      mErr = kErrNotBinary;
      return;
    }
    // Steps over the eight header bytes, so that mPos stands on the marker of object 0.
    NextData(8);
    if (!CheckDictionary()) {
      mErr = kErrRootNotDict;
      return;
    }
    auto top = NewNode();
    top->mKeyKnown = true;
    mItem.push_back(top);
    try {
      // The root dictionary is object 0; its entries become the top node's children.
      ReadObject(*top, 0, false, 0);
    } catch (const std::exception&) {
      // Like any pass: it ends here and keeps what it read.
    }
  } catch (const std::exception&) {
    platform::DebugLog("BplistClass Constructor");
  }
}

bool BplistClass::IsBinaryPList() const { return AsciiPrefixEqualsIgnoringCase(UnreadData(), "Bplist00"); }

bool BplistClass::IsXmlPList() const { return AsciiPrefixEqualsIgnoringCase(UnreadData(), "<?xml ve"); }

// Only looks at the marker: a dictionary has 0xD in the upper four bits. ReadObject consumes the
// byte later.
bool BplistClass::CheckDictionary() const { return (UInt8Data() >> 4) == 0xD; }

// Stops at the end of the input. This keeps mPos at or below the size, so the subtractions of mPos
// elsewhere cannot wrap and substr(mPos) cannot throw.
void BplistClass::NextData(uint64_t n) {
  uint64_t left = mData.size() - mPos;
  mPos += static_cast<std::size_t>(n < left ? n : left);
}

// Past the end this gives 0, which ReadObject takes as a bad marker, so input that ends early also
// ends the pass.
uint8_t BplistClass::UInt8Data() const {
  return mPos < mData.size() ? static_cast<uint8_t>(mData[mPos]) : 0;
}

uint8_t BplistClass::UInt8DataNext() {
  uint8_t b = UInt8Data();
  NextData(1);
  return b;
}

std::string_view BplistClass::StringDataNext(uint64_t n) {
  uint64_t left = mData.size() - mPos;
  std::size_t take = static_cast<std::size_t>(n < left ? n : left);
  std::string_view s = mData.substr(mPos, take);
  mPos += take;
  return s;
}

// Reads the count that follows a marker whose lower four bits are 0xF. The bytes 5F 10 14 start an
// ASCII string of 20 bytes. Counts stay below 2^32, so doubling one cannot overflow 64 bits.
uint64_t BplistClass::GetIntSizeData() {
  switch (UInt8DataNext()) {
    case 0x10: return GetIntData(0);
    case 0x11: return GetIntData(1);
    case 0x12: return GetIntData(2);
    default: return 0;  // 8-byte counts are not supported
  }
}

// Reads 2^n bytes, highest first: 11 01 2C has n = 1 and gives 0x012C, that is 300. For widths
// above eight bytes the shifts push the upper bytes out and the lowest 64 bits remain.
uint64_t BplistClass::GetIntData(uint8_t n) {
  uint64_t bytes = uint64_t{1} << (n & 0x0F);
  uint64_t left = mData.size() - mPos;
  if (bytes > left) bytes = left;
  uint64_t v = 0;
  for (uint64_t i = 0; i < bytes; ++i) v = v << 8 | static_cast<uint8_t>(mData[mPos + i]);
  mPos += static_cast<std::size_t>(bytes);
  return v;
}

namespace {
// Big-endian bytes, padded with zeros where the input ended early.
uint64_t BigEndianBits(std::string_view b, std::size_t width) {
  uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v = v << 8 | (i < b.size() ? static_cast<uint8_t>(b[i]) : 0u);
  return v;
}
}  // namespace

// n is the power of two of the width. The bytes are put together as an integer and its bits copied
// into the float: 3F C0 00 00 gives 1.5.
double BplistClass::GetRealData(uint8_t n) {
  if (n == 2) {
    uint32_t bits = static_cast<uint32_t>(BigEndianBits(StringDataNext(4), 4));
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  if (n == 3) {
    uint64_t bits = BigEndianBits(StringDataNext(8), 8);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  return 0.0;
}

std::string BplistClass::DateDataNext(int32_t n) {
  uint64_t bits = BigEndianBits(mData.substr(mPos, 8), 8);
  NextData(static_cast<uint64_t>(n < 0 ? 0 : n));
  double s;
  std::memcpy(&s, &bits, sizeof s);
  // Whole seconds; a date the calendar cannot show (outside the years 1 to 9999) gives no text.
  static const double kLow = platform::Date::FromParts(1, 1, 1)->SecondsSince2001();
  static const double kHigh = platform::Date::FromParts(9999, 12, 31, 23, 59, 59)->SecondsSince2001();
  // Must come before the range test, because both comparisons are false for NaN and would let it
  // through.
  if (!std::isfinite(s)) return {};
  // Rounds down also below zero: -0.5 becomes -1, the second in which that moment lies.
  s = std::floor(s);
  if (s < kLow || s > kHigh) return {};
  // As SQLDateTime gives it, without going through printf for every date of every stored clip.
  const platform::Date d = platform::Date::FromSecondsSince2001(s);
  std::string text = "0000-00-00 00:00:00";
  // Writes the digits backwards from just before `end`, over the zeros already there. Month 3 with
  // end 7 sets only index 6 and leaves "03"; a value of 0 writes nothing.
  auto put = [&text](std::size_t end, int v) {
    for (std::size_t i = end; v > 0; v /= 10) text[--i] = static_cast<char>('0' + v % 10);
  };
  put(4, d.Year());
  put(7, d.Month());
  put(10, d.Day());
  put(13, d.Hour());
  put(16, d.Minute());
  put(19, d.Second());
  return text;
}

// The table points into the node itself. That holds because nodes live on the heap and growing a
// list moves only the pointers to them. The first value stored for a number stays.
void BplistClass::SetKey(BplistItemClass& node, BplistValue v) {
  node.mKey = std::move(v);
  node.mKeyKnown = true;
  mNumNum.push_back(node.mNum);
  Slot& s = SlotOf(static_cast<uint8_t>(node.mNum));
  if (!s) s = &node.mKey;
}

void BplistClass::SetValue(BplistItemClass& node, BplistValue v) {
  node.mValue = std::move(v);
  node.mValueKnown = true;
  mNumNum.push_back(node.mIndex);
  Slot& s = SlotOf(static_cast<uint8_t>(node.mIndex));
  if (!s) s = &node.mValue;
}

void BplistClass::StoreLoose(uint32_t number, BplistValue v) {
  // References are one byte, so no node can name an object above 255.
  if (number > 255) return;
  Slot& s = SlotOf(number);
  if (s) return;
  // A forward_list does not move its elements, so pointers already in the table stay valid as more
  // values are added.
  mLoose.push_front(std::move(v));
  s = &mLoose.front();
}

// The reference points into a vector that may grow, so it must not be kept across another call
// with a higher number.
BplistClass::Slot& BplistClass::SlotOf(uint32_t number) {
  if (number >= mSlots.size()) mSlots.resize(std::size_t{number} + 1, nullptr);
  return mSlots[number];
}

std::shared_ptr<BplistItemClass> BplistClass::NewNode() {
  ++mNodes;
  return std::make_shared<BplistItemClass>();
}

// The passes test mStopped at each entry, so the enclosing ones end too. Errors that set only mErr
// end just the pass they occur in.
void BplistClass::Fail(int32_t err) {
  mErr = err;
  mStopped = true;
}

bool BplistClass::TakeKnown(BplistItemClass& node, uint8_t r, bool asKey) {
  const Slot s = SlotAt(r);
  if (!s) return false;
  // A container named again stays empty here: it is not read a second time.
  if (s != kContainerSlot) (asKey ? node.mKey : node.mValue) = *s;
  (asKey ? node.mKeyKnown : node.mValueKnown) = true;
  return true;
}

// Objects are numbered in the order they stand. Single values standing before the object the
// walk wants are named by no node so far: some producers write a boolean again at each further
// place it is used while every reference names the first one. They are read into the table by
// their numbers, so the wanted object is the one read next.
void BplistClass::ReadSkippedScalars(uint8_t r) {
  // With mNextNum 5 and r 7, the bytes 09 11 01 2C are stored as object 5 (true) and object 6
  // (300), and the read position then stands on object 7.
  while (mNextNum < r && mPos < mData.size()) {
    const uint8_t m = UInt8Data();
    const uint8_t high = m >> 4;
    const bool scalar = m == 0x08 || m == 0x09 || (high >= 0x1 && high <= 0x6) || high == 0x8;
    if (!scalar) break;
    NextData(1);
    StoreLoose(mNextNum, DecodeScalar(m));
    ++mNextNum;
  }
}

BplistValue BplistClass::DecodeScalar(uint8_t m) {
  const uint8_t high = m >> 4, n = m & 0x0F;
  if (m == 0x08 || m == 0x09) return m == 0x09;
  uint64_t count = n;
  // For UIDs the lower four bits are the length less one, so 0x8F means 16 bytes and no separate
  // count follows.
  if (high != 0x8 && n == 0x0F) count = GetIntSizeData();
  // A number or date cut off by the end of the input gives nothing rather than a wrong value.
  const uint64_t left = mData.size() - mPos;
  uint64_t width = 0;
  if (high == 0x1 || (high == 0x2 && (n == 2 || n == 3))) width = uint64_t{1} << n;
  if (high == 0x3) width = 8;
  if (width > left) {
    // Uses up the rest, so the leftover bytes of the cut value are not taken for markers.
    NextData(left);
    return {};
  }
  switch (high) {
    case 0x1: return GetIntData(n);
    case 0x2: return GetRealData(n);
    case 0x3: return BplistText(DateDataNext(8));
    case 0x4:
    case 0x5: return BplistText::Viewing(StringDataNext(count));
    // The count is in 16-bit units, hence two bytes for each.
    case 0x6: return BplistText(BplistModule::UTF16BEto8(StringDataNext(count * 2)));
    case 0x8: return BplistText::Viewing(StringDataNext(uint64_t{n} + 1));
    default: return {};
  }
}

void BplistClass::ReadBPlistItem(const BplistItemList& nodes, bool valuePass, int depth) {
  try {
    for (std::size_t i = 1; i < nodes.size(); ++i) {
      if (mStopped) return;
      platform::Yield();
      if (!nodes[i]) throw platform::NilObjectException();
      BplistItemClass& node = *nodes[i];
      if (!valuePass) {
        // An object already in the table takes no bytes from the input; only an unread one moves
        // the position.
        if (node.mKeyKnown || TakeKnown(node, static_cast<uint8_t>(node.mNum), true)) continue;
        if (!ReadObject(node, static_cast<uint8_t>(node.mNum), true, depth)) return;
        continue;
      }
      // A dictionary standing in a key's place leaves the key unknown. Its children already fill
      // this node's list, so the entry's value is not read.
      if (!node.mKeyKnown) continue;
      if (!node.mValueKnown && !TakeKnown(node, static_cast<uint8_t>(node.mIndex), false)) {
        if (!ReadObject(node, static_cast<uint8_t>(node.mIndex), false, depth)) return;
        continue;
      }
      // A shared boolean taken from the table: the copy some producers write right here goes.
      if (const bool* b = std::get_if<bool>(&node.mValue)) {
        // Only a copy of the same boolean is consumed. It gets an object number of its own, or
        // each later object would be counted one too low.
        if (mPos < mData.size() && UInt8Data() == (*b ? 0x09 : 0x08)) {
          NextData(1);
          StoreLoose(mNextNum, *b);
          ++mNextNum;
        }
      }
    }
    // The values start only after every key of the list has been read, as the objects stand in
    // that order. A key pass that ended early returns above and leaves the values unread.
    if (!valuePass && !mStopped) ReadBPlistItem(nodes, true, depth);
  } catch (const std::exception&) {
    // The pass ends as after a bad marker; what it read stays in the tree.
  }
}

bool BplistClass::ReadObject(BplistItemClass& node, uint8_t r, bool asKey, int depth) {
  ReadSkippedScalars(r);
  const uint8_t m = UInt8DataNext();
  // Set before any children are read, since the first object inside a container carries the next
  // number.
  mNextNum = uint32_t{r} + 1;
  const uint8_t high = m >> 4;
  if (high == 0xA || high == 0xD) {
    uint64_t count = m & 0x0F;
    if (count == 0x0F) count = GetIntSizeData();
    // Entered before the children are read, so a container that names itself or an enclosing one
    // finds it known and stays empty instead of recursing without end.
    SlotOf(r) = kContainerSlot;
    if (high == 0xA && asKey) {
      // An array in a key's place: only its marker and count are read.
      node.mKeyKnown = true;
      return true;
    }
    return ReadContainer(node, high, count, depth + 1);
  }
  if (high == 0 && m != 0x08 && m != 0x09) {
    mErr = kErrBadMarker;
    return false;
  }
  if (high == 0x7 || high == 0x9 || high >= 0xB) {
    // The count is read before the kind is looked at.
    if ((m & 0x0F) == 0x0F) GetIntSizeData();
    mErr = kErrUnsupported;
    return false;
  }
  BplistValue v = DecodeScalar(m);
  if (!asKey) {
    SetValue(node, std::move(v));
  } else if (high >= 0x3) {
    SetKey(node, std::move(v));  // dates, data, strings and UIDs make keys
  } else {
    // Numbers and booleans make no key; the entry keeps an empty one.
    node.mKeyKnown = true;
    // The value is still kept under its number, because a later reference may name it.
    StoreLoose(r, std::move(v));
  }
  return true;
}

bool BplistClass::ReadContainer(BplistItemClass& node, uint8_t high, uint64_t count, int depth) {
  // Even an empty container gets position 0, so it has a list of size 1 where a single value has
  // none.
  if (node.mItem.empty()) node.mItem.emplace_back();
  // The root dictionary is at depth 1, so 64 levels are read and the next is refused. This bounds
  // the recursion here and in the searches over the tree.
  if (depth > kMaxDepth) {
    Fail(kErrTooDeep);
    return false;
  }
  const uint64_t refs = high == 0xD ? count * 2 : count;
  // Each reference takes one byte, so a count beyond the remaining input is refused before memory
  // is set aside for it.
  if (refs > mData.size() - mPos) {
    Fail(kErrCountTooLarge);
    return false;
  }
  // mNodes grows only after this test and never exceeds kMaxNodes, so the subtraction cannot wrap.
  if (count > kMaxNodes - mNodes) {
    Fail(kErrTooManyNodes);
    return false;
  }
  node.mItem.reserve(node.mItem.size() + count);
  // A container's children are allocated together; each one's pointer shares the block.
  mNodes += count;
  std::shared_ptr<BplistItemClass[]> block;
  if (count > 0) block.reset(new BplistItemClass[count]);
  // Any one child's pointer keeps the whole block alive, its siblings included.
  auto childAt = [&block](uint64_t j) { return std::shared_ptr<BplistItemClass>(block, &block[j]); };
  if (high == 0xA) {
    for (uint64_t j = 1; j <= count; ++j) {
      auto child = childAt(j - 1);
      child->mKey = BplistText("item " + std::to_string(j));
      child->mKeyKnown = true;
      child->mIndex = UInt8DataNext();
      TakeKnown(*child, static_cast<uint8_t>(child->mIndex), false);
      node.mItem.push_back(std::move(child));
    }
    // Array elements have their keys already, so the key pass is left out.
    ReadBPlistItem(node.mItem, true, depth);
    return true;
  }
  // The root is the first dictionary read, so its count is the one kept. An empty root has no
  // children that could set it later.
  if (mItemCount == 0) mItemCount = static_cast<int32_t>(count);
  const std::size_t first = node.mItem.size();
  // All key references stand before all value references, hence two loops. D2 01 02 03 04 pairs
  // key 1 with value 3 and key 2 with value 4.
  for (uint64_t j = 0; j < count; ++j) {
    auto child = childAt(j);
    child->mNum = UInt8DataNext();
    TakeKnown(*child, static_cast<uint8_t>(child->mNum), true);
    node.mItem.push_back(std::move(child));
  }
  for (uint64_t j = 0; j < count; ++j) {
    BplistItemClass& child = *node.mItem[first + j];
    child.mIndex = UInt8DataNext();
    TakeKnown(child, static_cast<uint8_t>(child.mIndex), false);
  }
  ReadBPlistItem(node.mItem, false, depth);
  // True even if the pass over the children ended early: the enclosing pass goes on with its next
  // entry unless mStopped is set.
  return true;
}

// The target's mFinish must be false on entry, or nothing is searched. A node with mSelf set ends
// the search without a value, so mHit, not mFinish, tells whether one was found.
void BplistClass::CheckAndSetSameIndexBplistItem(BplistItemClass& target, const BplistItemList& list) {
  for (std::size_t i = 1; i < list.size() && !target.mFinish; ++i) {
    if (!list[i]) throw platform::NilObjectException();
    const BplistItemClass& node = *list[i];
    if (!node.mSelf && node.mIndex == target.mIndex) {
      target.mValue = node.mValue;
      target.mHit = true;
      target.mFinish = true;
    } else if (node.mSelf) {
      target.mFinish = true;
    } else if (node.mItem.size() > 1) {
      CheckAndSetSameIndexBplistItem(target, node.mItem);
    }
  }
}
