/*
 * Fills buffers from the system's random source and turns 64-bit draws into whole numbers in a
 * range or fractions, keeping no state between calls.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>
#include <limits>

#include "platform/exceptions.h"

namespace platform {

void RandomBytes(void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    ssize_t got = getrandom(p, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw RuntimeException("random source unavailable");
    }
    p += got;
    n -= static_cast<std::size_t>(got);
  }
}

namespace {
uint64_t Next64() {
  uint64_t v;
  RandomBytes(&v, sizeof v);
  return v;
}
}  // namespace

int64_t Random::InRange(int64_t low, int64_t high) {
  if (high < low) std::swap(low, high);
  const uint64_t span = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
  // For the full range span + 1 would wrap to 0, and the remainder below would divide by it.
  if (span == std::numeric_limits<uint64_t>::max()) return static_cast<int64_t>(Next64());
  const uint64_t n = span + 1;
  // Reject the top partial block so every value is equally likely.
  const uint64_t limit = std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % n;
  uint64_t v;
  do {
    v = Next64();
  } while (v >= limit);
  // With low -3 and high 2, n is 6; a draw with remainder 4 gives 1.
  return static_cast<int64_t>(static_cast<uint64_t>(low) + v % n);
}

// Keeps the top 53 bits, which a double holds exactly, and scales them by 1 / 2^53.
double Random::Number() { return static_cast<double>(Next64() >> 11) * (1.0 / 9007199254740992.0); }

}  // namespace platform
