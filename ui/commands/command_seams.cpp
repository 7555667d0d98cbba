// Stand-ins for the clip commands, until the clip menu has them.
#include <string>

#include "platform/log.h"
#include "platform/menu.h"
#include "ui/main/sync_win.h"

namespace {
// Writes only a log line and returns normally, so a caller goes on as after a finished command.
void NotYet(const std::string& routine) { platform::DebugLog(routine + ": not available yet"); }
}  // namespace

void SyncWin::DoListContext(const platform::MenuItemPtr&) { NotYet("DoListContext"); }
void SyncWin::DoListCutCopy(const std::string& command) {
  // Logs the command's text and the selected row, which tell a cut from a copy.
  NotYet("DoListCutCopy " + command + " " + std::to_string(mSelListIndex));
}
void SyncWin::DoListPaste() { NotYet("DoListPaste"); }
// The row is only printed, so any value is accepted, negative ones included.
void SyncWin::DoDataSave(int32_t row) { NotYet("DoDataSave " + std::to_string(row)); }
void SyncWin::SaveImageData(const std::string&, const platform::PicturePtr&, const std::string&,
                            const std::string&) {
  NotYet("SaveImageData");
}
