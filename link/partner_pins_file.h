#pragma once
// The text of "PartnerPins.txt": a heading line, then one line per pair: its id, a tab, the host
// name pinned for it.
#include <cstddef>
#include <map>
#include <string>

namespace SnapquilModule {

inline constexpr std::size_t kMaxPartnerPins = 1000;

// The hosts by pair id that the text gives; empty when it gives them, else why it gives none (hosts
// is then left as it was).
std::string ParsePartnerPins(const std::string& bytes, std::map<std::string, std::string>& hosts);
// The text for these hosts. A pair whose id or host is empty or not clean text (a control
// character, bytes that are no UTF-8) is left out: changed on the way, it would pin another host or
// collide with another pair.
std::string PartnerPinsText(const std::map<std::string, std::string>& hosts);

}  // namespace SnapquilModule
