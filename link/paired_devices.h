#pragma once
// Releasing the current paired device (keeping or removing its row) and switching to another.
#include <cstdint>
#include <string>

namespace SnapquilModule {

void Unregist(bool ask);
void UnregistServer(bool remove);
void UnregistClient(bool remove);
void UnregistSnapquilServer(bool remove);
void UnregistSnapquilClient(bool remove);
// Makes the registered device of that name current; with a row (its place in the registered
// devices, as a menu item keeps it) that row, when it still holds that name.
void ChangeDevice(const std::string& name, int64_t row = -1);

}  // namespace SnapquilModule
