/*
 * Keeps the discovered services as parallel lists, where one index means the same row in each, so
 * rows are added and removed in all of them together. RowToEvict only names a row to give up;
 * removing it is left to the caller.
 */
#include "link/service_table.h"

#include <map>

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

int32_t BonjourListClass::RowToEvict(const std::string& host, bool newIsPartner,
                                     const std::function<bool(const std::string&)>& isPartner) const {
  std::map<std::string, int32_t> perHost;
  int32_t oldestOther = -1;
  for (int32_t i = 0; i < ListCount(); ++i) {
    if (isPartner(mName[i])) continue;
    if (oldestOther < 0) oldestOther = i;
    ++perHost[mHost[i]];
  }
  if (newIsPartner) return oldestOther;
  const std::string* busiest = nullptr;
  // Starting at 1 means a host needs at least two rows to lose one.
  int32_t most = 1;
  for (const auto& [h, n] : perHost) {
    if (n > most) {
      most = n;
      busiest = &h;
    }
  }
  // With three rows from A and one from B, a newcomer from C displaces A's first row that is not a
  // partner's, while another row from A gets -1.
  if (!busiest || *busiest == host) return -1;
  for (int32_t i = 0; i < ListCount(); ++i)
    if (mHost[i] == *busiest && !isPartner(mName[i])) return i;
  return -1;
}

}  // namespace SnapquilModule
