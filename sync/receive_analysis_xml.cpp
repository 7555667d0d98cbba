// The XML form of a received clip message, read by key name: its items, date, identifier and
// title, ready for the binary message builders.
#include <bit>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/date.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "sync/bplist_encoding.h"
#include "sync/group_message.h"
#include "sync/receive_analysis.h"
#include "sync/xml_plist.h"

namespace SnapquilModule {
namespace {

// An identifier as the sender wrote it, unless it is no safe text for the clip file.
bool SafeOid(const std::string& oid) {
  if (oid.empty() || oid.size() > kMaxReceivedOidBytes || !platform::IsValidUTF8(oid)) return false;
  for (unsigned char c : oid)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

[[noreturn]] void NotAClip(const char* why) {
  throw platform::UnsupportedFormatException(std::string("XML clip message: ") + why);
}

}  // namespace

std::string XmlDateToBplistDate(const std::string& iso) {
  int y, mo, d, h, mi, s;
  char z = 0;
  if (std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) == 7 && z == 'Z' &&
      mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60 && s < 61) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    double unixSeconds = static_cast<double>(timegm(&t));
    double seconds = platform::Date::FromUnixTime(unixSeconds).SecondsSince2001();
    uint64_t bits = std::bit_cast<uint64_t>(std::floor(seconds));
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i) out[i] = static_cast<char>(bits >> (56 - 8 * i));
    return out;
  }
  return SQLDateToBplistDate("");
}

std::string DecodeImageData(const std::string& text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ') continue;
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
              c == '/' || c == '=';
    if (!ok) throw platform::UnsupportedFormatException("DecodeImageData: not Base64");
    clean += c;
  }
  return platform::DecodeBase64(clean);
}

XmlClipMessage ReadXmlClipMessage(const std::string& xml) {
  // By key name, so key order and empty elements do not lose the message.
  PlistValue root = ParseXmlPlist(xml);
  const PlistValue* clip = root.Find("1");
  if (!clip || clip->kind != PlistValue::Dict) NotAClip("no clip dictionary");
  const PlistValue* items = clip->Find("items");
  if (!items || items->kind != PlistValue::Array) NotAClip("no items");
  XmlClipMessage m;
  for (const PlistValue& item : items->items) {
    if (m.kinds.size() >= kMaxGroupItems) break;
    if (const PlistValue* s = item.Find("string")) {
      m.kinds.push_back(0);
      m.values.push_back(s->text);
    } else if (const PlistValue* p = item.Find("imageData")) {
      m.kinds.push_back(1);
      m.values.push_back(DecodeImageData(p->text));
    }
    platform::Yield();
  }
  std::string date;
  if (const PlistValue* v = clip->Find("creationDate")) date = v->text;
  if (const PlistValue* v = clip->Find("oid")) m.oid = v->text;
  if (const PlistValue* v = clip->Find("title")) m.title = v->text;
  // An identifier that is no safe text is replaced by a new one.
  if (!SafeOid(m.oid)) m.oid.clear();
  m.date = XmlDateToBplistDate(date);
  return m;
}

}  // namespace SnapquilModule
