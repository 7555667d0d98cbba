#include "link/link_objects.h"

#include <memory>

#include "core/resources.h"
#include "core/text_constants.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_check.h"
#include "link/link_status.h"
#include "link/sync_channel.h"
#include "link/test_control.h"
#include "ui/main/list_edit_cc.h"
#include "ui/main/sync_win.h"
#include "platform/log.h"
#include "plugins/dnssd.h"
#include "statusitem/status_item.h"

namespace SnapquilModule {

namespace {

// The DNS-SD daemon as it was last reported (neither before the first report), and whether the
// user has heard that it is missing.
bool gDNSServiceUp = false;
bool gDNSServiceAway = false;
bool gDNSServiceTold = false;
std::unique_ptr<platform::Timer> gDNSServiceNotice;
constexpr int kDNSServiceGraceMs = 2000;

void TellMissingDNSService() {
  if (!gDNSServiceAway || gDNSServiceTold || !gActivated) return;
  gDNSServiceTold = true;
  TellUser(kDNSServiceMissing(), kDNSServiceMissingHelp());
}

}  // namespace

void NoticeMissingDNSService() {
  if (!gDNSServiceAway || gDNSServiceTold) return;
  if (!gDNSServiceNotice) {
    gDNSServiceNotice = std::make_unique<platform::Timer>(TellMissingDNSService);
    gDNSServiceNotice->SetName("DNSServiceNotice");
    gDNSServiceNotice->SetPeriod(kDNSServiceGraceMs);
  }
  if (gDNSServiceNotice->Mode() == platform::Timer::ModeOff) gDNSServiceNotice->SetMode(platform::Timer::ModeSingle);
}

CheckTimer::CheckTimer() {
  SetName("CheckTimer");
  SetPeriod(500);
}

void CheckTimer::Action() { CheckTimerAction(); }

void ArmCheckTimer() {
  if (!gCheckTimer) gCheckTimer = std::make_shared<CheckTimer>();
  gCheckTimer->SetMode(platform::Timer::ModeSingle);
}

void StopCheckTimer() {
  if (gCheckTimer) gCheckTimer->SetMode(platform::Timer::ModeOff);
}

void SyncDisconnect() {
  platform::CatchAndLog("SyncDisconnect", [] {
    if (gTCPSync && gTCPSync->IsConnected()) gTCPSync->Disconnect();
    if (SyncWin* w = LinkWindow()) {
      w->ActiveCV->SetBackdrop(ledoffMy1());
      w->ActiveCV->Refresh(true);
      w->mLedOnOff = false;
      if (w->lec) {
        w->lec->SetSendIcon(false);
        w->lec->SetSendIconS(false);
      }
    }
    PlaySound(disconnect_m());
    StatusItemModule::SetStatusItemIcon();
  });
}

void InitLinkState() {
  gListR = std::make_shared<BonjourListClass>();
  gListS = std::make_shared<BonjourListClass>();
  gListC = std::make_shared<BonjourListClass>();
  if (!gCheckTimer) gCheckTimer = std::make_shared<CheckTimer>();
  ArmCheckTimer();
  if (!gActivationTimer) gActivationTimer = std::make_shared<ActivationTimer>();
  CreateLinkSockets();
  plugins::SetDNSServiceStateHandler([](bool available) {
    // Requests wait for the daemon and restart by themselves; the check looks again once it is back.
    const bool wasUp = gDNSServiceUp;
    gDNSServiceUp = available;
    gDNSServiceAway = !available;
    if (available) {
      ArmCheckTimer();
      return;
    }
    SetStatus("DNS-SD not running");
    // The daemon went: nobody finds the pairing service now, so its pass code goes until the
    // service is back and listened for again (a pairing under way goes on).
    if (wasUp && gRegistKeyListen && gTCPKey && !gTCPKey->IsConnected()) RegistKeyStop(false);
    NoticeMissingDNSService();
  });
  StartTestControl();
}

}  // namespace SnapquilModule
