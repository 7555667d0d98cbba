#pragma once
// The status item: the program's icon in the desktop's tray, made once at start and kept for the
// run. Its picture tells the link state in three steps; it always carries the status menu, rebuilt
// whole from the current state after every change the menu shows, and a click opens that menu.
#include <cstdint>
#include <string>

#include "platform/menu.h"

namespace StatusItemModule {

// 0 link not activated, 1 activated and not connected, 2 activated and the sync link up.
// 0 until the first SetStatusItemIcon; written only by it.
extern int32_t gConnectStatus;

// The quit row's caption, made by Init with the program's version.
extern std::string gQuitSnapquil;

std::string kHideSnapquilVaxilWindow(const std::string& language = "");
std::string kShowSnapquilVaxilWindow(const std::string& language = "");
std::string kSynchroON(const std::string& language = "");
std::string kSynchroOFF(const std::string& language = "");
std::string kQuitSnapquil(const std::string& language = "");

// At start, after the core's Init: the quit caption, the item in the tray, its icon and first menu.
void Init();
void CreateStatusItemMenu();
// On the way out, before the toolkit goes.
void ReleaseStatusItem();

// Sets gConnectStatus from gActivated and IsSyncConnect, and the icon to match. The argument is
// not used.
void SetStatusItemIcon(int32_t state = 1);

// Rebuilds the status menu from the current state and attaches it to the item.
void UpdateStatusItemMenuItem();
// The menu as it would be built now, and the one attached (nullptr before Init).
platform::MenuItemPtr BuildStatusMenu();
platform::MenuItemPtr CurrentStatusMenu();
// Runs the command of a chosen row: by its tag; a device row by its tag and caption (the name).
void DoMenuAction(const std::string& tag, const std::string& caption);

void DoMenuSynchro();
// 71 adds the program to the login items, 72 removes it; then the menu is rebuilt.
void DoMenuLoginItem(int32_t tag);
// Ends the links and withdraws the services, writes the clip file and "info.txt", quits.
void DoMenuQuit();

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
// The preferences window, modally; then the menu is rebuilt.
void DoMenuPreference();

}  // namespace StatusItemModule
