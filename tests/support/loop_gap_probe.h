#pragma once
// A probe of the event loop's turns, for tests and benchmarks.
#include <algorithm>
#include <chrono>

#include "platform/timer.h"

namespace testsupport {

// The longest stretch between two turns of the event loop (the beats of a timer, every 5 ms unless
// told) while it lives, up to the last call.
class LoopGapProbe {
 public:
  explicit LoopGapProbe(int periodMs = 5) : mBeat([this] { Beat(); }) {
    mBeat.SetPeriod(periodMs);
    mLast = Clock::now();
    mBeat.SetMode(platform::Timer::ModeMultiple);
  }
  double LongestMs() {
    Beat();
    return mLongest;
  }

 private:
  using Clock = std::chrono::steady_clock;
  void Beat() {
    const auto now = Clock::now();
    mLongest = std::max(mLongest, std::chrono::duration<double, std::milli>(now - mLast).count());
    mLast = now;
  }
  Clock::time_point mLast;
  double mLongest = 0;
  platform::Timer mBeat;
};

}  // namespace testsupport
