#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "clip/bplist.h"
#include "sync/clip_message.h"
#include "sync/sync_frame.h"
#include "tests/clip_bplist/bplist_test_util.h"

using bplisttest::Hex;
using bplisttest::Unhex;

namespace {

BplistClass Read(std::string_view objectsHex) { return BplistClass("bplist00" + Unhex(objectsHex)); }

const BplistItemClass& Top(const BplistClass& r) {
  EXPECT_EQ(r.mItem.size(), 2u);
  return *r.mItem.at(1);
}

const BplistItemClass& Entry(const BplistItemClass& parent, std::size_t i) { return *parent.mItem.at(i); }

std::string KeyText(const BplistItemClass& n) { return BplistModule::ValueText(n.mKey); }

TEST(BplistReader, HeaderDecidesWhatIsRead) {
  struct Case {
    std::string input;
    int32_t err;
    bool tree;
  } cases[] = {
      {"bplist00" + Unhex("D0"), 0, true},
      {"BPLIST00" + Unhex("D0"), 0, true},
      {"Bplist00" + Unhex("D0"), 0, true},
      {"<?xml version=\"1.0\"?><plist/>", 0, false},
      {"<?XML VE", 0, false},
      {"xplist00" + Unhex("D0"), 1, false},
      {"bplist", 1, false},
      {"", 1, false},
      {"bplist00" + Unhex("A0"), 2, false},
      {"bplist00", 2, false},
  };
  for (const auto& c : cases) {
    BplistClass r(c.input);
    EXPECT_EQ(r.mErr, c.err) << c.input;
    EXPECT_EQ(r.mItem.size(), c.tree ? 2u : 1u) << c.input;
    EXPECT_EQ(r.mItem[0], nullptr);
  }
}

TEST(BplistReader, RootDictionaryOfTwoEntries) {
  BplistClass r = Read("D2 01 02 03 04 51 61 51 62 51 78 10 05");
  ASSERT_EQ(r.mErr, 0);
  const auto& top = Top(r);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(top.mKey));
  ASSERT_EQ(top.mItem.size(), 3u);
  const auto& a = Entry(top, 1);
  const auto& b = Entry(top, 2);
  EXPECT_EQ(a.mKey, BplistValue(std::string("a")));
  EXPECT_EQ(a.mValue, BplistValue(std::string("x")));
  EXPECT_EQ(b.mKey, BplistValue(std::string("b")));
  EXPECT_EQ(b.mValue, BplistValue(uint64_t{5}));
  EXPECT_EQ(a.mNum, 1);
  EXPECT_EQ(b.mNum, 2);
  EXPECT_EQ(a.mIndex, 3);
  EXPECT_EQ(b.mIndex, 4);
  EXPECT_EQ(r.mItemCount, 2);
  EXPECT_EQ(r.mNumNum, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(r.UnreadData().empty());

  BplistClass empty = Read("D0");
  EXPECT_EQ(Top(empty).mItem.size(), 1u);
  EXPECT_EQ(empty.mItemCount, 0);
}

// Each row: the value object of key "a"; key "b" always holds the text "x" in the object after it,
// which shows that the row's object consumed exactly its own bytes.
TEST(BplistReader, SingleValuesDecodeAsTheFormatSays) {
  auto date = [](double s) {
    uint64_t bits;
    std::memcpy(&bits, &s, 8);
    return "33 " + Hex(bplisttest::ListWriter::Be(bits, 8));
  };
  struct Case {
    std::string object;
    BplistValue expect;
  } cases[] = {
      {"10 05", uint64_t{5}},
      {"11 01 2C", uint64_t{300}},
      {"12 00 01 00 00", uint64_t{65536}},
      {"13 FF FF FF FF FF FF FF FF", std::numeric_limits<uint64_t>::max()},
      {"14 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 02", uint64_t{2}},  // the last eight bytes
      {"22 3F C0 00 00", 1.5},
      {"23 C0 02 00 00 00 00 00 00", -2.25},
      {"21", 0.0},  // consumes nothing after its marker
      {"08", false},
      {"09", true},
      {date(0.0), std::string("2001-01-01 00:00:00")},
      {date(86400.0), std::string("2001-01-02 00:00:00")},
      {date(-1.0), std::string("2000-12-31 23:59:59")},
      {date(0.75), std::string("2001-01-01 00:00:00")},
      {date(360244800.0), std::string("2012-06-01 12:00:00")},
      {date(std::nan("")), std::string()},
      {date(1e300), std::string()},
      {"44 00 01 FE FF", Unhex("00 01 FE FF")},
      {"53 61 62 63", std::string("abc")},
      {"5F 10 0F 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61", std::string(15, 'a')},
      {"62 00 41 30 42", std::string("A\xE3\x81\x82")},
      {"62 D8 3D DE 00", std::string("\xF0\x9F\x98\x80")},
      {"80 05", Unhex("05")},
      {"81 01 2C", Unhex("01 2C")},
  };
  for (const auto& c : cases) {
    BplistClass r = Read("D2 01 02 03 04 51 61 51 62 " + c.object + " 51 78");
    const auto& top = Top(r);
    ASSERT_EQ(top.mItem.size(), 3u) << c.object;
    EXPECT_EQ(Entry(top, 1).mValue, c.expect) << c.object;
    EXPECT_EQ(Entry(top, 2).mValue, BplistValue(std::string("x"))) << c.object;
    EXPECT_EQ(r.mErr, 0) << c.object;
  }
}

TEST(BplistReader, CountExtensionAndArrays) {
  // A dictionary of 15 entries: keys "a".."o" (objects 1-15), values 0..14 (objects 16-30).
  std::string refs, objects;
  for (int i = 1; i <= 30; ++i) refs += Hex(std::string(1, static_cast<char>(i))) + " ";
  for (int i = 0; i < 15; ++i) objects += "51 " + Hex(std::string(1, static_cast<char>('a' + i))) + " ";
  for (int i = 0; i < 15; ++i) objects += "10 " + Hex(std::string(1, static_cast<char>(i))) + " ";
  BplistClass r = Read("DF 10 0F " + refs + objects);
  EXPECT_EQ(r.mItemCount, 15);
  EXPECT_EQ(r.GetKeyValue("o"), "14");
  EXPECT_EQ(r.CountItems(""), 15);

  // {"a": ["x", "y", "z"]}
  BplistClass arr = Read("D1 01 02 51 61 A3 03 04 05 51 78 51 79 51 7A");
  const auto& a = Entry(Top(arr), 1);
  ASSERT_EQ(a.mItem.size(), 4u);
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(KeyText(Entry(a, j)), "item " + std::to_string(j));
    EXPECT_EQ(Entry(a, j).mNum, 0);
    EXPECT_EQ(Entry(a, j).mIndex, 2 + j);
  }
  EXPECT_EQ(BplistModule::ValueText(Entry(a, 3).mValue), "z");
}

