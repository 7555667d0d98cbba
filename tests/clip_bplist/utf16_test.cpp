/*
 * Checks the conversion between UTF-8 and big-endian UTF-16 in both directions: against a fixed
 * table, on input of odd length, and against Python's own codec. UTF-16 results are compared as
 * hex, so a failure prints digits and not raw bytes.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "clip/bplist_module.h"
#include "tests/clip_bplist/bplist_test_util.h"

using bplisttest::Hex;
using bplisttest::Unhex;

TEST(BplistUTF16, ConvertsBothWays) {
  struct Case {
    std::string utf16be, utf8;
  } cases[] = {
      {"00 41 00 42", "AB"},
      {"D8 3D DE 00", "\xF0\x9F\x98\x80"},
      {"00 E9", "\xC3\xA9"},
      {"00 41 30 42", "A\xE3\x81\x82"},
      {"00 47 00 72 00 FC 00 DF 00 65", "Gr\xC3\xBC\xC3\x9F" "e"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BplistModule::UTF16BEto8(Unhex(c.utf16be)), c.utf8) << c.utf16be;
    EXPECT_EQ(Hex(BplistModule::UTF8To16BE(c.utf8)), Hex(Unhex(c.utf16be))) << c.utf16be;
  }
}

TEST(BplistUTF16, OddLengthDropsTheLastByte) {
  EXPECT_EQ(BplistModule::UTF16BEto8(Unhex("00 41 00")), "A");
  EXPECT_EQ(BplistModule::UTF16BEto8(Unhex("30")), "");
}

// Python's codec as the oracle for a text with every kind of character.
TEST(BplistUTF16, AgreesWithPython) {
  const std::string text = "plain, accents \xC3\xA9\xC3\xBC, kana \xE3\x81\x82, emoji \xF0\x9F\x98\x80\xF0\x9F\x8E\x89";
  // The shell gets the text in single quotes, so the text itself must hold none.
  std::string cmd = "/usr/bin/python3 -c \"import sys; sys.stdout.write(sys.argv[1].encode('utf-16-be').hex())\" '" +
                    text + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[1024] = {};
  // The text is 37 UTF-16 units, so its 148 hex digits fit the buffer with room to spare.
  std::size_t n = fread(buf, 1, sizeof buf - 1, p);
  ASSERT_EQ(pclose(p), 0) << "/usr/bin/python3 did not run";
  std::string expect = Unhex(std::string(buf, n));
  EXPECT_EQ(Hex(BplistModule::UTF8To16BE(text)), Hex(expect));
  EXPECT_EQ(BplistModule::UTF16BEto8(expect), text);
}
