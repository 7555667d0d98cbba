/*
 * Checks the building blocks of the messages: string and data objects, the count behind a marker,
 * fixed-width integers and dates. The object builders append to the bytes they are given and
 * return the result, so most cases start from an empty string to see one object alone. Dates are
 * eight big-endian bytes of a double, which a helper turns back into a number, because the current
 * time cannot be compared with fixed bytes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "platform/date.h"
#include "sync/bplist_encoding.h"
#include "tests/sync_messages/bytes.h"

using namespace SnapquilModule;
using msgtest::H;
using msgtest::Hex;

// The high half of the marker gives the kind, 5 for ASCII and 6 for big-endian UTF-16; the low
// half gives the count up to 14. The count is in code units, so the one character outside the
// basic plane is a surrogate pair and has marker 62.
TEST(ObjectEncoding, StringObjects) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"", "50"},
      {"abc", "53 61 62 63"},
      {"abcdefghijklmnopqrst", "5F 10 14 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74"},
      {"\xC3\xA9", "61 00 E9"},
      {"Gr\xC3\xBC\xC3\x9F" "e", "65 00 47 00 72 00 FC 00 DF 00 65"},
      {"\xF0\x9F\x98\x80", "62 D8 3D DE 00"},
      {std::string(14, 'x'), "5E" + Hex(std::string(14, 'x'))},
      {std::string(15, 'x'), "5F 10 0F" + Hex(std::string(15, 'x'))},
  };
  // The expected text goes through H and Hex to even out its spacing, since some cases are joined
  // without a space.
  for (const auto& c : cases) EXPECT_EQ(Hex(CreateSnapquilStringData("", c.text)), Hex(H(c.expected))) << c.text;
  // Appends to what is there.
  EXPECT_EQ(CreateSnapquilStringData("bplist00", "a"), "bplist00\x51" "a");
}

// The highest value of a width already moves to the next one: 254 is 10 FE but 255 is 11 00 FF,
// and 65535 takes four bytes. Changing the comparison to "fits" would alter these bytes.
TEST(ObjectEncoding, CountLadderIsStrictForEveryKind) {
  struct Case {
    uint32_t n;
    std::string head;  // after the kind's F marker
  } cases[] = {{15, "10 0F"},   {128, "10 80"},           {254, "10 FE"},          {255, "11 00 FF"},
               {300, "11 01 2C"}, {65534, "11 FF FE"}, {65535, "12 00 00 FF FF"}, {70000, "12 00 01 11 70"}};
  for (const auto& c : cases) {
    std::string ascii(c.n, 'a');
    std::string s = CreateSnapquilStringData("", ascii);
    EXPECT_EQ(Hex(s.substr(0, s.size() - c.n)), Hex(H("5F" + c.head))) << c.n;
    std::string data = CreateSnapquilPictureData("", msgtest::Filler(c.n));
    EXPECT_EQ(Hex(data.substr(0, data.size() - c.n)), Hex(H("4F" + c.head))) << c.n;
    EXPECT_EQ(data.substr(data.size() - c.n), msgtest::Filler(c.n));
    // UTF-16: n code units (one non-ASCII character among ASCII ones).
    std::string wide = "\xC3\xA9" + std::string(c.n - 1, 'a');
    std::string u = CreateSnapquilStringData("", wide);
    // For n = 300 that is 1 marker byte, 3 count bytes and 600 bytes of text: 604.
    EXPECT_EQ(u.size(), 1 + H(c.head).size() + 2 * c.n) << c.n;
    EXPECT_EQ(Hex(u.substr(0, 1 + H(c.head).size())), Hex(H("6F" + c.head))) << c.n;
  }
  EXPECT_EQ(Hex(CreateSnapquilPictureData("", "")), "40");
  EXPECT_EQ(Hex(CreateSnapquilPictureData("", std::string(14, '\xFF'))), Hex(H("4E" + std::string(14 * 2, 'F'))));
  EXPECT_EQ(Hex(BplistMarker(0xA0, 14)), "AE");
  EXPECT_EQ(Hex(BplistMarker(0xA0, 15)), "AF 10 0F");
}

// Values too large for the width lose their high bytes, so 300 (01 2C) in one byte is 2C. Widths
// outside 1 to 4 give an empty string. The readers use the first four bytes and ignore the rest.
TEST(ObjectEncoding, FixedWidthIntegers) {
  EXPECT_EQ(Hex(BigEndianU08Str(0x1FF)), "FF");
  EXPECT_EQ(Hex(BigEndianU16Str(0x12345)), "23 45");
  EXPECT_EQ(Hex(BigEndianU24Str(0x01020304)), "02 03 04");
  EXPECT_EQ(Hex(BigEndianU32Str(0x01020304)), "01 02 03 04");
  EXPECT_EQ(Hex(BigEndianUIntStr(300, 2)), "01 2C");
  EXPECT_EQ(Hex(BigEndianUIntStr(300, 1)), "2C");
  EXPECT_EQ(Hex(BigEndianUIntStr(300, 3)), "00 01 2C");
  EXPECT_EQ(Hex(BigEndianUIntStr(300, 4)), "00 00 01 2C");
  EXPECT_EQ(BigEndianUIntStr(300, 5), "");
  EXPECT_EQ(BigEndianUIntStr(300, 0), "");
  EXPECT_EQ(LittleEndianStrToU32(H("34 00 00 00")), 52u);
  EXPECT_EQ(LittleEndianStrToU32(H("01 02 03 04 FF")), 0x04030201u);
  EXPECT_EQ(BigEndianStrToU32(H("00 00 00 11")), 17u);
  EXPECT_EQ(BigEndianStrToU32(H("01 02 03 04 FF")), 0x01020304u);
  EXPECT_EQ(LittleEndianStrToU32(""), 0u);
  EXPECT_EQ(BigEndianStrToU32(""), 0u);
  // Short input reads as zero-padded at its end; never past it.
  EXPECT_EQ(LittleEndianStrToU32(H("34")), 0x34u);
  EXPECT_EQ(BigEndianStrToU32(H("01")), 0x01000000u);
}

namespace {
// Expects exactly eight bytes; with more, the first ones would be shifted out. The unsigned loop
// variable keeps bytes from 80 up from being sign-extended over the bits already read.
double DecodeDate(const std::string& b) {
  uint64_t bits = 0;
  for (unsigned char c : b) bits = bits << 8 | c;
  return std::bit_cast<double>(bits);
}
}  // namespace

TEST(ObjectEncoding, DatesAreLocalWallClockSecondsSince2001) {
  // 1 June 2012 12:00:00 local time is 360244800 whatever the time zone.
  auto d = platform::Date::FromSQL("2012-06-01 12:00:00");
  ASSERT_TRUE(d);
  // 1 June 2012 is 4169 days after 1 January 2001: 4169 * 86400 = 360201600, plus 43200 for noon.
  EXPECT_EQ(d->SecondsSince2001(), 360244800.0);
  EXPECT_EQ(Hex(H("41 B5 78 E6 40 00 00 00")), Hex(BigEndianU32Str(std::bit_cast<uint64_t>(360244800.0) >> 32) +
                                                  BigEndianU32Str(std::bit_cast<uint64_t>(360244800.0) & 0xFFFFFFFF)));

  std::string now = SQLDateToBplistDate("");
  ASSERT_EQ(now.size(), 8u);
  double v = DecodeDate(now);
  EXPECT_EQ(v, std::floor(v)) << "whole seconds";
  // The two clock readings happen at different moments, hence the tolerance of 5 seconds.
  EXPECT_NEAR(v, platform::Date().SecondsSince2001(), 5);

  // An SQL date keeps the time of day and takes the calendar date.
  double day = DecodeDate(SQLDateToBplistDate("2012-06-01"));
  // The lower bound is midnight of that day. The time of day depends on when the test runs, so the
  // whole day is allowed.
  EXPECT_GE(day, 360201600.0);
  EXPECT_LT(day, 360201600.0 + 86400);
  EXPECT_EQ(day, std::floor(day));
}
