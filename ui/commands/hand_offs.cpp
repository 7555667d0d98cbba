// Commands that hand a clip on: to a picture transform, the translation window, the microblog
// compose window, or another program by a pasting key press.
#include <string>
#include <variant>

#include "clip/data_class.h"
#include "core/clip_store.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "imaging/processing_module.h"
#include "platform/application.h"
#include "platform/clipboard.h"
#include "platform/log.h"
#include "plugins/keys_mbs.h"
#include "ui/commands/command_registry.h"
#include "ui/main/sync_win.h"
#include "web/google_translate.h"
#include "web/tweet_win.h"

using C = ClipCommand;

namespace {

ProcessingModule::DataClassPtr RunTransform(ClipCommand command, const ProcessingModule::DataClassPtr& clip,
                                            const std::string& caption) {
  using namespace ProcessingModule;
  switch (command) {
    case C::Rotate090:
    case C::Rotate180:
    case C::Rotate270:
    case C::Grayscale:
    case C::FlipHorizontal:
    case C::FlipVertical:
      return PicTransDirection(clip, caption);
    case C::SizeScale:
      return PicTransToSizeScale(clip);
    case C::Trimming:
    case C::RotationFree:
      return PicTransToTrimming(clip);
    case C::Mosaic:
      return PicTransToMosaic(clip);
    case C::EraseBlueTint:
      return PicTransToEraseBlueTint(clip);
    default:
      return PicTransTone(clip, caption);
  }
}

// A paste key press runs pending events once; a second one must not start meanwhile.
bool gPastingToProgram = false;

}  // namespace

void SyncWin::DoDataTransform(int32_t row, const std::string& caption) {
  using namespace SnapquilModule;
  const auto clip = ClipAt(row);
  if (!clip) return;
  const auto command = CommandForCaption(caption, CommandGroup::Transform);
  if (!command) return;
  // The transform decodes, passes over the pixels and encodes aside while a command thread waits,
  // and a dialog lets other code run: the window may go meanwhile.
  const auto result = RunTransform(*command, clip, caption);
  if (!result) return;
  // The old clip's place now, found by identity. A clip that left the store meanwhile makes no
  // result lost: it comes in at the top, as any clip does (older equal ones make way).
  const int32_t at = FindClipRow(clip);
  const int32_t number = DataClass::SetUndoLeaving(clip);
  result->mUndoID = number;
  if (at >= 0) {
    gData[static_cast<size_t>(at)] = result;
    SnapquilDataChanged();
  } else {
    DataAddMem(result);
    if (FindClipRow(result) < 0) DataAddData(result);
  }
  if (SyncWin* w = Existing(); w && w->ListD) w->ListD->Refresh(true);
}

void SyncWin::DoDataTranslate(int32_t row, const platform::MenuItemPtr& item, int32_t kind) {
  const auto clip = ClipAt(row);
  if (!clip) return;
  const auto* text = std::get_if<std::string>(&clip->Value());
  if (!text || text->empty()) return;
  const std::string kept = *text;
  if (!GoogleTranslateModule::DoTransLang(item)) return;
  const int32_t at = FindClipRow(clip);
  if (at < 0) return;
  auto& window = GoogleTransWin::Get();
  window.DoTranslate(kept, at, kind);
  window.Show();
  window.SetLeft(Left() + 240);
  window.SetTop(Top() + 240);
}

void SyncWin::DoDataToTwitter(int32_t row) {
  const auto clip = ClipAt(row);
  if (!clip) return;
  const auto& value = clip->Value();
  if (const auto* text = std::get_if<std::string>(&value)) {
    const std::string kept = *text;
    TweetWin::Get().SetTweetData(kept, nullptr, "", "");
  } else {
    // Decoded aside while a command thread waits.
    const auto picture = clip->GetPicture();
    const std::string title = clip->mTitle, bytes = clip->mStrPic.str(), type = clip->mFileType;
    TweetWin::Get().SetTweetData(title, picture, bytes, type);
  }
}

void SyncWin::DoDataToEvernote(int32_t row) {
  using namespace SnapquilModule;
  const auto clip = ClipAt(row);
  if (!clip || gPastingToProgram) return;
  // The key comes from the settings: only a printable character is pressed.
  const int32_t code = gEvernotePasteKeyCharcode;
  if (code < 0x20 || code > 0x7E) {
    platform::DebugLog("DoDataToEvernote: the paste key setting is no printable character");
    return;
  }
  gPastingToProgram = true;
  struct Done {
    ~Done() { gPastingToProgram = false; }
  } done;

  // The value first (a picture decodes aside while a command thread waits); the self-paste mark
  // then goes right before the write, so no change made meanwhile by another program is taken for
  // ours.
  const DataValue value = clip->Value();
  gSelfClipping = true;
  {
    platform::Clipboard clipboard;
    if (const auto* text = std::get_if<std::string>(&value)) {
      clipboard.SetText(*text);
    } else if (const auto* picture = std::get_if<platform::PicturePtr>(&value)) {
      clipboard.SetPicture(*picture, clip->mStrPic.View());
    }
    clipboard.Close();
  }
  MarkSelfClipping();
  platform::DoEvents();

  plugins::PresskeyMBS key;
  key.Charcode = code;
  key.Keycode = plugins::KeyCodesMBS::AsciiToKeyCode(code);
  key.Command = gEvernotePasteKeyCommand;
  key.Control = gEvernotePasteKeyControl;
  key.Option = gEvernotePasteKeyOption;
  key.Shift = gEvernotePasteKeyShift;
  key.Press();
}
