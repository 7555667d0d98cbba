#pragma once
// The desktop clipboard's change marker.
#include <cstdint>

namespace plugins {

class ClipboardMBS {
 public:
  ClipboardMBS();
  // Moves on every change of the clipboard's content (ours or another program's). It starts at 1,
  // never 0, so a watcher whose saved marker starts at 0 sees the content found at start once.
  int32_t Handle() const;
};

}  // namespace plugins
