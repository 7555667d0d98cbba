/*
 * Picks the links out of a text by prefix and tests each one byte by byte, with no regular
 * expression and no state kept between calls. FindLinks drives the work: a word that starts with a
 * known scheme is percent-encoded, a mail link then loses its attachment parameters, and
 * IsOpenableLink judges the result, so the string tested is exactly the string returned.
 * IsOpenableLink checks the characters first and then passes the address to the web or mail check,
 * which both count on the scheme having been matched.
 */
#include "ui/commands/links.h"

#include <cstring>

#include "core/web_search.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The prefix must be given in lower case, since only the text is lowered. A text shorter than the
// prefix compares unequal.
bool StartsWith(const std::string& s, const char* prefix) { return Lower(s.substr(0, std::strlen(prefix))) == prefix; }

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && Blank(text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !Blank(text[j])) ++j;
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// Printable ASCII that may stand in an address as written.
bool AddressChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  // The range test comes first because strchr would also find a zero byte, its own terminator.
  return u > 0x20 && u < 0x7F && !std::strchr("\"<>\\^`{|}", c);
}

bool HostChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool WebLinkWellFormed(const std::string& url) {
  // Counts on "://" being there: without it the sum would wrap round to a small wrong offset.
  const size_t start = url.find("://") + 3;
  size_t end = url.find_first_of("/?#", start);
  if (end == std::string::npos) end = url.size();
  std::string authority = url.substr(start, end - start);
  // The host, and a port of digits; no user name (an address that hides its host).
  const size_t colon = authority.rfind(':');
  // In "[::1]:80" the last colon follows the bracket and starts a port; in "[::1]" it belongs to
  // the address.
  const size_t bracket = authority.rfind(']');
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    const std::string port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    authority.resize(colon);
  }
  if (authority.empty()) return false;
  if (authority.front() == '[') {
    if (authority.back() != ']' || authority.size() < 4) return false;
    for (size_t i = 1; i + 1 < authority.size(); ++i)
      if (!std::strchr("0123456789abcdefABCDEF:.", authority[i])) return false;
  } else {
    // An "@" is no host character, so "user@host" fails here.
    for (char c : authority)
      if (!HostChar(c)) return false;
    if (authority.front() == '.' || authority.front() == '-') return false;
  }
  return true;
}

bool MailLinkWellFormed(const std::string& url) {
  // Without a "?" the length stays huge after the subtraction, and substr stops at the end of the
  // string.
  const std::string address = url.substr(std::strlen("mailto:"), url.find('?') - std::strlen("mailto:"));
  const size_t at = address.find('@');
  return at != std::string::npos && at > 0 && at + 1 < address.size();
}

int HexValue(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A parameter name as a mail program reads it: percent-escapes decoded (again while any are
// left, for a name encoded twice), blanks around it dropped, in lower case.
std::string ParameterName(std::string name) {
  // "%2561ttach" becomes "%61ttach" in the first pass and "attach" in the second; a "%" that
  // starts no escape ends the loop through the break.
  for (int pass = 0; pass < 8 && name.find('%') != std::string::npos; ++pass) {
    std::string decoded;
    for (size_t i = 0; i < name.size(); ++i) {
      const int hi = name[i] == '%' && i + 2 < name.size() ? HexValue(name[i + 1]) : -1;
      const int lo = hi >= 0 ? HexValue(name[i + 2]) : -1;
      if (lo >= 0) {
        decoded += static_cast<char>(hi * 16 + lo);
        i += 2;
      } else {
        decoded += name[i];
      }
    }
    if (decoded == name) break;
    name = decoded;
  }
  size_t start = 0, end = name.size();
  while (start < end && Blank(name[start])) ++start;
  while (end > start && Blank(name[end - 1])) --end;
  return Lower(name.substr(start, end - start));
}

// A mail link without the parameters that would attach files of this computer.
std::string WithoutAttachments(const std::string& url) {
  const size_t q = url.find('?');
  if (q == std::string::npos) return url;
  // Kept fields are copied as written; the decoded name serves the comparison only.
  // "mailto:a@b?attach=f&subject=x" gives "mailto:a@b?subject=x", and if no field is kept the "?"
  // goes too.
  std::string out = url.substr(0, q);
  std::string query = url.substr(q + 1);
  char sep = '?';
  size_t i = 0;
  while (i <= query.size()) {
    size_t amp = query.find('&', i);
    if (amp == std::string::npos) amp = query.size();
    const std::string field = query.substr(i, amp - i);
    const std::string name = ParameterName(field.substr(0, field.find('=')));
    if (!field.empty() && name != "attach" && name != "attachment") {
      out += sep;
      out += field;
      sep = '&';
    }
    i = amp + 1;
  }
  return out;
}

}  // namespace

bool IsOpenableLink(const std::string& address) {
  for (char c : address)
    if (!AddressChar(c)) return false;
  if (StartsWith(address, "http://") || StartsWith(address, "https://")) return WebLinkWellFormed(address);
  if (StartsWith(address, "mailto:")) return MailLinkWellFormed(address);
  return false;
}

std::vector<std::string> FindLinks(const std::string& text) {
  std::vector<std::string> web, mail;
  for (const auto& word : Words(text)) {
    const bool isWeb = StartsWith(word, "http://") || StartsWith(word, "https://");
    const bool isMail = StartsWith(word, "mailto:");
    if (!isWeb && !isMail) continue;
    std::string url = SnapquilModule::EncodeURLfor2Byte(word);
    if (isMail) url = WithoutAttachments(url);
    if (!IsOpenableLink(url)) continue;
    (isWeb ? web : mail).push_back(url);
  }
  web.insert(web.end(), mail.begin(), mail.end());
  return web;
}
