#pragma once
// Starting at login: the program is a login item while the desktop's autostart entry of ours
// starts this executable.
#include <cstdint>
#include <string>

namespace LoginItemModule {

std::string kAddLoginItem(const std::string& language = "");
std::string kDelLoginItem(const std::string& language = "");

// 0: true while the program is a login item. 1: adds it; true when this call added it. 2: removes
// it; true when this call removed it. Other modes: false. Every mode first rewrites our entry
// when an earlier version wrote it, once. Only our own entry is ever changed: other entries that
// start this executable (the user's own) stay, and do not count as the login item.
bool CheckLoginItem(int32_t mode);

}  // namespace LoginItemModule
