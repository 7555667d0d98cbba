#pragma once
// The live state of the modifier keys (asked of the window system, not taken from the last event)
// and the tick clock.
#include <cstdint>

namespace platform {

bool AsyncShiftKeyDown();
bool AsyncOptionKeyDown();   // Alt
bool AsyncCommandKeyDown();  // Control

// Ticks (1/60 s) since the program started; never goes back.
std::int64_t Ticks();

}  // namespace platform
