// Text helpers of the plug-in pack: HTML encoding, title case, Base64 in lines, UTF-8 repair.
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/text.h"
#include "plugins/text_mbs.h"

namespace plugins {

// Going byte by byte is sound for UTF-8, as the bytes of longer characters are all 0x80 or above
// and match no case. Ampersands of existing entities are encoded again, so applying this twice
// changes the text twice.
std::string EncodingToHTMLMBS(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#x27;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string ValidUTF8MBS(const std::string& s) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = b(i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // Stays 0 for a byte that cannot start a sequence: a stray continuation byte, C0, C1, or F5
    // and above.
    size_t need = 0;
    // The narrower ranges set below keep out overlong forms (after E0 and F0), surrogates (after
    // ED) and values past U+10FFFF (after F4).
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c == 0xE0) need = 2, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC) need = 2;
    else if (c == 0xED) need = 2, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF) need = 2;
    else if (c == 0xF0) need = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3) need = 3;
    else if (c == 0xF4) need = 3, hi = 0x8F;
    // The maximal part of a sequence that starts well: one replacement for all of it.
    size_t k = 1;
    bool whole = need > 0;
    for (; need > 0 && k <= need; ++k) {
      if (i + k >= s.size()) { whole = false; break; }
      const unsigned char n = b(i + k);
      const bool ok = k == 1 ? (n >= lo && n <= hi) : (n >= 0x80 && n <= 0xBF);
      if (!ok) { whole = false; break; }
    }
    if (whole) {
      out.append(s, i, need + 1);
      i += need + 1;
    } else {
      out += "\xEF\xBF\xBD";
      // The byte that broke the sequence is not consumed. For E2 82 41, k stops at 2: two bytes
      // become one replacement, and 41 is read next as the letter A.
      i += need > 0 ? k : 1;
    }
  }
  return out;
}

// Raises the first letter of each word and leaves the others alone, so "hello USA" gives "Hello
// USA". The root locale keeps the result independent of the user's language. If ICU has no word
// iterator, the repaired text comes back with its case unchanged.
std::string TitleCaseMBS(const std::string& text) {
  const std::string valid = ValidUTF8MBS(text);
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(valid);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> words(icu::BreakIterator::createWordInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !words) return valid;
  // toTitle only sets the iterator's text; the iterator stays ours.
  u.toTitle(words.get(), icu::Locale::getRoot(), U_TITLECASE_NO_LOWERCASE);
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::string EncodeBase64LinesMBS(const std::string& bytes) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string flat;
  flat.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  // Written as i + 2 < size because size - 2 would wrap around for inputs shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    flat += abc[(v >> 18) & 63], flat += abc[(v >> 12) & 63], flat += abc[(v >> 6) & 63], flat += abc[v & 63];
  }
  // One byte left over gives two characters and two pads, two bytes give three and one: "A"
  // becomes QQ== and "AB" becomes QUI=.
  if (i + 1 == bytes.size()) {
    const uint32_t v = at(i) << 16;
    flat += abc[(v >> 18) & 63], flat += abc[(v >> 12) & 63], flat += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = (at(i) << 16) | (at(i + 1) << 8);
    flat += abc[(v >> 18) & 63], flat += abc[(v >> 12) & 63], flat += abc[(v >> 6) & 63], flat += '=';
  }
  std::string out;
  out.reserve(flat.size() + flat.size() / 76);
  // The break goes before every line but the first, so none trails. 60 bytes make 80 characters: a
  // line of 76, a newline and a line of 4.
  for (size_t k = 0; k < flat.size(); k += 76) {
    if (k) out += '\n';
    out.append(flat, k, 76);
  }
  return out;
}

std::string DecodeBase64MBS(const std::string& text) {
  // Lenient: characters outside the alphabet are passed over, "=" ends the data; the decoding
  // itself is the platform's.
  std::string alphabet;
  alphabet.reserve(text.size());
  for (char ch : text) {
    // Whatever follows the first "=" is dropped, including a second encoded text joined to the
    // first.
    if (ch == '=') break;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '+' || ch == '/')
      alphabet += ch;
  }
  // The padding never gets this far, so the platform's decoder has to accept text whose length is
  // no multiple of four.
  return platform::DecodeBase64(alphabet);
}

}  // namespace plugins
