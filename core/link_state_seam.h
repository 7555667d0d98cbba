#pragma once
// Stand-in for the application core's state that the device link reads and writes, until the core
// state and settings code exists: the SnapquilModule values with their start values, the two
// sockets, the link-check timer, and the few window, sound and status-item calls the link makes.
// The core, window and status-item code will take these over; keep the names.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "platform/tcp_socket.h"
#include "platform/timer.h"

namespace SnapquilModule {

// The state the link uses is the core state (core/core_state.h).

// The link check's timer: a one-shot 500 ms timer whose Action runs the link check
// (link/link_check.h); mFired counts how often it fired.
class CheckTimer : public platform::Timer {
 public:
  CheckTimer();
  int mFired = 0;

 protected:
  void Action() override;
};

// Arms gCheckTimer one-shot (creating it on first use) / stops it.
void ArmCheckTimer();
void StopCheckTimer();

// The sync socket's disconnect as deactivation uses it: disconnect, lamp off, sound, icon.
void SyncDisconnect();

// Plays an interface sound by name while sound is on.
void PlaySound(const std::string& name);

// Creates the link objects that start-up makes: tables, sockets, timers; also watches the DNS-SD
// daemon (a missing daemon is logged and shown; its return arms the link check).
void InitLinkState();

}  // namespace SnapquilModule

namespace StatusItemModule {
void SetStatusItemIcon(int32_t state = 0);
void UpdateStatusItemMenuItem();
}  // namespace StatusItemModule

// What the link touches of the main window, until the window exists. Fields mirror the window's
// controls; the calls record what would be drawn.
namespace SyncWinSeam {
extern std::string StatusST;        // the status line, "status" in a new window
extern bool WaitPWVisible;          // the busy wheel
extern bool mLedOnOff;              // lamp state last drawn
extern bool WiFiSwitchOn;           // switch picture last drawn
extern std::string ServerNameST;    // paired device's name
extern int StatusEraseArmed;        // times the 800 ms erase timer was armed
extern int MakePassCodeArmed;       // times the pass-code animation was started
extern int ServicePanelBackpicSet;  // times the panel backdrop was set for the mode
// Resets the fields to those of a newly opened window and sets gExSyncWin.
void Open();
void Close();
}  // namespace SyncWinSeam

// Calls of seams made so far ("PlaySound disconnect_m", "SetStatusItemIcon", ...), for tests.
namespace LinkSeam {
extern std::vector<std::string> gCalls;
}
