// The context menus of the preview's text view and picture view. Each acts on the clip shown when
// the menu opened: it holds that clip and finds its row again by identity once the menu is closed
// (threads may add or remove rows meanwhile); a clip gone by then means nothing happens.
#include <algorithm>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/text_constants.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "ui/main/sync_win.h"

namespace {

using platform::MenuItem;
using platform::MenuItemPtr;

// The tags of the preview menus' own items; the submenus' leaves carry their builders' tags.
constexpr const char* kTagUndo = "preview.undo";
constexpr const char* kTagSave = "preview.save";

enum class View { Text, Picture };

int32_t RowOf(const std::shared_ptr<DataClass>& clip) {
  const auto& data = SnapquilModule::gData;
  auto at = std::find(data.begin(), data.end(), clip);
  return at == data.end() ? -1 : static_cast<int32_t>(at - data.begin());
}

// Shows the clip of the marked row again at its first page, as it is now.
void ShowAgain(SyncWin& w) {
  if (auto clip = w.ShowingClip()) w.ShowPreview(clip, 0);
}

bool PreviewContextMenu(SyncWin& w, View view) {
  using namespace SnapquilModule;
  if (!platform::IsContextualClick()) return false;

  std::shared_ptr<DataClass> clip = w.ShowingClip();
  const bool group = clip && w.GetCountItems(*clip) > 1;
  MenuItemPtr root = MenuItem::New();
  if (!group) {
    if (clip && gUndoDataClass && gUndoDataClass->mUndoID == clip->mUndoID) {
      root->Append(MenuItem::New(gUndoMessage, kTagUndo));
      root->Append(MenuItem::Separator());
    }
    root->Append(MenuItem::New(SyncWin::kSaveData(), kTagSave));
  }
  if (root->Count() == 0) return false;
  MenuItemPtr chosen = root->PopUp();
  if (!chosen) return false;

  const int32_t row = clip ? RowOf(clip) : -1;
  if (row < 0) return true;
  if (chosen->Tag == kTagSave) {
    w.DoDataSave(row);
  } else if (chosen->Tag == kTagUndo) {
    if (DoUndo()) ShowAgain(w);
  }
  (void)view;
  return true;
}

}  // namespace

bool SyncWin::PreviewEF_MouseDown(int, int) { return PreviewContextMenu(*this, View::Text); }

bool SyncWin::PreviewCV_MouseDown(int, int) { return PreviewContextMenu(*this, View::Picture); }
