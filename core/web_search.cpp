/*
 * Opens a web search and percent-encodes the non-ASCII parts of addresses inside running text.
 * URLencode2 cuts the text at "//" and passes each address part to EncodeURLfor2Byte, which cuts
 * it again at "/" so that the separators stay out of the encoder. Both yield inside their loops,
 * so other threads may run before they return.
 */
#include "core/web_search.h"

#include <vector>

#include "core/installation_settings.h"
#include "platform/desktop.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "plugins/text_mbs.h"

namespace SnapquilModule {

namespace {

// n separators give n + 1 parts, empty ones included, so the result has at least one element and
// URLencode2 may read segments[0]. sep must not be empty: find would match at start for ever.
std::vector<std::string> Split(const std::string& text, const std::string& sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(sep, start);
    if (at == std::string::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
  parts.push_back(text.substr(start));
  return parts;
}

// In UTF-8 a character outside ASCII takes two or more bytes, so "é" is 2 bytes against 1
// character.
bool AllASCII(const std::string& s) { return s.size() == platform::TextLength(s); }

}  // namespace

std::string WebSearchAddress() { return InstallationSetting("WebSearchAddress", "https://www.google.com"); }

void DoWebSearch(const std::string& text, int32_t kind) {
  if (kind != 0) return;
  // One search for the list's menu and the preview's palette: the whole text percent-encoded as
  // the value of "q", the key the search page reads.
  platform::ShowURL(WebSearchAddress() + "/search?q=" + plugins::EncodingToURLMBS(text));
}

std::string EncodeURLfor2Byte(const std::string& text) {
  if (AllASCII(text)) return text;
  std::vector<std::string> fields = Split(text, "/");
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) out += '/';
    const std::string& f = fields[i];
    out += !f.empty() && !AllASCII(f) ? plugins::EncodingToURLMBS(f) : f;
    platform::Yield();
  }
  return out;
}

std::string URLencode2(const std::string& text) {
  std::vector<std::string> segments = Split(text, "//");
  const std::string eol = platform::EndOfLineText();
  std::string out = segments[0];
  for (std::size_t i = 1; i < segments.size(); ++i) {
    out += "//";
    const std::string& seg = segments[i];
    if (seg.empty()) continue;
    // npos is the largest value, so min takes whichever end comes first and ignores one that is
    // absent.
    std::size_t end = std::min(seg.find(' '), seg.find(eol));
    if (end == std::string::npos) end = seg.size();
    out += EncodeURLfor2Byte(seg.substr(0, end));
    out += seg.substr(end);
    platform::Yield();
  }
  return out;
}

}  // namespace SnapquilModule
