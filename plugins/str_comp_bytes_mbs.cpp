/*
 * Orders two byte strings by unsigned byte value; when one is a prefix of the other, the shorter
 * comes first.
 */
#include <cstring>

#include "plugins/text_mbs.h"

namespace plugins {

int StrCompBytesMBS(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  int c = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace plugins
