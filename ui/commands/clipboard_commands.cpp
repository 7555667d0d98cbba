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
  const auto clip = ClipAt(mSelListIndex);
  if (!clip) return;  // the list shrank since the press: nothing to copy

  // The value first: a picture decodes aside while the command waits, and the window may go
  // meanwhile. Everything after it runs without giving way.
  const DataValue value = clip->Value();
  SyncWin* w = Existing();
  platform::Clipboard clipboard;
  if (const auto* text = std::get_if<std::string>(&value)) {
    const std::string utf8 = ToUTF8(*text);
    clipboard.SetText(utf8);
    ClipboardModule::gPrevText = utf8;
  } else if (const auto* picture = std::get_if<platform::PicturePtr>(&value)) {
    // With the clip's own bytes: another program that asks for their type is served them as they
    // are, never an encode of the whole picture on the event loop.
    clipboard.SetPicture(*picture, clip->mStrPic.View());
    ClipboardModule::gPrevPicture = *picture;
  }
  if (w) w->mClipMyData = std::make_shared<DataClass>(clip);
  clipboard.AddRawData(command, "MyCp");
  clipboard.Close();
  MarkSelfClipping();

  if (command == kCut()) {
    PlaySound(delete_m());
    // The clip's row now, found by identity; a clip that left the store meanwhile is gone already.
    const int32_t row = FindClipRow(clip);
    if (row < 0) return;
    if (w && w->ListD && row < w->ListD->ListCount()) {
      w->RemoveClipRow(row);
    } else {
      gData.erase(gData.begin() + row);
      SnapquilDataChanged();
    }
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
    } else if (const auto picture = ReadClipboardPicture(clipboard)) {
      // Decoded, and encoded for the clip's bytes, aside while the command waits.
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
