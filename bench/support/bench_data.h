#pragma once
// Filler bytes for the benchmarks: the same bytes on every run, with no long runs of one value.
#include <cstddef>
#include <cstdint>
#include <string>

inline std::string FillerBytes(std::size_t n, uint32_t seed = 7) {
  std::string s(n, '\0');
  for (auto& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}
