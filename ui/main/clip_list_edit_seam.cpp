// Stand-in for the edit mode's checking rule, until edit mode has it.
#include <string>

#include "platform/log.h"
#include "ui/main/sync_win.h"

void SyncWin::CheckEditModeRow(int32_t row) {
  platform::DebugLog("CheckEditModeRow " + std::to_string(row) + ": not available yet");
}
