/*
 * Converts, compares and re-encodes text held as byte strings, with UTF-8 as the common form.
 * Nearly all Unicode work starts at one strict UTF-8 decoder, which also validates input before it
 * goes to ICU. Case mapping and comparison use ICU for valid UTF-8 and fall back to ASCII-only
 * rules for other bytes, while encoding conversion is strict and throws RuntimeException instead
 * of substituting characters. Japanese encodings are guessed by structure and score, and the guess
 * can be passed on to the conversion. The functions keep no state between calls; an ICU converter
 * lives for a single conversion.
 */
#include "platform/text.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>

#include "platform/exceptions.h"

namespace platform {
namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when the bytes there are not a
// well-formed sequence (overlong forms, surrogates and values above U+10FFFF are refused).
std::size_t DecodeUTF8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned c = b(i);
  // On a 0 return cp may hold a partial value, so callers must test the length before they use it.
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  std::size_t n;
  char32_t min;
  // C0 and C1 are left out because they could only start overlong forms of ASCII; 80 to BF are
  // continuation bytes and cannot start a sequence.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // This must come before the loop, which reads up to s[i + n - 1]; a sequence cut off by the end
  // of the text counts as malformed.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 80 decodes to 0, below min 0x800; ED A0 80
  // gives the surrogate D800; F4 90 80 80 gives 0x110000.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

// Changes ASCII letters only and leaves bytes from 0x80 up alone, so the length stays the same and
// it works on bytes in any encoding.
std::string AsciiMap(std::string_view s, bool upper) {
  std::string out(s);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

// ICU turns malformed bytes into U+FFFD without reporting an error, so callers check IsValidUTF8
// first wherever that loss would matter.
icu::UnicodeString FromUTF8(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string ToUTF8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Gives nullptr for ASCII, UTF8 and Unknown, which the conversion functions settle themselves
// before they ask for a converter.
const char* ConverterName(TextEncoding e) {
  switch (e) {
    case TextEncoding::ShiftJIS: return "Shift_JIS";
    case TextEncoding::EUCJP: return "EUC-JP";
    case TextEncoding::ISO2022JP: return "ISO-2022-JP";
    case TextEncoding::Latin1: return "ISO-8859-1";
    case TextEncoding::UTF16LE: return "UTF-16LE";
    case TextEncoding::UTF16BE: return "UTF-16BE";
    default: return nullptr;
  }
}

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first unmappable or malformed sequence.
Converter OpenStrict(TextEncoding e) {
  const char* name = ConverterName(e);
  if (!name) throw RuntimeException("no converter for this encoding");
  UErrorCode err = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &err));
  if (U_FAILURE(err) || !c) throw RuntimeException(std::string("no converter for ") + name);
  // ICU's default callbacks substitute a replacement character; STOP makes the conversion fail
  // instead. Both calls do nothing once err holds a failure, so one check after them is enough.
  ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
  if (U_FAILURE(err)) throw RuntimeException(std::string("no converter for ") + name);
  return c;
}

bool AllASCII(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// ISO-2022-JP designations: ESC $ @, ESC $ B, ESC ( B, ESC ( J, ESC ( I, ESC $ ( D.
bool HasISO2022JPEscape(std::string_view s) {
  // The bound leaves room for the two bytes after ESC, so a sequence cut short at the end is not
  // counted.
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    if (s[i] != 0x1B) continue;
    char a = s[i + 1], b = s[i + 2];
    if ((a == '$' && (b == '@' || b == 'B' || b == '(')) || (a == '(' && (b == 'J' || b == 'I'))) return true;
  }
  return false;
}

// Structural check and a likeness score: two-byte characters in the kana and common kanji rows
// count up, half-width kana (rare in real text, common in misread bytes) count down.
bool ScoreShiftJIS(std::string_view s, long& score) {
  // The score means something only when the result is true; on a structural error it is left half
  // counted.
  score = 0;
  for (std::size_t i = 0; i < s.size();) {
    unsigned c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
    } else if (c >= 0xA1 && c <= 0xDF) {
      --score;
      ++i;
    } else if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
      if (i + 1 >= s.size()) return false;
      unsigned t = static_cast<unsigned char>(s[i + 1]);
      // A trail byte may be below 0x80, so the pair has to be consumed together; otherwise its
      // second byte would be read as an ASCII character.
      if (t < 0x40 || t == 0x7F || t > 0xFC) return false;
      if (c == 0x81 || c == 0x82 || c == 0x83 || (c >= 0x88 && c <= 0x9F)) score += 2;
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

// The EUC-JP counterpart of ScoreShiftJIS, on the same scale so that the two can be compared:
// two-byte characters in the kana and kanji rows add 2, half-width kana take 1 away. The bytes A4
// A2 score 2 here, but -2 as Shift_JIS, where they read as two half-width kana.
bool ScoreEUCJP(std::string_view s, long& score) {
  score = 0;
  const auto in = [](unsigned v) { return v >= 0xA1 && v <= 0xFE; };
  for (std::size_t i = 0; i < s.size();) {
    unsigned c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
    } else if (c == 0x8E) {
      // 8E introduces one half-width kana byte, A1 to DF.
      if (i + 1 >= s.size()) return false;
      unsigned t = static_cast<unsigned char>(s[i + 1]);
      if (t < 0xA1 || t > 0xDF) return false;
      --score;
      i += 2;
    } else if (c == 0x8F) {
      // 8F introduces a three-byte character; it is checked for structure but leaves the score
      // unchanged.
      if (i + 2 >= s.size() || !in(static_cast<unsigned char>(s[i + 1])) ||
          !in(static_cast<unsigned char>(s[i + 2])))
        return false;
      i += 3;
    } else if (in(c)) {
      if (i + 1 >= s.size() || !in(static_cast<unsigned char>(s[i + 1]))) return false;
      if (c == 0xA1 || c == 0xA4 || c == 0xA5 || (c >= 0xB0 && c <= 0xF4)) score += 2;
      i += 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// Does no range check: the caller must pass a code point up to 0x10FFFF that is no surrogate.
// U+3042 takes the three-byte branch and becomes E3 81 82.
void AppendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUTF8(std::string_view s) {
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = DecodeUTF8(s, i, cp);
    if (!n) return false;
    i += n;
  }
  return true;
}

// Counts code points, not bytes or visible characters: a letter followed by a combining accent
// counts as 2. Each byte that cannot be decoded counts as one, so the loop advances on any input.
std::size_t TextLength(std::string_view s) {
  std::size_t count = 0;
  char32_t cp;
  for (std::size_t i = 0; i < s.size(); ++count) {
    std::size_t n = DecodeUTF8(s, i, cp);
    i += n ? n : 1;
  }
  return count;
}

bool TextEquals(std::string_view a, std::string_view b) { return TextCompare(a, b) == 0; }

int TextCompare(std::string_view a, std::string_view b) {
  if (!IsValidUTF8(a) || !IsValidUTF8(b)) {
    // Bytes that are not UTF-8 would all turn into the same replacement character; compare them
    // as bytes, with ASCII letters folded.
    int r = AsciiMap(a, false).compare(AsciiMap(b, false));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  // Full case folding makes "ß" equal to "ss". Nothing is normalized, so a precomposed letter and
  // its combining form differ. Code point order keeps characters above U+FFFF after all others,
  // which plain UTF-16 order would not.
  int8_t r = FromUTF8(a).caseCompare(FromUTF8(b), U_FOLD_CASE_DEFAULT | U_COMPARE_CODE_POINT_ORDER);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

std::string TextLower(std::string_view s) {
  if (!IsValidUTF8(s)) return AsciiMap(s, false);
  // The root locale keeps the result independent of the user's language; under Turkish rules "I"
  // would not become "i". The byte length can change, as it can in TextUpper, where "ß" becomes
  // "SS".
  return ToUTF8(FromUTF8(s).toLower(icu::Locale::getRoot()));
}

std::string TextUpper(std::string_view s) {
  if (!IsValidUTF8(s)) return AsciiMap(s, true);
  return ToUTF8(FromUTF8(s).toUpper(icu::Locale::getRoot()));
}

std::string UTF8ToUTF16BE(std::string_view utf8) {
  std::string out;
  // Twice the input is the upper bound: one ASCII or malformed byte gives two, and longer
  // sequences give no more than that. No byte order mark is written.
  out.reserve(utf8.size() * 2);
  const auto unit = [&](unsigned u) {
    out += static_cast<char>(u >> 8);
    out += static_cast<char>(u & 0xFF);
  };
  char32_t cp;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = DecodeUTF8(utf8, i, cp);
    if (!n) {
      cp = 0xFFFD;  // a byte that is not UTF-8
      n = 1;
    }
    i += n;
    if (cp >= 0x10000) {
      // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits 0x3D
      // give D83D and whose low ten bits 0x200 give DE00.
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

std::string UTF16BEToUTF8(std::string_view u16) {
  std::string out;
  const std::size_t units = u16.size() / 2;  // an odd last byte has no partner and is dropped
  const auto at = [&](std::size_t k) {
    return (static_cast<unsigned>(static_cast<unsigned char>(u16[2 * k])) << 8) |
           static_cast<unsigned char>(u16[2 * k + 1]);
  };
  for (std::size_t k = 0; k < units; ++k) {
    unsigned u = at(k);
    // The test k + 1 < units must precede at(k + 1), which would otherwise read past the end. A
    // high surrogate without its low one falls to the next branch, and the unit after it is still
    // read on its own.
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && at(k + 1) >= 0xDC00 && at(k + 1) <= 0xDFFF) {
      AppendUTF8(out, 0x10000 + ((u - 0xD800) << 10) + (at(k + 1) - 0xDC00));
      ++k;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUTF8(out, 0xFFFD);  // a lone surrogate
    } else {
      AppendUTF8(out, u);
    }
  }
  return out;
}

TextEncoding GuessJapaneseEncoding(std::string_view bytes) {
  // ISO-2022-JP uses only 7-bit bytes, so it has to be looked for among ASCII texts. Empty input
  // gives ASCII.
  if (AllASCII(bytes)) return HasISO2022JPEscape(bytes) ? TextEncoding::ISO2022JP : TextEncoding::ASCII;
  // UTF-8 is tried before the scores because its structure is strict enough that text in the other
  // encodings seldom passes.
  if (IsValidUTF8(bytes)) return TextEncoding::UTF8;
  long sjis = 0, euc = 0;
  bool sjisOK = ScoreShiftJIS(bytes, sjis);
  bool eucOK = ScoreEUCJP(bytes, euc);
  // A tie goes to Shift_JIS.
  if (sjisOK && eucOK) return euc > sjis ? TextEncoding::EUCJP : TextEncoding::ShiftJIS;
  if (sjisOK) return TextEncoding::ShiftJIS;
  if (eucOK) return TextEncoding::EUCJP;
  return TextEncoding::Unknown;
}

std::string ConvertToUTF8(std::string_view bytes, TextEncoding from) {
  switch (from) {
    case TextEncoding::ASCII:
      if (!AllASCII(bytes)) throw RuntimeException("text is not ASCII");
      return std::string(bytes);
    case TextEncoding::UTF8:
      if (!IsValidUTF8(bytes)) throw RuntimeException("text is not UTF-8");
      return std::string(bytes);
    case TextEncoding::Unknown:
      throw RuntimeException("unknown text encoding");
    default:
      break;
  }
  // Comes after the switch, so Unknown throws even for empty input.
  if (bytes.empty()) return {};
  Converter c = OpenStrict(from);
  UErrorCode err = U_ZERO_ERROR;
  icu::UnicodeString u(bytes.data(), static_cast<int32_t>(bytes.size()), c.get(), err);
  if (U_FAILURE(err)) throw RuntimeException("text cannot be converted");
  return ToUTF8(u);
}

std::string ConvertFromUTF8(std::string_view utf8, TextEncoding to) {
  // Checked for every target, since FromUTF8 and UTF8ToUTF16BE would otherwise put U+FFFD in place
  // of bad bytes.
  if (!IsValidUTF8(utf8)) throw RuntimeException("text is not UTF-8");
  switch (to) {
    case TextEncoding::UTF8: return std::string(utf8);
    case TextEncoding::ASCII:
      if (!AllASCII(utf8)) throw RuntimeException("text is not ASCII");
      return std::string(utf8);
    case TextEncoding::UTF16BE: return UTF8ToUTF16BE(utf8);
    case TextEncoding::Unknown: throw RuntimeException("unknown text encoding");
    default: break;
  }
  if (utf8.empty()) return {};
  Converter c = OpenStrict(to);
  icu::UnicodeString u = FromUTF8(utf8);
  UErrorCode err = U_ZERO_ERROR;
  // A first pass without a buffer only measures: ICU returns the size needed and reports
  // U_BUFFER_OVERFLOW_ERROR, which is the expected outcome here. A character the target lacks
  // already fails in this pass.
  int32_t need = u.extract(nullptr, 0, c.get(), err);
  if (err != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(err)) throw RuntimeException("text cannot be converted");
  std::string out(static_cast<std::size_t>(need), '\0');
  err = U_ZERO_ERROR;
  // The second pass must start from the converter's initial state; ISO-2022-JP carries its current
  // character set from one character to the next.
  ucnv_reset(c.get());
  u.extract(out.data(), need, c.get(), err);
  // The buffer has exactly the needed size, with no room for ICU's terminating zero; that warning
  // is harmless because std::string keeps its own.
  if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) throw RuntimeException("text cannot be converted");
  return out;
}

std::string EndOfLineText(EndOfLine e) {
  switch (e) {
    case EndOfLine::Windows: return "\r\n";
    case EndOfLine::Macintosh: return "\r";
    default: return "\n";
  }
}

// "\r\n" is taken as one line end, "\r" and "\n" alone as one each, so mixed text comes out
// uniform: "a\r\nb\rc" with "\n" becomes "a\nb\nc".
std::string ReplaceLineEndings(std::string_view s, std::string_view with) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      out.append(with);
    } else if (s[i] == '\n') {
      out.append(with);
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out += abc[v >> 18];
    out += abc[(v >> 12) & 63];
    out += abc[(v >> 6) & 63];
    out += abc[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest) {
    // The one or two bytes left over fill the top of the 24-bit group, with zeros below: "Ma"
    // gives 0x4D6100 and so "TWE=", while a single byte gives two characters and "==".
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += abc[v >> 18];
    out += abc[(v >> 12) & 63];
    out += rest == 2 ? abc[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string DecodeBase64(std::string_view text) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : text) {
    int v;
    if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
    else if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
    else if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
    else if (ch == '+') v = 62;
    else if (ch == '/') v = 63;
    else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') continue;
    else break;  // padding or a byte outside the alphabet ends the data
    // Old bits run off the top of acc harmlessly, since no more than the lowest 12 are ever
    // needed. For "TWE=", T and W make 12 bits: 'M' goes out and 4 stay; E makes 10: 'a' goes out
    // and the last 2 are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// Works byte by byte, so a UTF-8 character becomes several escapes ("é" gives "%C3%A9") and a
// space gives "%20".
std::string EncodeURLComponent(std::string_view bytes) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Undoes EncodeURLComponent. A "+" stays a plus sign, and the result can be any bytes, not
// necessarily UTF-8.
std::string DecodeURLComponent(std::string_view text) {
  const auto hexval = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist and be hexadecimal; "%4" at the end or "%zz" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hexval(text[i + 1]) >= 0 && hexval(text[i + 2]) >= 0) {
      out += static_cast<char>(hexval(text[i + 1]) * 16 + hexval(text[i + 2]));
      i += 2;
    } else {
      out += text[i];  // a stray "%" stays as it is
    }
  }
  return out;
}

std::string StripControlCharacters(std::string_view s) {
  std::string out;
  char32_t cp;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = DecodeUTF8(s, i, cp);
    if (!n) {
      ++i;  // not UTF-8: dropped, so what remains is clean text
      continue;
    }
    // Tested on the decoded code point, because bytes 80 to 9F also occur inside ordinary UTF-8
    // characters. Tabs and line ends go too, with nothing put in their place: "a\nb" becomes "ab".
    bool control = cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
                   cp == 0x85;
    if (!control) out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace platform
