/*
 * Checks the message that carries several clips, down to object numbers and offsets. A small
 * reader splits a built frame into its objects using the trailer and the offset table, so tests
 * can ask for an object by number. Identifiers and the date differ from run to run; the full
 * comparison overwrites them with fixed values of equal length, and the other tests look at
 * objects that do not depend on them. Keys and kind integers are written once and shared by later
 * items, which decides all the numbering.
 */
#include <gtest/gtest.h>

#include "platform/log.h"
#include "sync/bplist_encoding.h"
#include "sync/group_message.h"
#include "sync/sync_frame.h"
#include "tests/sync_messages/bytes.h"

using namespace SnapquilModule;
using msgtest::H;
using msgtest::Hex;

namespace {
// 300 bytes are enough to push the offset table past position 255, so messages with this picture
// have 2-byte offsets.
std::string Pic300() { return msgtest::Filler(300, 3); }

// Object() relies on objects lying back to back in the order of their numbers, with the table
// right behind the last. An object then ends where the next begins, or where the table does.
struct Parsed {
  std::string list;  // "bplist00" .. trailer
  unsigned width = 0, objects = 0;
  std::vector<uint32_t> offsets;
  std::string Object(unsigned i) const {
    uint32_t end = i + 1 < objects ? offsets[i + 1] : static_cast<uint32_t>(list.size() - 32 - objects * width);
    return list.substr(offsets[i], end - offsets[i]);
  }
};

// Expects exactly one frame, since the trailer is taken from the end. Byte 6 of the trailer is the
// offset width, and the counts at 8 and 24 are eight bytes wide, of which the low four are read.
Parsed Parse(const std::string& frame) {
  Parsed p;
  p.list = frame.substr(8);
  std::string t = p.list.substr(p.list.size() - 32);
  p.width = static_cast<unsigned char>(t[6]);
  p.objects = BigEndianStrToU32(t.substr(12, 4));
  uint32_t table = BigEndianStrToU32(t.substr(28, 4));
  for (unsigned i = 0; i < p.objects; ++i) {
    uint32_t v = 0;
    // Offsets are big-endian: 01 EA becomes 1 * 256 + 234 = 490. Without the cast, a signed char
    // EA would set all the higher bits.
    for (unsigned b = 0; b < p.width; ++b) v = v << 8 | static_cast<unsigned char>(p.list[table + i * p.width + b]);
    p.offsets.push_back(v);
  }
  return p;
}

std::string Group(const std::vector<int32_t>& kinds, const std::vector<std::string>& values,
                  const std::string& title = "") {
  return CreateSnapquilBindDataRaw(kinds, values, "", "", title);
}
}  // namespace

