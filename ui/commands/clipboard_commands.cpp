// Cut, Copy and Paste through the desktop clipboard, and the links of a text opened in the
// desktop's browser or mail program.
#include <string>
#include <variant>
#include <vector>

#include "clip/data_class.h"
#include "core/clip_store.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "core/web_search.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/localized.h"
#include "platform/message_dialog.h"
#include "platform/thread.h"
#include "ui/commands/links.h"
#include "ui/main/sync_win.h"

void SyncWin::DoListCutCopy(const std::string& command) {
  using namespace SnapquilModule;
  const int32_t row = mSelListIndex;
  const auto clip = ClipAt(row);
  if (!clip) return;  // the list shrank since the press: nothing to copy

  platform::Clipboard clipboard;
  const auto& value = clip->Value();
  if (const auto* text = std::get_if<std::string>(&value)) {
    const std::string utf8 = ToUTF8(*text);
    clipboard.SetText(utf8);
    ClipboardModule::gPrevText = utf8;
  } else if (const auto picture = clip->GetPicture()) {
    clipboard.SetPicture(picture);
    ClipboardModule::gPrevPicture = picture;
  }
  mClipMyData = std::make_shared<DataClass>(clip);
  clipboard.AddRawData(command, "MyCp");
  clipboard.Close();
  MarkSelfClipping();

  if (command == kCut()) {
    PlaySound(delete_m());
    if (ListD && row < ListD->ListCount()) ListD->RemoveRow(row);
    gData.erase(gData.begin() + row);
    ClipRowRemoved(row);
    SnapquilDataChanged();
  }
}

void SyncWin::DoListPaste() {
  using namespace SnapquilModule;
  std::shared_ptr<DataClass> clip;
  {
    platform::Clipboard clipboard;
    if (mClipMyData && clipboard.RawDataAvailable("MyCp")) {
      // The whole clip kept by Cut or Copy (title, type, raw message, group), as a fresh copy each
      // time, so a later change of one pasted row leaves the others and the next paste alone.
      clip = std::make_shared<DataClass>(mClipMyData);
    } else if (clipboard.TextAvailable()) {
      clip = std::make_shared<DataClass>(DataValue(ToUTF8(clipboard.Text())), "", "", "", "", "");
    } else if (const auto picture = clipboard.Picture()) {
      clip = std::make_shared<DataClass>(DataValue(picture), "", "", "", "", "");
    }
  }
  if (clip) StartDataAdd(clip, false);
}

void SyncWin::DoShowURL(const std::string& text) {
  std::vector<std::string> urls;
  for (const auto& link : FindLinks(text)) {
    urls.push_back(link);
    platform::Yield();
  }
  if (urls.empty()) return;
  if (urls.size() > kLinksWithoutAsking) {
    platform::MessageDialog d;
    d.Icon = platform::MessageDialog::GraphicCaution;
    d.Message = platform::SystemGetLocalizedString("SyncWin.kOpenManyLinks", "Open %1 links?");
    const auto at = d.Message.find("%1");
    if (at != std::string::npos) d.Message.replace(at, 2, std::to_string(urls.size()));
    d.ActionButton.Caption = platform::SystemGetLocalizedString("SyncWin.kOpenLinks", "Open");
    d.CancelButton.Visible = true;
    d.CancelButton.Caption = SnapquilModule::kCancel();
    if (d.ShowModal() != platform::MessageDialog::ActionChosen) return;
  }
  for (const auto& url : urls) platform::ShowURL(url);
}
