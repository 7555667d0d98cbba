#pragma once
// The status item, as far as the rest of the program needs it before the tray icon and its menu
// exist: its connection state, set from the link state exactly as the icon update sets it. The
// picture and the menu are not made yet; the two calls keep their names so the link code calls
// them where the tray icon will need them.
#include <cstdint>
#include <string>

namespace StatusItemModule {

// 0 link not activated, 1 activated and not connected, 2 activated and the sync link up.
// 0 until the first SetStatusItemIcon; written only by it.
extern int32_t gConnectStatus;

// Sets gConnectStatus from gActivated and IsSyncConnect (the icon, once there is one, follows it).
// The argument is not used.
void SetStatusItemIcon(int32_t state = 1);

// Rebuilds the status menu from the current state: nothing to build until the menu exists.
void UpdateStatusItemMenuItem();

// The menu's first item: closes the main window while it is open; otherwise opens it (through its
// accessor), brings it to the front and sets its lamp from the link state.
void DoMenuShowSnapquilVaxilWindow();
// The menu's link and option commands (the pairing panel's option menu calls them too).
// The other mode's caption changes the mode (the window's panel set for it first); any other
// caption does nothing.
void DoMenuChangeMode(const std::string& caption);
// "Add Device" (opens the window on its device page and lets the current device go) or "Remove
// Device" (removes it, after a question); then the link check looks again.
void DoMenuRegistDevice(const std::string& caption);
// Switches to the registered device of that name (at that row of the registered devices, when
// one is given), saves and rebuilds the menu.
void DoMenuChangeDevice(const std::string& name, int64_t row = -1);
// Flip "Sound", "Clip (always)" or "Auto send", save and rebuild the menu.
void DoMenuSound();
void DoMenuClipCheck();
void DoMenuAutoSend();
// The preferences window: not there yet (logged); the menu is rebuilt.
void DoMenuPreference();

}  // namespace StatusItemModule