TEST(BplistReader, SharedKeysAndValuesAreReadOnce) {
  // {"items": [{"s": "A"}, {"s": "B"}, {"s": "A"}]}: the key "s" (4) and the text "A" (5) are
  // written once and named again.
  BplistClass r = Read(
      "D1 01 02 55 69 74 65 6D 73 A3 03 06 08"
      " D1 04 05 51 73 51 41"
      " D1 04 07 51 42"
      " D1 04 05");
  ASSERT_EQ(r.mErr, 0);
  EXPECT_EQ(r.GetKeyValue("items", 1, "s"), "A");
  EXPECT_EQ(r.GetKeyValue("items", 2, "s"), "B");
  EXPECT_EQ(r.GetKeyValue("items", 3, "s"), "A");
  // Key 4 and value 5 were stored once each.
  EXPECT_EQ(r.mNumNum, (std::vector<int32_t>{0, 1, 4, 5, 7}));
  EXPECT_TRUE(r.UnreadData().empty());
}

TEST(BplistReader, RepeatedBooleanCopiesAreDropped) {
  // Both entries name object 3; object 4 is an unnamed copy of it.
  BplistClass tail = Read("D2 01 02 03 03 51 61 51 62 09 09");
  EXPECT_EQ(tail.GetKeyValue("a"), "True");
  EXPECT_EQ(tail.GetKeyValue("b"), "True");
  EXPECT_TRUE(tail.UnreadData().empty());

  // The copy stands before the object the walk wants next.
  BplistClass middle = Read("D3 01 02 03 04 04 06 51 61 51 62 51 63 08 08 51 78");
  EXPECT_EQ(middle.GetKeyValue("b"), "False");
  EXPECT_EQ(middle.GetKeyValue("c"), "x");

  // A copy standing before a nested dictionary's keys.
  // {"t": true, "x": {"p": true}, "y": {"q": 1}} with a copy of true after x's dictionary.
  BplistClass nested = Read(
      "D3 01 02 03 04 05 08 51 74 51 78 51 79 09"
      " D1 06 04 51 70 09"
      " D1 09 0A 51 71 10 01");
  EXPECT_EQ(nested.GetKeyValue("p"), "True");
  EXPECT_EQ(nested.GetKeyValue("q"), "1");
}

