#include "statusitem/status_item.h"

#include "core/core_state.h"
#include "core/settings_file.h"
#include "core/text_constants.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_status.h"
#include "link/link_objects.h"
#include "link/paired_devices.h"
#include "platform/log.h"
#include "ui/main/sync_win.h"

namespace StatusItemModule {

int32_t gConnectStatus = 0;

void SetStatusItemIcon(int32_t) {
  if (!SnapquilModule::gActivated) {
    gConnectStatus = 0;
    return;
  }
  gConnectStatus = SnapquilModule::IsSyncConnect() ? 2 : 1;
}

void UpdateStatusItemMenuItem() {}

void DoMenuShowSnapquilVaxilWindow() {
  if (SnapquilModule::gExSyncWin) {
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    return;
  }
  SyncWin& w = SyncWin::Get();
  w.Show();
  SnapquilModule::DoLedOnOff(SnapquilModule::IsSyncConnect());
}

void DoMenuChangeMode(const std::string& caption) {
  using namespace SnapquilModule;
  const bool toSync = gMode == 1 && caption == kMode_SnapquilSync();
  const bool toApp = gMode == 0 && caption == kMode_SnapquilApp();
  if (!toSync && !toApp) return;
  if (gExSyncWin) {
    SyncWin& w = SyncWin::Get();
    if (toSync && gRegServerName.empty()) {
      w.ServicePanel->SetValue(0);
      w.ShowServicePanel(false);
    } else if (toApp && gRegClientName.empty()) {
      w.ServicePanel->SetValue(2);
      w.ShowServicePanel(false);
    } else {
      w.ServicePanel->SetValue(1);
      w.ShowServicePanel(true);
    }
  }
  StopCheckTimer();
  ChangeMode();
  ArmCheckTimer();
  SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuRegistDevice(const std::string& caption) {
  using namespace SnapquilModule;
  const bool remove = caption == kReleaseRegist();
  if (!remove && caption != kAddRegist()) return;
  if (!remove) {
    SyncWin& w = SyncWin::Get();
    w.ShowServicePanel(true);
    w.ServicePanel->SetValue(0);
    if (gRegistKey) RegistKeyStop(true);
  }
  Unregist(remove);
  ArmCheckTimer();
}

void DoMenuChangeDevice(const std::string& name, int64_t row) {
  SnapquilModule::ChangeDevice(name, row);
  SnapquilModule::SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuSound() {
  SnapquilModule::gPlaySound = !SnapquilModule::gPlaySound;
  SnapquilModule::SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuClipCheck() {
  SnapquilModule::gClipCheck = !SnapquilModule::gClipCheck;
  SnapquilModule::SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuAutoSend() {
  SnapquilModule::gAutoSend = !SnapquilModule::gAutoSend;
  SnapquilModule::SnapquilInfoWrite();
  UpdateStatusItemMenuItem();
}

void DoMenuPreference() {
  platform::DebugLog("PreferWin: the preferences window is not there yet");
  UpdateStatusItemMenuItem();
}

}  // namespace StatusItemModule
