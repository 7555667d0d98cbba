#include "statusitem/status_item.h"

#include "core/core_state.h"
#include "link/activation.h"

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

}  // namespace StatusItemModule
