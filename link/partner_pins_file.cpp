/*
 * Reads and writes the text that keeps the pinned hosts, one pair per line. Both directions share
 * the heading, and reading is all or nothing: the first bad line ends it with a reason, and the
 * caller's map stays as it was.
 */
#include "link/partner_pins_file.h"

#include "platform/streams.h"
#include "platform/text.h"

namespace SnapquilModule {
namespace {

constexpr const char* kPinsHeader = "SnapquilVaxil partner hosts 1";

bool Clean(const std::string& text) { return !text.empty() && platform::StripControlCharacters(text) == text; }

}  // namespace

std::string ParsePartnerPins(const std::string& bytes, std::map<std::string, std::string>& hosts) {
  if (!platform::LooksLikeText(bytes)) return "not text";
  auto lines = platform::TextInputStream::FromBytes(bytes);
  if (lines->ReadLine() != kPinsHeader) return "line 1 is not its heading";
  std::map<std::string, std::string> read;
  for (int n = 2; !lines->EndOfFile(); ++n) {
    const std::string line = lines->ReadLine();
    const std::size_t tab = line.find('\t');
    // Exactly one tab with text on both sides is required, so an empty line, a missing id or host,
    // and a third column are all refused.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size() || line.find('\t', tab + 1) != std::string::npos)
      return "line " + std::to_string(n) + " is no pair id and host";
    if (!read.emplace(line.substr(0, tab), line.substr(tab + 1)).second)
      return "line " + std::to_string(n) + " names a pair again";
    // Checked after the insert: 1000 pairs pass, and number 1001 refuses the whole text.
    if (read.size() > kMaxPartnerPins) return "more than " + std::to_string(kMaxPartnerPins) + " pairs";
  }
  hosts = std::move(read);
  return {};
}

std::string PartnerPinsText(const std::map<std::string, std::string>& hosts) {
  std::string text = std::string(kPinsHeader) + "\n";
  for (const auto& [id, host] : hosts)
    if (Clean(id) && Clean(host)) text += id + "\t" + host + "\n";
  return text;
}

}  // namespace SnapquilModule