TEST(GroupMessage, TripWorkedExample) {
  std::string f = Group({0, 1}, {"Hello", Pic300()}, "Trip");
  // The header holds 616: the table starts at 540 (02 1C), followed by 22 offsets of 2 bytes and
  // 32 trailer bytes.
  ASSERT_EQ(f.size(), 624u);
  // Put the example's identifiers and date in place of the drawn ones; every other byte is fixed.
  f.replace(8 + 59, 36, "6A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
  // Each position is the object's offset plus its marker: the item identifiers start at 130 and
  // 492 with 3 marker bytes, the date at 531 with one.
  f.replace(8 + 133, 36, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F0");
  f.replace(8 + 495, 36, "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F1");
  f.replace(8 + 532, 8, H("41 B3 96 61 40 00 00 00"));
  std::string expected =
      H("00 48 54 50 68 02 00 00") + "bplist00" +
      H("D1 01 02 51 31 D4 03 04 05 06 07 08 09 15 55 74 69 74 6C 65 53 6F 69 64 55 69 74 65 6D 73"
        "5C 63 72 65 61 74 69 6F 6E 44 61 74 65 54 54 72 69 70 5F 10 24") +
      "6A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9" +
      H("A2 0A 10 D3 0B 0C 04 0D 0E 0F 56 73 74 72 69 6E 67 59 63 72 65 61 74 65 64 42 79 55 48 65 6C 6C 6F 10 02"
        "5F 10 24") +
      "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F0" + H("D3 11 0C 04 12 13 14 59 69 6D 61 67 65 44 61 74 61 4F 11 01 2C") +
      Pic300() + H("10 01 5F 10 24") + "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F1" +
      H("33 41 B3 96 61 40 00 00 00"
        "00 08 00 0B 00 0D 00 16 00 1C 00 20 00 26 00 33 00 38 00 5F 00 62 00 69 00 70 00 7A 00 80 00 82 00 A9 00 B0"
        "00 BA 01 EA 01 EC 02 13"
        "00 00 00 00 00 00 02 01 00 00 00 00 00 00 00 16 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 1C");
  EXPECT_EQ(Hex(f), Hex(expected));
}

// Eleven objects are there without items: ten in front and the date at the end. The first item
// adds six, the first of the other kind five (its key and integer are new), any further one three:
// dictionary, value and identifier. So {0, 1, 0} gives 11 + 6 + 5 + 3 = 25.
TEST(GroupMessage, SharedObjectsAndNumbering) {
  struct Case {
    std::vector<int32_t> kinds;
    unsigned objects;
    std::string array;
    std::vector<std::pair<unsigned, std::string>> dicts;  // object number, bytes
  } cases[] = {
      {{0, 0, 0}, 23, "A3 0A 10 13", {{10, "D3 0B 0C 04 0D 0E 0F"}, {16, "D3 0B 0C 04 11 0E 12"}, {19, "D3 0B 0C 04 14 0E 15"}}},
      {{1, 0}, 22, "A2 0A 10", {{10, "D3 0B 0C 04 0D 0E 0F"}, {16, "D3 11 0C 04 12 13 14"}}},
      {{0, 1, 0}, 25, "A3 0A 10 15", {{21, "D3 0B 0C 04 16 0E 17"}}},
      {{}, 11, "A0", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> values;
    for (int32_t k : c.kinds) values.push_back(k == 0 ? std::string("text") : Pic300());
    Parsed p = Parse(Group(c.kinds, values));
    ASSERT_EQ(p.objects, c.objects);
    // The date is always the last object, so its number changes with the items and the dictionary
    // has to be written accordingly.
    EXPECT_EQ(static_cast<unsigned char>(p.Object(2).back()), c.objects - 1) << "object 2 names the date";
    EXPECT_EQ(p.Object(c.objects - 1).size(), 9u);
    EXPECT_EQ(p.Object(c.objects - 1)[0], '\x33');
    EXPECT_EQ(Hex(p.Object(9)), Hex(H(c.array)));
    for (const auto& [n, bytes] : c.dicts) EXPECT_EQ(Hex(p.Object(n)), Hex(H(bytes))) << n;
  }
  // A picture first: "imageData" is object 11, the integer 1 object 14; the text's key and 2 follow.
  Parsed p = Parse(Group({1, 0}, {Pic300(), "t"}));
  EXPECT_EQ(p.Object(11), "\x59" "imageData");
  EXPECT_EQ(Hex(p.Object(14)), "10 01");
  EXPECT_EQ(p.Object(17), "\x56" "string");
  EXPECT_EQ(Hex(p.Object(19)), "10 02");
}

// A group is cut to 80 items, with one line logged. Object references are one byte, and 80 mixed
// items make 11 + 6 + 5 + 78 * 3 = 256 objects, numbered up to 255. An 81st would not fit.
TEST(GroupMessage, CountsSizesAndLimit) {
  struct Case {
    std::size_t n;
    bool mixed;
    unsigned objects;
    std::string arrayHead;
  } cases[] = {{14, false, 56, "AE"}, {15, false, 59, "AF 10 0F"}, {80, true, 256, "AF 10 50"},
               {80, false, 254, "AF 10 50"}, {81, false, 254, "AF 10 50"}, {200, true, 256, "AF 10 50"}};
  for (const auto& c : cases) {
    std::vector<int32_t> kinds;
    std::vector<std::string> values;
    for (std::size_t i = 0; i < c.n; ++i) {
      bool pic = c.mixed && i % 2;
      kinds.push_back(pic ? 1 : 0);
      values.push_back(pic ? Pic300() : "item " + std::to_string(i));
    }
    std::vector<std::string> logged;
    testsupport::ScopedLogSink logSink([&](const std::string& s) { logged.push_back(s); });
    Parsed p = Parse(Group(kinds, values));
    logSink.End();
    EXPECT_EQ(p.objects, c.objects) << c.n;
    EXPECT_EQ(static_cast<unsigned char>(p.Object(2).back()), c.objects - 1);
    EXPECT_EQ(Hex(p.Object(9).substr(0, H(c.arrayHead).size())), Hex(H(c.arrayHead)));
    EXPECT_EQ(logged.size(), c.n > 80 ? 1u : 0u) << c.n;
  }
  // Texts a, b (c): 218 bytes, 1-byte entries; 267 bytes, 2-byte entries.
  Parsed two = Parse(Group({0, 0}, {"a", "b"}));
  // The third text adds 49 bytes: one array reference, a 7-byte dictionary, a 2-byte text and a
  // 39-byte identifier. That takes the table from 218 to 267 and past the 1-byte range.
  EXPECT_EQ(BigEndianStrToU32(two.list.substr(two.list.size() - 4)), 218u);
  EXPECT_EQ(two.width, 1u);
  Parsed three = Parse(Group({0, 0, 0}, {"a", "b", "c"}));
  EXPECT_EQ(BigEndianStrToU32(three.list.substr(three.list.size() - 4)), 267u);
  EXPECT_EQ(three.width, 2u);
}

TEST(GroupMessage, RawBuilderInputs) {
  // One value: the single-clip frame with the given date and identifier.
  const std::string oid = "0F1E2D3C-4B5A-69C8-87D6-A5B4C3D2E1F0";
  const std::string date = H("41 B3 96 61 40 00 00 00");
  std::string one = CreateSnapquilBindDataRaw({0}, {"Hello"}, date, oid, "Memo");
  // 186 is the length of the single-clip example with the same text and title.
  EXPECT_EQ(LittleEndianStrToU32(one.substr(4, 4)), 186u);
  EXPECT_NE(one.find(oid), std::string::npos);
  // Two values: a new identifier and the current moment instead.
  std::string two = CreateSnapquilBindDataRaw({0, 2}, {"a\r\nb", Pic300()}, date, oid, "");
  // Date and identifier are ignored without an error as soon as there are two values.
  EXPECT_EQ(two.find(oid), std::string::npos);
  EXPECT_EQ(two.find(date), std::string::npos);
  Parsed p = Parse(two);
  EXPECT_EQ(p.Object(13), "\x53" "a\nb") << "line breaks normalised";
  EXPECT_EQ(p.Object(17), "\x59" "imageData") << "kinds other than 0 are pictures";
  // Items have identifiers of their own, different from the group's.
  EXPECT_NE(p.Object(8), p.Object(15));
  EXPECT_NE(p.Object(15), p.Object(20));
  // Kinds and values must be equally many; a mismatch throws.
  EXPECT_THROW(CreateSnapquilBindDataRaw({0}, {"a", "b"}, "", "", ""), std::exception);
}