TEST(BplistReader, NewBooleanAfterSharedKeysIsItsEntrysValue) {
  // {"d1": {"a": 1}, "d2": {"a": true}}: d2's only key is shared and its value is a new true.
  BplistClass r = Read(
      "D2 01 02 03 06 52 64 31 52 64 32"
      " D1 04 05 51 61 10 01"
      " D1 04 07 09");
  EXPECT_EQ(r.GetKeyValue("a"), "1");
  auto d2 = r.NthItem("d2", 1);
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d2->mValue, BplistValue(true));
  EXPECT_EQ(r.mErr, 0);
}

TEST(BplistReader, BadMarkersEndOnlyTheirLevel) {
  // {"a": {"k": <bad>}, "b": "x"}
  struct Case {
    std::string marker;
    int32_t err;
  } nested[] = {{"70", 5}, {"90", 5}, {"B0", 5}, {"F0", 5}, {"00", 3}, {"0F", 3}};
  for (const auto& c : nested) {
    BplistClass r = Read("D2 01 02 03 06 51 61 51 62 D1 04 05 51 6B " + c.marker + " 51 78");
    EXPECT_EQ(r.mErr, c.err) << c.marker;
    EXPECT_EQ(r.GetKeyValue("b"), "x") << c.marker;
    EXPECT_EQ(r.CountItems("a"), 1) << c.marker;
    EXPECT_EQ(r.GetKeyValue("k"), "") << c.marker;
  }
  // A null object in a value position ends the pass of its own list.
  BplistClass r = Read("D2 01 02 03 04 51 61 51 62 00 51 78");
  EXPECT_EQ(r.mErr, 3);
  EXPECT_EQ(r.GetKeyValue("a"), "");
  EXPECT_EQ(r.GetKeyValue("b"), "");
  EXPECT_EQ(r.CountItems("b"), 0);
}

TEST(BplistReader, HostileInputStopsCleanly) {
  // Each level names a new number: a number already read as a container is never read again.
  std::string deep = "D1 01 02 51 61";
  for (int i = 0; i < 200; ++i) deep += " D1 01 " + Hex(std::string(1, static_cast<char>(i + 3)));
  std::string manyRefs = "D1 01 02 51 61 AF 12 00 05 00 00 ";
  std::string refs(0x50000, '\x03');
  struct Case {
    const char* what;
    std::string input;
    int32_t err;
  } cases[] = {
      {"dictionary count of 4G", "bplist00" + Unhex("DF 12 FF FF FF FF 01 02"), 6},
      {"array count of 4G", "bplist00" + Unhex("D1 01 02 51 61 AF 12 FF FF FF FF 03"), 6},
      {"8-byte count", "bplist00" + Unhex("D1 01 02 51 61 AF 13 00 00 00 01 00 00 00 00"), 0},
      {"deep nesting", "bplist00" + Unhex(deep), 7},
      {"more nodes than allowed", "bplist00" + Unhex(manyRefs + "51 78") + refs, 8},
      {"string count of 4G", "bplist00" + Unhex("D1 01 02 51 61 5F 12 FF FF FF FF 61 62"), 0},
      {"UTF-16 count of 4G", "bplist00" + Unhex("D1 01 02 51 61 6F 12 FF FF FF FF 00 61 00"), 0},
      {"integer of 2^15 bytes", "bplist00" + Unhex("D1 01 02 51 61 1F 10 01 FF"), 0},
      {"a chain of containers naming each other", "bplist00" + Unhex("D1 01 02 51 61 D1 01 02 D1 01 02"), 0},
      {"self reference", "bplist00" + Unhex("D1 00 00"), 0},
      {"references past every object", "bplist00" + Unhex("D2 FE FF FD FC 51 61"), 3},
  };
  for (const auto& c : cases) {
    BplistClass r(c.input);
    EXPECT_EQ(r.mErr, c.err) << c.what;
    EXPECT_EQ(r.GetKeyValue("zz"), "") << c.what;
    EXPECT_EQ(r.CountItems("zz"), -1) << c.what;
    EXPECT_EQ(r.NthItem("a", 1 << 20), nullptr) << c.what;
    r.GetText();
  }
  // The string cut short keeps the bytes there are.
  BplistClass cut("bplist00" + Unhex("D1 01 02 51 61 5F 12 FF FF FF FF 61 62"));
  EXPECT_EQ(cut.GetKeyValue("a"), "ab");
}

