/*
 * Checks comparison by raw bytes, percent-encoding against Python's urllib, and the making of
 * folder items from absolute paths.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "plugins/text_mbs.h"

using namespace std::string_literals;

TEST(TextMBS, StrCompBytesComparesRawBytes) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},         {"abc", "abc", 0},        {"abc", "ABC", 1},  // no case folding
      {"a\0b"s, "a\0c"s, -1}, {"a\0"s, "a"s, 1},      {"\xff", "\x01", 1},  // bytes are unsigned
      {"ab", "abc", -1},   {"\xe3\x81\x82", "\xe3\x81\x82", 0},
  };
  for (const Case& c : cases) {
    int r = plugins::StrCompBytesMBS(c.a, c.b);
    // Just the sign of the result is promised, so it is reduced to -1, 0 or 1; a result of 5 gives
    // 1 - 0 = 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b;
  }
}

TEST(TextMBS, EncodingToURLAgreesWithPython) {
  for (std::string text : {"plain-text_1.0~"s, "a b&c=d/e?f#g+h%"s, "\xe6\x97\xa5\xe6\x9c\xac"s, "\x01\x7f\xff"s}) {
    std::string hex;
    // The bytes travel as hex so that quotes, control bytes and invalid UTF-8 pass through the
    // shell intact. They must be read as unsigned: a negative char for \xe6 would print as
    // ffffffe6, cut to "ff" by the small buffer.
    for (unsigned char c : text) {
      char buf[3];
      std::snprintf(buf, sizeof buf, "%02x", c);
      hex += buf;
    }
    std::string cmd = "/usr/bin/python3 -c \"import urllib.parse,sys; "
                      "print(urllib.parse.quote(bytes.fromhex(sys.argv[1]), safe='-._~'), end='')\" " + hex;
    std::string expect;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) expect.append(buf, n);
    pclose(p);
    EXPECT_EQ(plugins::EncodingToURLMBS(text), expect);
  }
}

TEST(TextMBS, PathToFolderItemNeedsAnAbsolutePath) {
  EXPECT_FALSE(plugins::PathToFolderItemMBS(""));
  EXPECT_FALSE(plugins::PathToFolderItemMBS("relative/file"));
  // The s suffix keeps the zero byte and the b after it; a plain literal would end at /tmp/a, a
  // valid path.
  EXPECT_FALSE(plugins::PathToFolderItemMBS("/tmp/a\0b"s));
  auto item = plugins::PathToFolderItemMBS("/etc/hostname-that-is-not-there");
  ASSERT_TRUE(item);
  EXPECT_EQ(item->NativePath(), "/etc/hostname-that-is-not-there");
  EXPECT_FALSE(item->Exists());
  EXPECT_EQ(item->Name(), "hostname-that-is-not-there");
}
