#pragma once
// Releasing the current paired device (keeping or removing its row) and switching to another.
#include <string>

namespace SnapquilModule {

void Unregist(bool ask);
void UnregistServer(bool remove);
void UnregistClient(bool remove);
void UnregistSnapquilServer(bool remove);
void UnregistSnapquilClient(bool remove);
void ChangeDevice(const std::string& name);

}  // namespace SnapquilModule
