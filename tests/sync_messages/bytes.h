#pragma once
// Byte helpers for the message tests.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/support/test_support.h"

namespace msgtest {

// "00 48 54 50" -> the four bytes; spaces optional.
inline std::string H(std::string_view hex) { return testsupport::Unhex(hex); }
using testsupport::Hex;

// Deterministic filler bytes of a given length.
inline std::string Filler(std::size_t n, uint32_t seed = 1) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    s[i] = static_cast<char>(seed >> 24);
  }
  return s;
}

}  // namespace msgtest
