// The preview's title and text editing and its "Back" link.
#include <algorithm>
#include <string>
#include <variant>

#include "clip/data_class.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "platform/controls.h"
#include "platform/listbox.h"
#include "platform/thread.h"
#include "sync/group_message.h"
#include "ui/main/sync_win.h"

namespace {

constexpr platform::Color kTitleBack = 0xE9E9E9;
constexpr platform::Color kTextBack = 0xC6E5FF;
constexpr platform::Color kEditingBack = 0xFFF9D6;

}  // namespace

void SyncWin::TitleOK_Action() {
  using namespace SnapquilModule;
  if (!mTextEditMode) {
    TitleOK->SetCaption(kSave());
    mTextEditMode = true;
    // The field starts with the clip's title (empty for an untitled clip), so that "Save" right
    // away changes nothing.
    auto clip = mShownClip ? mShownClip : ShowingClip();
    EditTitleEF->SetText(clip ? clip->mTitle : "");
    EditTitleEF->SetReadOnly(false);
    EditTitleEF->SetBackColor(kEditingBack);
    if (mShowDataType == 0 && mShowDataCount == 1) {
      PreviewEF->SetReadOnly(false);
      PreviewEF->SetBackColor(kEditingBack);
    }
    return;
  }

  TitleOK->SetCaption(kEdit());
  mTextEditMode = false;
  EditTitleEF->SetReadOnly(true);
  EditTitleEF->SetBackColor(kTitleBack);
  PreviewEF->SetReadOnly(true);
  PreviewEF->SetBackColor(kTextBack);

  // The clip the pane shows, wherever the store holds it now: a copy taken from the text being
  // edited (cut or copied to the clipboard) may have replaced it in the history and taken its
  // row, and its "Showing" mark, with it.
  std::shared_ptr<DataClass> clip = mShownClip ? mShownClip : ShowingClip();
  if (!clip) return;

  bool changed = false;
  if (mShowDataType == 0 && mShowDataCount == 1) {
    // Only a text value takes the edited text; a picture never becomes a text here.
    if (auto* text = std::get_if<std::string>(&clip->Value()); text && *text != PreviewEF->Text()) {
      clip->mData = PreviewEF->Text();
      changed = true;
    }
  }
  const std::string title = EditTitleEF->Text();
  if (title.empty()) changed = changed || !clip->mTitle.empty();
  else if (title != kUntitled()) changed = changed || title != clip->mTitle;

  std::shared_ptr<DataClass> stored = changed ? CreateSnapquilData(clip, title) : clip;
  if (!stored) return;
  mShownClip = stored;
  // Rebuilding a group gives way to other threads: the clip's place is looked up afterwards.
  int32_t row = FindClipRow(clip);
  if (row >= 0) {
    gData[static_cast<std::size_t>(row)] = stored;
  } else if (changed) {
    // The clip left the history while it was being edited: the saved clip goes back in at the
    // top, as any clip comes in (older equal single clips make way). A text emptied by cutting
    // all of it has no equal to compare with and is put at the top as it is.
    DataAddMem(stored);
    row = FindClipRow(stored);
    if (row < 0) {
      DataAddData(stored);
      row = FindClipRow(stored);
    }
  }
  if (changed) SnapquilDataChanged();
  if (row >= 0 && ListD->Cell(row, 0) != "Showing") MarkShowingRow(row);
  ListD->Refresh();
}

void SyncWin::TitleOK_MouseEnter() {
  if (TitleOK->Enabled()) TitleOK->SetMouseCursor(platform::MouseCursor::FingerPointer);
}

void SyncWin::PreviewST_Action() {
  using namespace SnapquilModule;
  // Whatever was typed stays unwritten.
  mTextEditMode = false;
  mShownClip.reset();
  TitleOK->SetCaption(kEdit());
  EditTitleEF->SetReadOnly(true);
  EditTitleEF->SetBackColor(kTitleBack);
  PreviewEF->SetReadOnly(true);
  PreviewEF->SetBackColor(kTextBack);

  for (int row = 0; row < ListD->ListCount(); ++row) {
    if (ListD->Cell(row, 0) == "Showing") ListD->SetCell(row, 0, "");
    platform::Yield();
  }
  PlaySound(data_cell_held_m());
  PreviewPanel->SetValue(0);
  ListD->SetFocus();
}

bool SyncWin::PreviewEF_MouseWheel(int, int, int deltaX, int) {
  ShowPreviewPage(deltaX);
  return false;
}
