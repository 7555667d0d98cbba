/*
 * Releases the current paired device or switches to another, for the server side (gMode 0) and the
 * client side (gMode 1). The registered devices are kept as two parallel lists, names and
 * services, where one index means one device. A release clears the current device and saves the
 * settings before it closes the connections; a switch takes the link down first, then changes the
 * current device, saves and brings the link up again.
 */
#include "link/paired_devices.h"

#include "core/core_state.h"
#include "link/link_objects.h"
#include "link/link_status.h"
#include "ui/main/sync_win.h"
#include "core/settings_file.h"
#include "core/text_constants.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "platform/thread.h"
#include "statusitem/status_item.h"

namespace SnapquilModule {
namespace {

// The name and service are references to the current device's globals. They serve as the search
// key in the loop, so they may be cleared only after it. Without remove the device keeps its row
// and can be chosen again later.
void Release(std::string& name, std::string& service, std::vector<std::string>& names,
             std::vector<std::string>& services, bool remove) {
  if (remove) {
    // Runs from the end so that an erase moves only rows already looked at: erasing row 2 of 4
    // moves row 3 to 2. Every row equal in both name and service goes, duplicates included.
    for (int64_t i = static_cast<int64_t>(names.size()) - 1; i >= 0; --i) {
      // The lists may have changed while we gave way.
      if (i < static_cast<int64_t>(names.size()) && i < static_cast<int64_t>(services.size()) &&
          names[i] == name && services[i] == service) {
        names.erase(names.begin() + i);
        services.erase(services.begin() + i);
      }
      platform::Yield();
    }
  }
  name.clear();
  service.clear();
  SnapquilInfoWrite();
}

}  // namespace

void Unregist(bool ask) {
  if (ask) {
    platform::Beep();
    std::string text = kIsReleaseRegist();
    const std::string name = gMode == 0 ? gServerName : gClientName;
    std::size_t at = text.find("<XXXXX>");
    // The marker is 7 characters long. A text without it is shown as it is.
    if (at != std::string::npos) text.replace(at, 7, name);
    platform::MessageDialog d;
    d.Icon = platform::MessageDialog::GraphicCaution;
    d.Message = text;
    d.CancelButton.Visible = true;
    if (d.ShowModal() != platform::MessageDialog::ActionChosen) return;
  }
  // The ask flag doubles as the remove flag: a release the user confirmed deletes the device's
  // row, one made without asking keeps it.
  if (gMode == 0) UnregistServer(ask);
  else if (gMode == 1) UnregistClient(ask);
  // A link switched off stays off: nothing is browsed or advertised for it.
  if (gActivated) DoActivated(true);
  StatusItemModule::UpdateStatusItemMenuItem();
}

void UnregistServer(bool remove) {
  platform::CatchAndLog("Unregist", [&] {
    if (!hasTargetServer()) return;
    UnregistSnapquilServer(remove);
    if (gTCPSync && gTCPSync->IsConnected()) SyncDisconnect();
    // Closed whether or not the sync socket was connected.
    RegistCompClose();
  });
}

void UnregistClient(bool remove) {
  platform::CatchAndLog("Unregist", [&] {
    if (!hasTargetClient()) return;
    UnregistSnapquilClient(remove);
    if (gTCPKey && gTCPKey->IsConnected()) RegistKeyStop(true);
    if (gTCPSync && gTCPSync->IsConnected()) RegistSyncStop(true);
  });
}

void UnregistSnapquilServer(bool remove) {
  Release(gServerName, gServerService, gRegServerName, gRegServerService, remove);
}

void UnregistSnapquilClient(bool remove) {
  Release(gClientName, gClientService, gRegClientName, gRegClientService, remove);
}

void ChangeDevice(const std::string& name, int64_t chosen) {
  const std::vector<std::string>& names = gMode == 0 ? gRegServerName : gRegClientName;
  const std::vector<std::string>& services = gMode == 0 ? gRegServerService : gRegClientService;
  int64_t row = -1;
  // Names need not be unique, so the row decides between equal ones: with two devices named "A" in
  // rows 0 and 1, chosen = 1 gives row 1, while -1 gives the first match, row 0. A row that no
  // longer holds the name falls back to the search.
  if (chosen >= 0 && chosen < static_cast<int64_t>(names.size()) && names[chosen] == name) {
    row = chosen;
  } else {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) {
        row = static_cast<int64_t>(i);
        break;
      }
      platform::Yield();
    }
  }
  if (row < 0 || row >= static_cast<int64_t>(services.size())) return;
  std::string& current = gMode == 0 ? gServerName : gClientName;
  std::string& currentService = gMode == 0 ? gServerService : gClientService;
  // The service is compared too, so another device with the same name still counts as a switch.
  if (!current.empty() && current == name && currentService == services.at(row)) return;
  if (gActivated) DoActivated(false);
  platform::DoEvents(-1);
  // Events handled just before may have shortened the lists. Both are references to the globals,
  // so this tests their present sizes.
  if (row >= static_cast<int64_t>(names.size()) || row >= static_cast<int64_t>(services.size())) return;
  current = names.at(row);
  currentService = services.at(row);
  if (SyncWin* w = LinkWindow()) w->ShowServerName(current);
  SnapquilInfoWrite();
  if (gActivated) DoActivated(true);
  // Armed even when the link is off; the check then returns at once.
  ArmCheckTimer();
}

}  // namespace SnapquilModule
