#pragma once
// Older include for the link's objects and the window stand-ins; new code includes
// link/link_objects.h and link/window_stand_ins.h.
#include "link/link_objects.h"
#include "link/window_stand_ins.h"

namespace SyncWinSeam = SyncWinState;
namespace LinkSeam {
using ::StatusItemModule::gCalls;
}
