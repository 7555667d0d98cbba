#pragma once
// The link's indicators: the status line, the connection lamp and the link switch.
#include <cstdint>
#include <string>

namespace SnapquilModule {

void SetStatus(const std::string& text);
void SetErrData(int32_t code);
// The status name of a socket error code ("LostConnection" for 102, "Error...=N" for unknown).
std::string ErrorName(int32_t code);
void DoLedOnOff(bool on);
void SetWiFiSwitch(bool on);

}  // namespace SnapquilModule
