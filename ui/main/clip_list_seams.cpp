// Stand-ins for the clip list's press and send, until the list handles its gestures.
#include <string>

#include "platform/log.h"
#include "ui/main/sync_win.h"

bool SyncWin::ListD_MouseDown(int, int) { return false; }

void SyncWin::DoDataTransmitToDevice(int32_t row, bool) {
  platform::DebugLog("DoDataTransmitToDevice " + std::to_string(row) + ": not available yet");
}
