// The fuzz build has no cooperative threads: giving way does nothing, as outside a thread.
#include "platform/thread.h"

namespace platform {
void Yield() {}
void YieldNow() {}
bool CurrentThreadIsFiber() { return false; }
}  // namespace platform