// ---- queries ----

// {"1": {"title": "T", "oid": "O", "items": [{"string": "", "n": 2, "oid": "O"},
//                                            {"string": "second", "n": 2, "oid": "O"}],
//        "creationDate": 2012-06-01 12:00:00}}
BplistClass ClipLike() {
  bplisttest::ListWriter w;
  w.AddHex("D1 01 02");
  w.Ascii("1");
  w.AddHex("D4 03 04 05 06 07 08 09 11");
  w.Ascii("title");
  w.Ascii("oid");
  w.Ascii("items");
  w.Ascii("creationDate");
  w.Ascii("T");
  w.Ascii("O");
  w.AddHex("A2 0A 0F");
  w.AddHex("D3 0B 0C 04 0D 0E 08");
  w.Ascii("string");
  w.Ascii("n");
  w.Ascii("");
  w.AddHex("10 02");
  w.AddHex("D3 0B 0C 04 10 0E 08");
  w.Ascii("second");
  w.AddHex("33 41 B5 78 E6 40 00 00 00");
  return BplistClass(w.Objects());
}

TEST(BplistTree, QueriesTakeTheFirstMatchDepthFirst) {
  BplistClass r = ClipLike();
  ASSERT_EQ(r.mErr, 0);
  struct G {
    std::string key, expect;
  } values[] = {
      {"title", "T"},       {"TITLE", "T"},  {"Title", "T"}, {"oid", "O"},
      {"string", "second"},  // the empty first match counts as none
      {"creationDate", "2012-06-01 12:00:00"},
      {"n", "2"},           {"items", ""},   {"1", ""},      {"", ""},
      {"absent", ""},
  };
  for (const auto& v : values) {
    EXPECT_EQ(r.GetKeyValue(v.key), v.expect) << v.key;
    EXPECT_EQ(r.GetKeyText(v.key).Str(), v.expect) << v.key;
  }

  struct C {
    std::string key;
    int32_t expect;
  } counts[] = {{"items", 2}, {"1", 4}, {"title", 0}, {"item 2", 3}, {"absent", -1}, {"", 1}};
  for (const auto& c : counts) EXPECT_EQ(r.CountItems(c.key), c.expect) << c.key;

  EXPECT_EQ(r.NthItem("items", 0), nullptr);
  EXPECT_EQ(r.NthItem("items", -1), nullptr);
  EXPECT_EQ(r.NthItem("items", 3), nullptr);
  EXPECT_EQ(r.NthItem("title", 1), nullptr);
  ASSERT_NE(r.NthItem("items", 1), nullptr);
  EXPECT_EQ(BplistModule::ValueText(r.NthItem("items", 2)->mKey), "item 2");

  EXPECT_EQ(r.GetKeyValue("items", 1, "string"), "");
  EXPECT_EQ(r.GetKeyValue("items", 2, "string"), "second");
  EXPECT_EQ(r.GetKeyValue("items", 2, "oid"), "O");
  EXPECT_EQ(r.GetKeyValue("items", 3, "string"), "");
  EXPECT_EQ(r.GetKeyValue("title", 1, "string"), "");

  // Searching one item searches that item alone.
  auto first = r.NthItem("items", 1);
  EXPECT_EQ(first->GetKeyValue("string"), "");
  EXPECT_EQ(first->CountItems("title"), -1);
}

