#pragma once
// The link's indicators: the status line, the connection lamp and the link switch, drawn on the
// main window's pairing panel while it is open; and what the link has to tell the user.
#include <cstdint>
#include <string>

#include "platform/picture.h"

class SyncWin;

namespace SnapquilModule {

// The main window while it is open (gExSyncWin), else nullptr; never opens it.
SyncWin* LinkWindow();

void SetStatus(const std::string& text);
void SetErrData(int32_t code);
// The status name of a socket error code ("LostConnection" for 102, "Error...=N" for unknown).
std::string ErrorName(int32_t code);
void DoLedOnOff(bool on);
void SetWiFiSwitch(bool on);
// The switch picture: the sliding image at (1, 1) for on or (-18, 1) for off, under its frame;
// nullptr (logged) when it cannot be made.
platform::PicturePtr GetWifiSwitchPic(bool on);

// Tells the user why the link does not work, in a caution box that waits for nobody: the link goes
// on while it is open.
void TellUser(const std::string& message, const std::string& explanation);

}  // namespace SnapquilModule
