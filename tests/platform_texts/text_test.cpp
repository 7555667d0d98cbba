/*
 * Compares the platform's text functions with fixed tables and with the output of command-line
 * tools. Literals cover case folding, line endings, percent escapes and control characters, while
 * iconv and base64, run through Filter, supply the expected bytes for whole texts and for all 256
 * byte values. Bytes builds inputs that are not valid UTF-8 or that hold zero bytes. The tests
 * share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/exceptions.h"
#include "platform/text.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// Appending one char at a time keeps zero bytes, where a string made from a C literal would end:
// Bytes({0x00, 0x41}) has size 2.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Runs a shell filter over input (iconv is the independent oracle for the Japanese encodings).
std::string Filter(const std::string& command, const std::string& input) {
  std::string dir = testsupport::ScratchDir("filter");
  // A popen stream runs in one direction only, so the input comes from a file and the pipe carries
  // the output.
  std::string in = dir + "/in";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the shell opens it.
  std::ofstream(in, std::ios::binary) << input;
  // The redirection is added at the end, so command has to be a single program: in a pipeline it
  // would feed the last stage instead of the first.
  FILE* p = popen((command + " < '" + in + "'").c_str(), "r");
  EXPECT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // A tool that exits with an error, such as iconv on a character the target encoding lacks, fails
  // the test here.
  EXPECT_EQ(pclose(p), 0) << command;
  return out;
}

}  // namespace

TEST(Text, CaseInsensitiveComparison) {
  struct Case {
    const char* a;
    const char* b;
    // Compared for equality, so TextCompare has to return exactly -1, 0 or 1, not just a number of
    // that sign.
    int order;
  } cases[] = {
      {"bplist00", "Bplist00", 0},
      {"Ärger", "äRGER", 0},
      {"STRASSE", "straße", 0},  // full case folding
      {"ΣΊΣΥΦΟΣ", "σίσυφος", 0},
      {"abc", "abd", -1},
      {"b", "A", 1},
      {"", "", 0},
      {"a", "", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextCompare(c.a, c.b), c.order) << c.a << " / " << c.b;
    EXPECT_EQ(TextEquals(c.a, c.b), c.order == 0) << c.a << " / " << c.b;
  }
  // Different non-UTF-8 bytes must not fold into the same replacement character.
  EXPECT_FALSE(TextEquals(Bytes({0x82, 0xA0}), Bytes({0x82, 0xA2})));
  // The stray byte 0x82 does not stop the letter beside it from being folded.
  EXPECT_TRUE(TextEquals(Bytes({0x82, 'A'}), Bytes({0x82, 'a'})));
  EXPECT_EQ(TextLower("ÉCOLE Ünd"), "école ünd");
  EXPECT_EQ(TextUpper("école"), "ÉCOLE");
  // Length counts code points, not bytes: 1 + 2 + 4 bytes here give 3.
  EXPECT_EQ(TextLength("aé😀"), 3u);
  // Each byte that is not part of valid UTF-8 counts as one, including 0xC3, a lead byte with
  // nothing after it.
  EXPECT_EQ(TextLength(Bytes({'a', 0xFF, 0xC3})), 3u);
}

TEST(Text, UTF16BigEndian) {
  struct Case {
    std::string utf16;
    std::string utf8;
  } cases[] = {
      {Bytes({0x00, 0x41, 0x00, 0x42}), "AB"},
      {Bytes({0xD8, 0x3D, 0xDE, 0x00}), Bytes({0xF0, 0x9F, 0x98, 0x80})},
      {Bytes({0x00, 0xE9}), Bytes({0xC3, 0xA9})},
      {Bytes({0x65, 0xE5, 0x67, 0x2C}), "日本"},
      {"", ""},
  };
  // Each row is read in both directions. The surrogate pair D83D DE00 stands for 0x10000 + (0x3D
  // << 10) + 0x200 = U+1F600, four bytes in UTF-8.
  for (const auto& c : cases) {
    EXPECT_EQ(UTF16BEToUTF8(c.utf16), c.utf8);
    EXPECT_EQ(UTF8ToUTF16BE(c.utf8), c.utf16);
  }
  // An odd last byte has no partner and is dropped; a lone surrogate becomes U+FFFD.
  EXPECT_EQ(UTF16BEToUTF8(Bytes({0x00, 0x41, 0x00})), "A");
  EXPECT_EQ(UTF16BEToUTF8(Bytes({0x00})), "");
  // The unit after the lone surrogate must survive as its own character. The expected literal is
  // split because the escape \xBD would otherwise take in the A as a further hex digit.
  EXPECT_EQ(UTF16BEToUTF8(Bytes({0xD8, 0x3D, 0x00, 0x41})), "\xEF\xBF\xBD" "A");
  // The result holds exactly two bytes per code unit: the message writer counts on it.
  EXPECT_EQ(UTF8ToUTF16BE("aé😀").size(), 8u);
  // Cross-check against iconv on a mixed text.
  const std::string mixed = "Grüße, 日本語 and 😀 too";
  // With the byte order named, iconv writes no byte order mark, so equality also shows that
  // UTF8ToUTF16BE adds none.
  EXPECT_EQ(UTF8ToUTF16BE(mixed), Filter("iconv -f UTF-8 -t UTF-16BE", mixed));
}

TEST(Text, JapaneseGuessAndConversion) {
  const std::string samples[] = {
      "テスト",
      "こんにちは、世界。今日は良い天気ですね。",
      "日本語のテキストをコピーしました",
      "カタカナとひらがな、漢字が混ざった文章です。",
      "Mixed ASCII text with 漢字 inside",
  };
  struct Enc {
    const char* iconvName;
    TextEncoding encoding;
  } encodings[] = {
      {"SHIFT_JIS", TextEncoding::ShiftJIS},
      {"EUC-JP", TextEncoding::EUCJP},
      {"ISO-2022-JP", TextEncoding::ISO2022JP},
  };
  for (const auto& text : samples) {
    EXPECT_EQ(GuessJapaneseEncoding(text), TextEncoding::UTF8) << text;
    for (const auto& e : encodings) {
      std::string bytes = Filter(std::string("iconv -f UTF-8 -t ") + e.iconvName, text);
      // Stops before the guess, because empty input counts as ASCII and would give a misleading
      // message.
      ASSERT_FALSE(bytes.empty());
      EXPECT_EQ(GuessJapaneseEncoding(bytes), e.encoding) << e.iconvName << ": " << text;
      EXPECT_EQ(ConvertToUTF8(bytes, e.encoding), text) << e.iconvName;
      // Byte for byte, so for ISO-2022-JP the escape sequences must match iconv's too.
      EXPECT_EQ(ConvertFromUTF8(text, e.encoding), bytes) << e.iconvName;
    }
  }
  EXPECT_EQ(GuessJapaneseEncoding("plain ascii"), TextEncoding::ASCII);
  EXPECT_EQ(GuessJapaneseEncoding(""), TextEncoding::ASCII);
  // Bytes that fit none of the encodings.
  EXPECT_EQ(GuessJapaneseEncoding(Bytes({0xFF, 0xFE, 0x80})), TextEncoding::Unknown);
  // Unconvertible input is a failure, not a silent result.
  EXPECT_THROW(ConvertToUTF8(Bytes({0x82}), TextEncoding::ShiftJIS), RuntimeException);
  EXPECT_THROW(ConvertFromUTF8("😀", TextEncoding::ShiftJIS), RuntimeException);
  // Naming UTF-8 as the source still validates the bytes: 0xC3 needs a second byte.
  EXPECT_THROW(ConvertToUTF8(Bytes({0xC3}), TextEncoding::UTF8), RuntimeException);
}

TEST(Text, LineEndings) {
  // CR LF is one ending, but LF CR is two, hence the two line feeds at the end.
  EXPECT_EQ(ReplaceLineEndings("a\r\nb\rc\nd\n\r", "\n"), "a\nb\nc\nd\n\n");
  EXPECT_EQ(ReplaceLineEndings("a\nb", EndOfLineText(EndOfLine::Windows)), "a\r\nb");
  EXPECT_EQ(ReplaceLineEndings("a\r\r\nb", "\r"), "a\r\rb");
  EXPECT_EQ(EndOfLineText(), "\n");
  EXPECT_EQ(EndOfLineText(EndOfLine::Macintosh), "\r");
}

TEST(Text, Base64AndURLEncoding) {
  // RFC 4648 section 10.
  const char* rfc[][2] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},   {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& v : rfc) {
    EXPECT_EQ(EncodeBase64(v[0]), v[1]);
    EXPECT_EQ(DecodeBase64(v[1]), v[0]);
  }
  const std::string all = [] {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    return s;
  }();
  // The option -w0 turns off line wrapping, which would put line feeds into the expected text.
  EXPECT_EQ(EncodeBase64(all), Filter("base64 -w0", all));
  EXPECT_EQ(DecodeBase64(EncodeBase64(all)), all);
  EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(DecodeBase64("Zm9v!YmFy"), "foo");  // stops at a byte outside the alphabet

  EXPECT_EQ(EncodeURLComponent("a b&c=d/é~-._"), "a%20b%26c%3Dd%2F%C3%A9~-._");
  EXPECT_EQ(DecodeURLComponent("a%20b%2fc%C3%A9"), "a b/cé");
  // A percent sign without two hex digits after it is kept as it stands, and in the next check a
  // plus sign does not become a space.
  EXPECT_EQ(DecodeURLComponent("100%"), "100%");
  EXPECT_EQ(DecodeURLComponent("%zz+"), "%zz+");
  EXPECT_EQ(DecodeURLComponent(EncodeURLComponent(all)), all);
}

TEST(Text, StripControlCharacters) {
  // Besides ASCII controls and DEL this removes U+0085 and U+2028. Nothing takes their place, so
  // the words join, while the ordinary space stays.
  EXPECT_EQ(StripControlCharacters("My\r\nPhone\t\x01\x7F" "\xC2\x85" "\xE2\x80\xA8 ok é"), "MyPhone ok é");
  EXPECT_EQ(StripControlCharacters(Bytes({'a', 0xFF, 'b'})), "ab");
}
