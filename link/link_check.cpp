#include "link/link_check.h"

#include "core/core_state.h"
#include "link/link_objects.h"
#include "core/settings_file.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_status.h"
#include "link/pairing_channel.h"
#include "link/partner_pin.h"
#include "link/sync_channel.h"
#include "platform/log.h"
#include "statusitem/status_item.h"
#include "ui/main/sync_win.h"

namespace SnapquilModule {

namespace {

// The address text of the first row named `name`, or empty; rows may go while the pass gives way.
std::string RowAddress(const std::shared_ptr<BonjourListClass>& list, const std::string& name, bool* found) {
  *found = false;
  if (!list || name.empty()) return {};
  for (int32_t i = 0; i < list->ListCount(); ++i) {
    if (list->mName.at(i) == name) {
      *found = true;
      return list->mIP.at(i);
    }
    platform::Yield();
  }
  return {};
}

// The main window, opened when it is closed (from the check thread it is made on the main context
// while the pass waits); nullptr when it did not open.
SyncWin* OpenLinkWindow() {
  if (!gExSyncWin) SyncWin::Get();
  return LinkWindow();
}

// The paired device's name on page 1 of an open window.
void ShowPairedPage(const std::string& name) {
  SyncWin* w = LinkWindow();
  if (!w) return;
  w->ShowServerName(name);
  if (w->ServicePanel->Value() != 1) w->ServicePanel->SetValue(1);
}

// Arms the lamp's timer of an open window when a Sync-mode pass ends, however it ends.
struct LampAfterPass {
  ~LampAfterPass() {
    if (SyncWin* w = LinkWindow()) w->CheckLedTimer->SetMode(platform::Timer::ModeSingle);
  }
};

}  // namespace

BonjourCheckThread::BonjourCheckThread() { SetName("BonjourCheckThread"); }

void BonjourCheckThread::Run() {
  if (gMode == 0) CheckBonjourClient();
  else if (gMode == 1) CheckBonjourServer();
}

void CheckTimerAction() {
  platform::CatchAndLog("CheckTimer", [] {
    if (!gCheck) gCheck = std::make_shared<BonjourCheckThread>();
    if (gCheck->State() == platform::Thread::kNotRunning) gCheck->Start();
    else ArmCheckTimer();
  });
}

void CheckBonjourClient() {
  platform::CatchAndLog("Check Bonjour", [] {
    // A link switched off registers and connects nothing.
    if (!gActivated) return;
    for (int round = 0; round < 4; ++round) {
      // The link may have been switched off while the pass gave way: it then registers nothing.
      if (!gActivated) return;
      if (!hasTargetServer()) {
        if (gListR && gListR->ListCount() > 0) {
          if (SyncWin* w = OpenLinkWindow()) w->CheckBonjourClientRegist();
        } else if (SyncWin* w = LinkWindow(); w && w->iPhonePM->ListCount() > 0) {
          w->CheckBonjourClientRegist();
        }
        return;
      }
      LampAfterPass lamp;
      if (!gRegistComp && gActivated) RegistCompOpen();
      ShowPairedPage(gServerName);
      // Only the paired host's sync service is connected to; two hosts announcing it get nothing.
      PartnerChoice partner = ChoosePartnerIn(kKindSync, gServerService);
      bool found = partner.outcome == PartnerChoice::kChosen;
      gSyncIP = found ? partner.ips.front() : "";
      if (found) gSyncHost = partner.host;
      if (partner.outcome == PartnerChoice::kRefused) {
        // A connection stays only when it is to the pinned host; a new one waits for the next pass.
        bool connected = gTCPSync && gTCPSync->IsConnected();
        const std::string pinned = PinnedPartner(gServerService).host;
        if (connected && !pinned.empty() && SameHost(pinned, gSyncHost)) return;
        if (connected) SyncDisconnect();
        ReportPartnerRefused("Check Bonjour", partner);
        return;
      }
      if (!found) {
        bool switched = false;
        for (std::size_t k = 0; k < gRegServerService.size() && !switched; ++k) {
          bool present = false;
          RowAddress(gListS, gRegServerService.at(k), &present);
          if (!present || k >= gRegServerName.size()) continue;
          gServerName = gRegServerName.at(k);
          gServerService = gRegServerService.at(k);
          if (SyncWin* w = LinkWindow()) w->ShowServerName(gServerName);
          // Presence moves to the new server's id, so the new server sees this side.
          RegistCompClose();
          StatusItemModule::UpdateStatusItemMenuItem();
          SnapquilInfoWrite();
          switched = true;
        }
        if (switched) continue;  // the pass again, for the new server
      }
      if (!gTCPSync || !gActivated) return;
      if (!gTCPSync->IsConnected()) {
        StatusItemModule::SetStatusItemIcon();
        if (found && gActivated && !gTCPSync->IsConnecting()) SyncConnect();
      } else if (!found) {
        SyncDisconnect();
      }
      return;
    }
  });
}

void CheckBonjourServer() {
  platform::CatchAndLog("Check Bonjour", [] {
    if (!gActivated) return;
    if (!hasTargetClient()) {
      if (SyncWin* w = OpenLinkWindow()) w->CheckBonjourServerRegist();
      return;
    }
    if (!gRegistSync) RegistSyncOpen();
    ShowPairedPage(gClientName);
    bool present = false;
    RowAddress(gListC, gClientService, &present);
    bool seen = false;
    std::string ip = RowAddress(gListS, gClientService, &seen);
    gSyncIP = seen ? ip : "";
    if (gRegistSync && !seen) {
      ArmCheckTimer();
    } else if (seen && !gRegistSyncListen && gTCPSync && !gTCPSync->IsConnected()) {
      RegistSyncStart(gSyncIP);
    }
    DoLedOnOff(present && gRegistSyncListen);
  });
}

}  // namespace SnapquilModule
