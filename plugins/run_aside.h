#pragma once
// A long pure library call (a decode of a large picture) run on a worker thread while the calling
// cooperative thread waits, the event loop and other threads going on, the way DoEvents waits.
// Outside a cooperative thread the call runs in place. The function must touch no program state:
// it works on its own copies (hold them in shared pointers; should the waiting thread be dropped,
// the call still runs to its end). A failure of the call is rethrown to the waiting thread.
#include <functional>

namespace plugins {

void RunAside(std::function<void()> call);

}  // namespace plugins
