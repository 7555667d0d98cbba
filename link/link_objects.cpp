#include "link/link_objects.h"

#include "core/resources.h"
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
    if (available) {
      ArmCheckTimer();
    } else {
      SetStatus("DNS-SD not running");
    }
  });
  StartTestControl();
}

}  // namespace SnapquilModule
