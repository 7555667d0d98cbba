/*
 * Keeps the link's window controls as plain variables: Open resets them and sets gExSyncWin, while
 * Close clears only that flag and leaves the last values readable.
 */
#include "link/window_stand_ins.h"

#include "core/core_state.h"

namespace SyncWinState {
std::string StatusST = "status";
bool WaitPWVisible = false;
bool mLedOnOff = false;
bool WiFiSwitchOn = false;
std::string ServerNameST;

void Open() {
  StatusST = "status";
  WaitPWVisible = false;
  mLedOnOff = false;
  WiFiSwitchOn = false;
  ServerNameST.clear();
  SnapquilModule::gExSyncWin = true;
}

void Close() { SnapquilModule::gExSyncWin = false; }

void ArmStatusEraseTimer() {}
void ArmMakePassCodeTimer() {}
void SetServicePanelBackpic() {}
}  // namespace SyncWinState
