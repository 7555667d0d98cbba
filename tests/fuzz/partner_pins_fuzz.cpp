// The reader of the partner pins kept beside the settings: whatever the bytes, it gives pins or a
// reason and never both, every pin it takes is one the file's lines can hold, and what the writer
// writes of them reads back the same.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "link/partner_pins_file.h"
#include "platform/text.h"

using namespace SnapquilModule;

namespace {
bool OneField(const std::string& s) { return !s.empty() && s.find_first_of("\t\r\n") == std::string::npos; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::map<std::string, std::string> hosts = {{"before", "before.local"}};
  const std::string why = ParsePartnerPins(bytes, hosts);
  if (!why.empty()) {
    if (hosts.size() != 1 || hosts.count("before") != 1) std::abort();  // left as it was
    return 0;
  }
  if (hosts.size() > kMaxPartnerPins) std::abort();
  std::map<std::string, std::string> clean;
  for (const auto& [id, host] : hosts) {
    if (!OneField(id) || !OneField(host)) std::abort();
    if (platform::StripControlCharacters(id) == id && platform::StripControlCharacters(host) == host)
      clean.emplace(id, host);
  }
  std::map<std::string, std::string> again;
  if (!ParsePartnerPins(PartnerPinsText(hosts), again).empty() || again != clean) std::abort();
  return 0;
}