TEST(BplistTree, KeysMatchWithLetterCaseIgnoredBeyondAscii) {
  struct Case {
    std::string keyObject;  // the key as it stands in the list
    std::string query;
    bool match;
  } cases[] = {
      {"55 54 69 74 6C 65", "tITLE", true},                 // "Title"
      {"55 74 69 74 6C 65", "titles", false},
      {"55 74 69 74 6C 65", "titl", false},
      {"52 40 5B", "`{", false},                            // "@[" is not "`{" folded
      {"61 00 E9", "\xC3\x89", true},                      // UTF-16 "é" against UTF-8 "É"
      {"61 21 2A", "k", true},                              // KELVIN SIGN folds to "k"
      {"66 00 73 00 74 00 72 00 61 00 DF 00 65", "STRASSE", true},  // "straße"
      {"61 00 E9", "e", false},
  };
  for (const auto& c : cases) {
    BplistClass r = Read("D1 01 02 " + c.keyObject + " 51 76");
    ASSERT_EQ(r.mErr, 0) << c.keyObject;
    EXPECT_EQ(r.GetKeyValue(c.query), c.match ? "v" : "") << c.keyObject << " / " << c.query;
  }
}

TEST(BplistTree, TreeOfATemporaryMessageKeepsItsBytes) {
  // Large enough that freed bytes would be handed back to the system.
  const std::string picture = std::string(4 << 20, 'p') + "end";
  auto tree = SnapquilModule::GetSnapquilBplist(
      SnapquilModule::CreateSnapquilRecieveBplistData(1, picture, "", "", "a title"));
  ASSERT_TRUE(tree);
  auto item = tree->NthItem("items", 1);
  ASSERT_TRUE(item);
  EXPECT_TRUE(item->GetKeyValue("imageData") == picture);
  EXPECT_EQ(tree->GetKeyValue("title"), "a title");
  // The bytes are viewed where the tree keeps them, not copied out.
  std::string_view viewed = tree->GetKeyText("items", 1, "imageData").View();
  EXPECT_TRUE(viewed == picture);
  EXPECT_GE(viewed.data(), tree->mData.data());
  EXPECT_LE(viewed.data() + viewed.size(), tree->mData.data() + tree->mData.size());
}

TEST(BplistTree, EmptyValueAtTheTopOfTheSearchEndsIt) {
  // {"k": "", "d": {"k": "text"}} and {"d1": {"k": ""}, "d2": {"k": "text"}}
  BplistClass top = Read("D2 01 02 03 04 51 6B 51 64 50 D1 01 05 54 74 65 78 74");
  auto topNode = top.mItem.at(1);
  EXPECT_EQ(topNode->GetKeyValue("k"), "");
  BplistClass nested = Read("D2 01 02 03 06 52 64 31 52 64 32 D1 04 05 51 6B 50 D1 04 07 54 74 65 78 74");
  EXPECT_EQ(nested.GetKeyValue("k"), "text");
}

TEST(BplistTree, EmptyTreeFindsNothing) {
  for (const std::string input : {"", "garbage", "bplist00", "bplist00\xA0"}) {
    BplistClass r(input);
    EXPECT_EQ(r.GetKeyValue("title"), "");
    EXPECT_EQ(r.GetKeyValue(""), "");
    EXPECT_EQ(r.CountItems("items"), -1);
    EXPECT_EQ(r.NthItem("items", 1), nullptr);
    EXPECT_EQ(r.GetKeyValue("items", 1, "string"), "");
    EXPECT_EQ(r.GetText(), "");
  }
}

TEST(BplistTree, GetTextDumpsOneLinePerNode) {
  BplistClass one = Read("D1 01 02 51 6B 51 76");
  EXPECT_EQ(one.GetText(), "\t (0) \n\t\tk (1)  = v (2) \n");
  BplistClass arr = Read("D1 01 02 51 61 A1 03 10 07");
  EXPECT_EQ(arr.GetText(), "\t (0) \n\t\ta (1) \n\t\t\titem 1 (0)  = 7 (3) \n");
}

}  // namespace
