#include "core/clip_paste.h"

#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "platform/clipboard.h"
#include "platform/text.h"
#include "plugins/keys_mbs.h"
#include "plugins/picture_plugins.h"
#include "sync/picture_types.h"

namespace SnapquilModule {

ClipPasteThread::ClipPasteThread(std::string text) : mStr(std::move(text)), mType(0) {
  SetName("ClipPasteThread");
}

ClipPasteThread::ClipPasteThread(platform::PicturePtr picture, std::string bytes)
    : mStr(std::move(bytes)), mPic(std::move(picture)), mType(1) {
  SetName("ClipPasteThread");
  mFileType = CheckFileType(mStr);
}

void ClipPasteThread::Run() {
  mRun = true;
  if (mType == 0) {
    DoClipCopy(mStr);
  } else if (mType == 1) {
    DoClipCopy(mPic);
  }
  DoPressPasteKey();
}

void ClipPasteThread::DoClipCopy(const std::string& text) {
  if (text.empty()) return;
  platform::Clipboard board;
  std::string s = platform::ReplaceLineEndings(text, platform::EndOfLineText());
  board.SetText(s);
  ClipboardModule::gPrevText = s;
  board.Close();
  MarkSelfClipping();
}

void ClipPasteThread::DoClipCopy(const platform::PicturePtr& picture) {
  if (!picture) return;
  platform::Clipboard board;
  platform::PicturePtr chosen = picture;
  if (mFileType == "PNGf") {
    chosen = plugins::CloneMBS(plugins::PNGStringToPNGPictureMBS(mStr, 0, false)->Pict);
  } else if (mFileType == "TIFF") {
    chosen = plugins::CloneMBS(plugins::TIFFStringToTiffPictureMBS(mStr)->Pict);
  }
  board.SetPicture(chosen);
  ClipboardModule::gPrevPicture = chosen;
  board.Close();
  MarkSelfClipping();
}

void ClipPasteThread::DoPressPasteKey() {
  plugins::PresskeyMBS press;
  press.Command = true;
  press.Charcode = 118;
  press.Keycode = plugins::KeyCodesMBS::AsciiToKeyCode(118);
  press.VirtualCode = -1;
  press.Press();
}

ClipPasteTimer::ClipPasteTimer() {
  SetName("ClipPasteTimer");
  SetMode(ModeOff);
  SetPeriod(250);
}

void ClipPasteTimer::Action() {
  if (gCpt.empty()) {
    SetMode(ModeOff);
    return;
  }
  const std::shared_ptr<ClipPasteThread>& head = gCpt.front();
  if (!head->mRun) {
    head->Start();
    return;
  }
  if (head->State() == platform::Thread::kNotRunning) gCpt.erase(gCpt.begin());
}

}  // namespace SnapquilModule
