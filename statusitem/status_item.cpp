#include "statusitem/status_item.h"

#include "core/core_state.h"
#include "link/activation.h"
#include "link/link_status.h"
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

}  // namespace StatusItemModule
