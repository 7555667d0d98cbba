// The preview's picture view: placed over the text view, paged by the wheel, opened in a window
// of its own by a double click.
#include "clip/data_class.h"
#include "imaging/processing_module.h"
#include "platform/controls.h"
#include "ui/commands/command_line.h"
#include "ui/main/sync_win.h"

void SyncWin::PreviewCV_Open() {
  PreviewCV->SetLeft(0);
  PreviewCV->SetTop(PreviewEF->Top());
  PreviewCV->SetHeight(PreviewEF->Height());
  PreviewCV->SetVisible(false);
}

bool SyncWin::PreviewCV_MouseWheel(int, int, int deltaX, int) {
  ShowPreviewPage(deltaX);
  return false;
}

void SyncWin::PreviewCV_DoubleClick(int, int) {
  // The whole clip of the row, also when a later page of a group is shown; in the line of clip
  // commands, where its picture is decoded aside while it waits.
  if (auto clip = ShowingClip())
    clip_commands::Run(clip_commands::Runs::InThread, "PreviewCV_DoubleClick",
                       [clip] { ProcessingModule::DoShowPreview(clip); });
}
