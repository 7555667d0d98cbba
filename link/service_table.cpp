#include "link/service_table.h"

#include "platform/exceptions.h"

namespace SnapquilModule {

void BonjourListClass::DeleteAllRows() {
  mName.clear();
  mIP.clear();
  mHost.clear();
  mFound.clear();
}

int32_t BonjourListClass::ListCount() const { return static_cast<int32_t>(mName.size()); }

void BonjourListClass::RemoveRow(int32_t i) {
  if (i < 0 || i >= ListCount()) throw platform::OutOfBoundsException();
  mName.erase(mName.begin() + i);
  mIP.erase(mIP.begin() + i);
  mHost.erase(mHost.begin() + i);
  mFound.erase(mFound.begin() + i);
}

void BonjourListClass::AddRow(const std::string& name) {
  mName.push_back(name);
  mIP.emplace_back();
  mHost.emplace_back();
  mFound.emplace_back();
}

int32_t BonjourListClass::LastIndex() const { return ListCount() - 1; }

}  // namespace SnapquilModule
