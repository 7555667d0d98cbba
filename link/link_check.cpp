#include "link/link_check.h"

#include "core/core_state.h"
#include "link/link_objects.h"
#include "link/window_stand_ins.h"
#include "core/settings_file.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_status.h"
#include "link/pairing_channel.h"
#include "link/partner_pin.h"
#include "link/sync_channel.h"
#include "platform/log.h"
#include "statusitem/status_item.h"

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
      if (!hasTargetServer()) {
        SyncWinPairing::CheckBonjourClientRegist();
        return;
      }
      if (!gRegistComp) RegistCompOpen();
      if (gExSyncWin) SyncWinState::ServerNameST = gServerName;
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
        ReportPartnerRefused("Check Bonjour", partner.reason);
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
          if (gExSyncWin) SyncWinState::ServerNameST = gServerName;
          // Presence moves to the new server's id, so the new server sees this side.
          RegistCompClose();
          StatusItemModule::UpdateStatusItemMenuItem();
          SnapquilInfoWrite();
          switched = true;
        }
        if (switched) continue;  // the pass again, for the new server
      }
      if (!gTCPSync) return;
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
      SyncWinPairing::CheckBonjourServerRegist();
      return;
    }
    if (!gRegistSync) RegistSyncOpen();
    if (gExSyncWin) SyncWinState::ServerNameST = gClientName;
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

namespace SyncWinPairing {
using namespace SnapquilModule;

void CheckBonjourClientRegist() {
  PairingPanel::gDeviceNames.clear();
  PairingPanel::gDeviceIPs.clear();
  if (!gListR) return;
  for (int32_t i = 0; i < gListR->ListCount(); ++i) {
    PairingPanel::gDeviceNames.push_back(gListR->mHost.at(i));
    PairingPanel::gDeviceIPs.push_back(gListR->mIP.at(i));
  }
}

void CheckBonjourServerRegist() {
  if (gRegistSync) RegistSyncStop(true);
  if (!gRegistKey) RegistKeyOpen();
  bool found = false;
  std::string ip;
  if (gListR) {
    for (int32_t i = 0; i < gListR->ListCount(); ++i) {
      if (gListR->mName.at(i) == gMyKeyService) {
        found = true;
        ip = gListR->mIP.at(i);
        break;
      }
      platform::Yield();
    }
  }
  if (!found) {
    ArmCheckTimer();
    return;
  }
  if (!gRegistKeyListen && gTCPKey && !gTCPKey->IsConnected()) RegistKeyStart(ip);
}

}  // namespace SyncWinPairing
