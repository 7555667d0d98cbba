#include "core/clip_paste.h"

#include "clip/bplist.h"
#include "clip/data_class.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/clipboard.h"
#include "platform/text.h"
#include "plugins/keys_mbs.h"
#include "plugins/picture_plugins.h"
#include "sync/picture_types.h"
#include "sync/sync_frame.h"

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

namespace {

void QueuePicture(const std::string& bytes) {
  if (platform::PicturePtr picture = StringToPictureRAV(bytes, "", ""))
    gCpt.push_back(std::make_shared<ClipPasteThread>(plugins::CloneMBS(picture), bytes));
}

}  // namespace

void QueueReceivedMessage(const std::string& message) {
  std::shared_ptr<BplistClass> tree = GetSnapquilBplist(message);
  if (!tree) return;
  DataValue value;
  std::string bytes = tree->GetKeyValue("items", 1, "imageData");
  std::string text;
  if (bytes.empty()) text = tree->GetKeyValue("items", 1, "string");
  if (!text.empty()) {
    gCpt.push_back(std::make_shared<ClipPasteThread>(text));
    value = text;
  } else if (!bytes.empty()) {
    if (platform::PicturePtr picture = StringToPictureRAV(bytes, "", "")) {
      gCpt.push_back(std::make_shared<ClipPasteThread>(plugins::CloneMBS(picture), bytes));
      value = picture;
    }
  }
  const int32_t count = tree->CountItems("items");
  for (int32_t n = 2; n <= count; ++n) {
    std::string itemBytes = tree->GetKeyValue("items", n, "imageData");
    if (!itemBytes.empty()) {
      QueuePicture(itemBytes);
      continue;
    }
    std::string itemText = tree->GetKeyValue("items", n, "string");
    if (!itemText.empty())
      gCpt.push_back(std::make_shared<ClipPasteThread>(platform::EndOfLineText() + itemText));
  }
  if (!gCpt.empty() && gClipPasteTimer) gClipPasteTimer->SetMode(platform::Timer::ModeMultiple);

  // The message itself becomes one clip (a group keeps all its items in its message).
  auto job = std::make_shared<DataAddThread>(std::move(value), bytes, message, tree->GetKeyValue("title"),
                                             tree->GetKeyValue("creationDate"), "");
  job->Start();
}

}  // namespace SnapquilModule
