#include "link/window_stand_ins.h"

#include "core/core_state.h"

namespace StatusItemModule {
std::vector<std::string> gCalls;
void SetStatusItemIcon(int32_t) { gCalls.push_back("SetStatusItemIcon"); }
void UpdateStatusItemMenuItem() { gCalls.push_back("UpdateStatusItemMenuItem"); }
}  // namespace StatusItemModule

namespace SyncWinState {
std::string StatusST = "status";
bool WaitPWVisible = false;
bool mLedOnOff = false;
bool WiFiSwitchOn = false;
std::string ServerNameST;
int StatusEraseArmed = 0;
int MakePassCodeArmed = 0;
int ServicePanelBackpicSet = 0;

void Open() {
  StatusST = "status";
  WaitPWVisible = false;
  mLedOnOff = false;
  WiFiSwitchOn = false;
  ServerNameST.clear();
  StatusEraseArmed = MakePassCodeArmed = ServicePanelBackpicSet = 0;
  SnapquilModule::gExSyncWin = true;
}

void Close() { SnapquilModule::gExSyncWin = false; }
}  // namespace SyncWinState
