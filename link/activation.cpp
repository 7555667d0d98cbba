/*
 * Switches the link on and off. Turning on browses for the paired peer, or for registration when
 * there is none; turning off stops the timer, connections, registrations, browsers and lookups.
 * StartActivation does this later through a one-shot timer, DoActivatedClick does it at once, and
 * ChangeMode turns off, swaps the mode and schedules the restart.
 */
#include "link/activation.h"

#include "link/link_objects.h"
#include "ui/main/sync_win.h"
#include "link/bonjour.h"
#include "link/link_status.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "statusitem/status_item.h"

namespace SnapquilModule {


ActivationTimer::ActivationTimer() {
  SetName("ActivationTimer");
  SetMode(ModeOff);
  SetPeriod(1500);
}

void ActivationTimer::Action() { DoActivated(gForceActivate); }

bool hasTargetServer() { return !gServerName.empty() && !gServerService.empty(); }
bool hasTargetClient() { return !gClientName.empty() && !gClientService.empty(); }

// Half a pair (a name without its service, or the reverse) counts as unpaired, as does a pair
// stored for the other mode.
bool IsPairedForMode() { return (gMode == 0 && hasTargetServer()) || (gMode == 1 && hasTargetClient()); }

void DoActivated(bool on) {
  platform::CatchAndLog("DoActivated", [&] {
    if (on) {
      NoticeMissingDNSService();
      if (IsPairedForMode()) {
        if (gMode == 0 && !gRegistComp) RegistCompOpen();
        StartBrowse(kTypeComp, kKindComp);
        StartBrowse(kTypeSync, kKindSync);
      } else {
        StartBrowse(kTypeRegist, kKindRegist);
      }
      if (SyncWin* w = LinkWindow()) {
        if (gMode == 0 && hasTargetServer()) w->ShowServerName(gServerName);
        else if (gMode == 1 && hasTargetClient()) w->ShowServerName(gClientName);
        else w->ShowServerName("");
      }
      ArmCheckTimer();
      return;
    }
    StopCheckTimer();
    if (gTCPKey && gTCPKey->IsConnected()) gTCPKey->Disconnect();
    if (gTCPSync && gTCPSync->IsConnected()) SyncDisconnect();
    RegistCompClose();
    RegistSyncStop(true);
    RegistKeyStop(true);
    while (!gBrowser.empty()) {
      // The entry leaves the list before it is closed, so gBrowser no longer holds it while Close
      // runs.
      auto b = gBrowser.back();
      gBrowser.pop_back();
      if (b) b->Close();
    }
    while (!gLookup.empty()) {
      auto l = gLookup.back();
      gLookup.pop_back();
      if (l) l->Close();
    }
    for (auto* list : {&gListR, &gListS, &gListC})
      if (*list) (*list)->DeleteAllRows();
    DoLedOnOff(false);
  });
}

void StartActivation(bool on) {
  // Read only when the timer fires, so a later call before then replaces this choice.
  gForceActivate = on;
  if (!gActivationTimer) gActivationTimer = std::make_shared<ActivationTimer>();
  gActivationTimer->SetMode(platform::Timer::ModeSingle);
}

void DoActivatedClick(bool on) {
  platform::CatchAndLog("DoActivatedClick", [&] {
    // The user's choice wins over an activation still pending (the window's Open asks for one).
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
    DoActivated(on);
    gActivated = on;
    SetWiFiSwitch(on);
    StatusItemModule::UpdateStatusItemMenuItem();
  });
}

void ChangeMode() {
  // Runs while gMode still has its old value and leaves gActivated alone, so the restart below
  // reuses the user's last choice.
  DoActivated(false);
  gMode = gMode == 0 ? 1 : 0;
  StartActivation(gActivated);
  if (SyncWin* w = LinkWindow()) w->SetServicePanelBackpic();
}

bool IsSyncConnect() {
  if (gMode == 0) return gTCPSync && gTCPSync->IsConnected();
  if (gMode != 1 || !gRegistSyncListen || !gListC) return false;
  // The count is read again on each pass, since Yield can let other threads change the list.
  for (int32_t i = 0; i < gListC->ListCount(); ++i) {
    if (gListC->mName.at(i) == gClientService) return true;
    platform::Yield();
  }
  return false;
}

}  // namespace SnapquilModule
