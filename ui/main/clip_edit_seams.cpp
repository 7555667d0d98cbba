// Stand-ins for edit mode, grouping and deletion, until the list has its edit mode.
#include <string>

#include "clip/data_class.h"
#include "platform/log.h"
#include "ui/main/sync_win.h"

namespace {
void NotYet(const std::string& routine) { platform::DebugLog(routine + ": not available yet"); }
}  // namespace

void SyncWin::DoEditModeSelItemEdit() { NotYet("DoEditModeSelItemEdit"); }
void SyncWin::DoEditModeSelItemCancel() { NotYet("DoEditModeSelItemCancel"); }
void SyncWin::DoDataGroup() { NotYet("DoDataGroup"); }
void SyncWin::DoDataUngroup() { NotYet("DoDataUngroup"); }
void SyncWin::DoSeparateData(const std::shared_ptr<DataClass>&) { NotYet("DoSeparateData"); }
void SyncWin::DoDataDelete() { NotYet("DoDataDelete"); }
int32_t SyncWin::GetCountItems(const DataClass& clip) const { return clip.mItemCount > 1 ? clip.mItemCount : 1; }
