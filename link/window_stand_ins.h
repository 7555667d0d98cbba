#pragma once
// The main window's link controls, until the window exists: what the link last drew on them, as
// fields, and the window methods the link calls, which draw nothing yet.
#include <string>

namespace SyncWinState {
extern std::string StatusST;        // the status line, "status" in a new window
extern bool WaitPWVisible;          // the busy wheel
extern bool mLedOnOff;              // lamp state last drawn
extern bool WiFiSwitchOn;           // switch picture last drawn
extern std::string ServerNameST;    // paired device's name
// Resets the fields to those of a newly opened window and sets gExSyncWin.
void Open();
void Close();

// The window's timers and backdrop: the status line's 800 ms erase, the pass-code digit animation,
// and the pairing panel's backdrop for the current mode.
void ArmStatusEraseTimer();
void ArmMakePassCodeTimer();
void SetServicePanelBackpic();
}  // namespace SyncWinState
