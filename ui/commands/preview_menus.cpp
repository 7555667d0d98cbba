// The context menus of the preview's text view and picture view. Each acts on the clip shown when
// the menu opened: it holds that clip and finds its row again by identity once the menu is closed
// (threads may add or remove rows meanwhile); a clip gone by then means nothing happens.
#include <memory>
#include <optional>
#include <string>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/text_constants.h"
#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "ui/commands/command_line.h"
#include "ui/commands/command_registry.h"
#include "ui/main/sync_win.h"

namespace {

using platform::MenuItem;
using platform::MenuItemPtr;

enum class View { Text, Picture };

// Shows the clip of the marked row again at its first page, as it is now.
void ShowAgain() {
  if (SyncWin* w = SyncWin::Existing())
    if (auto clip = w->ShowingClip()) w->ShowPreview(clip, 0);
}

void RunPreviewCommand(SyncWin& w, View view, const std::shared_ptr<DataClass>& clip, const MenuItemPtr& chosen);

bool PreviewContextMenu(SyncWin& w, View view) {
  using namespace SnapquilModule;
  if (!platform::IsContextualClick()) return false;

  std::shared_ptr<DataClass> clip = w.ShowingClip();
  const bool group = clip && w.GetCountItems(*clip) > 1;
  MenuItemPtr root = MenuRoot("");
  if (!group) {
    if (clip && gUndoDataClass && gUndoDataClass->mUndoID == clip->mUndoID) {
      MenuItemPtr undo = CommandItem(ClipCommand::Undo);
      undo->Text = gUndoMessage;
      root->Append(undo);
      root->Append(MenuItem::Separator());
    }
    root->Append(view == View::Text ? w.MakeStrConvMenu() : w.MakeTransformMenu());
    root->Append(CommandItem(ClipCommand::Save));
    if (platform::AsyncShiftKeyDown()) root->Append(CommandItem(ClipCommand::SaveRawData));
  }
  if (root->Count() == 0) return false;
  MenuItemPtr chosen = root->PopUp();
  if (!chosen) return false;
  // In the line of clip commands: a picture command waits there while its picture is decoded,
  // turned or encoded aside.
  const std::optional<ClipCommand> command = CommandOf(*chosen);
  const bool picture = view == View::Picture && clip && !clip->HoldsText() && command &&
                       (*command == ClipCommand::Save || CommandEntryOf(*command).group == CommandGroup::Transform);
  clip_commands::Run(picture ? clip_commands::Runs::InThread : clip_commands::Runs::OnMain, "PreviewContextMenu",
                     [clip, chosen, view] {
                       if (SyncWin* w = SyncWin::Existing()) RunPreviewCommand(*w, view, clip, chosen);
                     });
  return true;
}

void RunPreviewCommand(SyncWin& w, View view, const std::shared_ptr<DataClass>& clip, const MenuItemPtr& chosen) {
  using namespace SnapquilModule;
  const int32_t row = clip ? SyncWin::FindClipRow(clip) : -1;
  if (row < 0) return;
  const std::optional<ClipCommand> command = CommandOf(*chosen);
  if (!command) {
    // The entries of the shared translation menu.
    if (view == View::Text) w.DoDataTranslate(row, chosen, 1);
    return;
  }
  const CommandGroup kind = CommandEntryOf(*command).group;
  if (*command == ClipCommand::Save) {
    w.DoDataSave(row);
  } else if (*command == ClipCommand::SaveRawData) {
    w.DoDataSaveRawData(row);
  } else if (view == View::Text && kind == CommandGroup::Text) {
    w.DoDataStringConvert(row, CommandCaption(*command));
    ShowAgain();
  } else if (view == View::Picture && kind == CommandGroup::Transform) {
    // The transform may wait: the window is the one open once it is done.
    w.DoDataTransform(row, CommandCaption(*command));
    ShowAgain();
  } else if (*command == ClipCommand::Undo) {
    if (DoUndo()) ShowAgain();
  }
}

}  // namespace

bool SyncWin::PreviewEF_MouseDown(int, int) { return PreviewContextMenu(*this, View::Text); }

bool SyncWin::PreviewCV_MouseDown(int, int) { return PreviewContextMenu(*this, View::Picture); }
