#pragma once
// Texts are std::string holding bytes; system code keeps text as UTF-8 unless a routine says
// otherwise. Byte operations are plain std::string operations.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class TextEncoding { Unknown, ASCII, UTF8, UTF16BE, UTF16LE, ShiftJIS, EUCJP, ISO2022JP, Latin1 };

// Equality and ordering that ignore letter case (Unicode case folding of UTF-8 text).
bool TextEquals(std::string_view a, std::string_view b);
int TextCompare(std::string_view a, std::string_view b);  // <0, 0, >0
std::string TextLower(std::string_view s);
std::string TextUpper(std::string_view s);
// Number of characters (code points) of UTF-8 text; invalid bytes count one each.
std::size_t TextLength(std::string_view s);
bool IsValidUTF8(std::string_view s);

// UTF-16 big-endian code units without byte-order mark.
std::string UTF8ToUTF16BE(std::string_view utf8);
std::string UTF16BEToUTF8(std::string_view utf16be);  // odd last byte is dropped
// Appends the UTF-8 form of one code point (the caller keeps it to U+10FFFF, no surrogate).
void AppendUTF8(std::string& out, char32_t cp);

// Japanese encoding guess over raw bytes (ASCII, UTF-8, Shift_JIS, EUC-JP, ISO-2022-JP) and
// conversion of bytes in a given encoding to UTF-8 (and back). Unconvertible input throws
// RuntimeException.
TextEncoding GuessJapaneseEncoding(std::string_view bytes);
std::string ConvertToUTF8(std::string_view bytes, TextEncoding from);
std::string ConvertFromUTF8(std::string_view utf8, TextEncoding to);

// Line endings.
enum class EndOfLine { Unix, Windows, Macintosh };  // "\n", "\r\n", "\r"
std::string EndOfLineText(EndOfLine e = EndOfLine::Unix);
std::string ReplaceLineEndings(std::string_view s, std::string_view with);

// Base64 (standard alphabet, padded; decoding skips whitespace, stops at an invalid byte).
std::string EncodeBase64(std::string_view bytes);
std::string DecodeBase64(std::string_view text);
// Percent-encoding of every byte except unreserved characters (A-Z a-z 0-9 - . _ ~).
std::string EncodeURLComponent(std::string_view bytes);
std::string DecodeURLComponent(std::string_view text);

// Strips line breaks and control characters (for names that go into line-based files or labels).
std::string StripControlCharacters(std::string_view s);

}  // namespace platform
