#pragma once
// What the link draws on the main window and the status item, until those exist: the window's
// link controls as fields, and the status item's two redraw calls recorded by name.
#include <cstdint>
#include <string>
#include <vector>

namespace StatusItemModule {
void SetStatusItemIcon(int32_t state = 0);
void UpdateStatusItemMenuItem();
// The calls made so far ("SetStatusItemIcon", "UpdateStatusItemMenuItem"), for tests.
extern std::vector<std::string> gCalls;
}  // namespace StatusItemModule

// The main window's link controls as last drawn.
namespace SyncWinState {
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
}  // namespace SyncWinState
