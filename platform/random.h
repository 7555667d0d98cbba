#pragma once
// Random numbers from the system's random source (getrandom), for codes, ports and identifiers.
#include <cstdint>
#include <string>

namespace platform {

class Random {
 public:
  // A whole number from low to high, both included.
  int64_t InRange(int64_t low, int64_t high);
  // A number from 0 (included) to 1 (excluded).
  double Number();
  // The system source needs no seed; a seed is accepted and has no effect, so codes drawn within
  // one second still differ and cannot be foretold from the clock.
  void Seed(int64_t) {}
};

void RandomBytes(void* out, std::size_t n);

}  // namespace platform
