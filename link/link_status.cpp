#include "link/link_status.h"

#include "link/link_objects.h"
#include "link/window_stand_ins.h"
#include "platform/log.h"
#include "statusitem/status_item.h"

namespace SnapquilModule {

void SetStatus(const std::string& text) {
  platform::CatchAndLog("SetStatus", [&] {
    if (!gExSyncWin) return;
    SyncWinState::StatusST = text;
    SyncWinState::ArmStatusEraseTimer();
    SyncWinState::WaitPWVisible = false;
  });
}

std::string ErrorName(int32_t code) {
  switch (code) {
    case 100:
      return "OpenDriverError";
    case 102:
      return "LostConnection";
    case 103:
      return "NameResolutionError";
    case 105:
      return "AddressInUseError";
    case 106:
      return "InvalidStateError";
    case 107:
      return "InvalidPortError";
    case 108:
      return "OutOfMemoryError";
    default:
      return "Error...=" + std::to_string(code);
  }
}

void SetErrData(int32_t code) {
  platform::CatchAndLog("SetErrData", [&] { SetStatus(ErrorName(code)); });
}

void DoLedOnOff(bool on) {
  if (!gExSyncWin || on == SyncWinState::mLedOnOff) return;
  SyncWinState::mLedOnOff = on;
}

void SetWiFiSwitch(bool on) {
  platform::CatchAndLog("SetWifiSwitch", [&] {
    if (gExSyncWin) SyncWinState::WiFiSwitchOn = on;
    StatusItemModule::SetStatusItemIcon();
  });
}

}  // namespace SnapquilModule
