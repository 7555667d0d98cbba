// Stand-ins for the preview pane, until it shows clips: the page turns and the row is marked.
#include <string>

#include "platform/log.h"
#include "ui/main/sync_win.h"

namespace {
void NotYet(const std::string& routine) { platform::DebugLog(routine + ": not available yet"); }
}  // namespace

void SyncWin::ShowPreview(const std::shared_ptr<DataClass>&, int32_t page) {
  NotYet("ShowPreview " + std::to_string(page));
  // Page 1 of the panel is set here and page 0 in PreviewST_Action; with no panel, the call only
  // logs.
  if (PreviewPanel) PreviewPanel->SetValue(1);
}
void SyncWin::PreviewST_Action() {
  // The scan goes on past the first match, so several marked rows are all cleared, while other
  // text in column 0 stays. With no list, the panel still goes back to 0.
  if (ListD)
    for (int row = 0; row < ListD->ListCount(); ++row)
      if (ListD->Cell(row, 0) == "Showing") ListD->SetCell(row, 0, "");
  if (PreviewPanel) PreviewPanel->SetValue(0);
}
void SyncWin::ptc_LeftArrowDown() { NotYet("ptc_LeftArrowDown"); }
void SyncWin::ptc_RightArrowDown() { NotYet("ptc_RightArrowDown"); }
void SyncWin::ptc_DoFunction() { NotYet("ptc_DoFunction"); }
void SyncWin::pfc_Open() {}
void SyncWin::pfc_MouseDownAction(int32_t index) { NotYet("pfc_MouseDownAction " + std::to_string(index)); }
