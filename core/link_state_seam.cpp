/*
 * Creates the link's shared lists, timers and sockets, and handles a disconnect. The window and
 * status item are represented by plain variables and a list of recorded calls. InitLinkState comes
 * first; after it, the DNS-SD handler arms the check timer again whenever the service returns.
 */
#include "core/link_state_seam.h"

#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_check.h"
#include "link/sync_channel.h"
#include "link/link_status.h"
#include "platform/log.h"
#include "plugins/dnssd.h"

namespace SnapquilModule {

CheckTimer::CheckTimer() {
  SetName("CheckTimer");
  SetPeriod(500);
}

void CheckTimer::Action() {
  // Counted before the check runs, so a check that throws is counted too.
  ++mFired;
  CheckTimerAction();
}

// Single mode ends after one firing, so each further check needs another call here. The timer
// object is made once and reused.
void ArmCheckTimer() {
  if (!gCheckTimer) gCheckTimer = std::make_shared<CheckTimer>();
  gCheckTimer->SetMode(platform::Timer::ModeSingle);
}

void StopCheckTimer() {
  if (gCheckTimer) gCheckTimer->SetMode(platform::Timer::ModeOff);
}

// The steps share one guarded block: a throw from Disconnect skips the light, sound and icon.
// Without a connection those three still run, the light only while the window is open.
void SyncDisconnect() {
  platform::CatchAndLog("SyncDisconnect", [] {
    if (gTCPSync && gTCPSync->IsConnected()) gTCPSync->Disconnect();
    if (gExSyncWin) SyncWinSeam::mLedOnOff = false;
    PlaySound("disconnect_m");
    StatusItemModule::SetStatusItemIcon();
  });
}

// With sound on, "disconnect_m" is recorded as "PlaySound disconnect_m"; with sound off nothing
// is.
void PlaySound(const std::string& name) {
  if (gPlaySound) LinkSeam::gCalls.push_back("PlaySound " + name);
}

// A repeated call replaces the three lists with empty ones but keeps both timers.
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
}

}  // namespace SnapquilModule

namespace StatusItemModule {
void SetStatusItemIcon(int32_t) { LinkSeam::gCalls.push_back("SetStatusItemIcon"); }
void UpdateStatusItemMenuItem() { LinkSeam::gCalls.push_back("UpdateStatusItemMenuItem"); }
}  // namespace StatusItemModule

namespace SyncWinSeam {
std::string StatusST = "status";
bool WaitPWVisible = false;
bool mLedOnOff = false;
bool WiFiSwitchOn = false;
std::string ServerNameST;
int StatusEraseArmed = 0;
int MakePassCodeArmed = 0;
int ServicePanelBackpicSet = 0;

// State is reset before the window counts as open; Close leaves the values as they are.
void Open() {
  StatusST = "status";
  WaitPWVisible = false;
  mLedOnOff = false;
  WiFiSwitchOn = false;
  ServerNameST.clear();
  StatusEraseArmed = MakePassCodeArmed = ServicePanelBackpicSet = 0;
  SnapquilModule::gExSyncWin = true;
}

void Close() { SnapquilModule::gExSyncWin = false; }
}  // namespace SyncWinSeam

namespace LinkSeam {
std::vector<std::string> gCalls;
}
