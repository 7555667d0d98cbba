#include "core/clip_paste.h"

#include <unordered_set>

#include "clip/data_class.h"
#include "clip/picture_cache.h"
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

ClipPasteThread::ClipPasteThread(std::shared_ptr<const std::string> bytes, int64_t pixels)
    : mBytes(std::move(bytes)), mPixels(pixels), mType(1) {
  SetName("ClipPasteThread");
  if (mBytes) mFileType = CheckFileType(*mBytes);
}

void ClipPasteThread::Run() {
  if (mType == 0) {
    DoClipCopy(mStr);
  } else if (mType == 1) {
    DoClipCopy(DecodePicture());
  }
  DoPressPasteKey();
}

platform::PicturePtr ClipPasteThread::DecodePicture() {
  if (!mBytes || mBytes->empty()) return nullptr;
  // The job before it often pasted the same bytes (a message naming one picture several times):
  // its picture is taken again while the clipboard still holds it.
  static std::weak_ptr<const std::string> lastBytes;
  static std::weak_ptr<platform::Picture> lastPicture;
  if (lastBytes.lock() == mBytes)
    if (platform::PicturePtr same = lastPicture.lock()) return same;
  // The clip made of the same message gives it, held by the clip while the clipboard has it.
  if (const auto clip = mClip.lock(); clip && clip->mStrPic == *mBytes) return clip->GetPicture();
  if (platform::PicturePtr held = clip_pictures::HeldPicture(*mBytes)) return held;
  auto out = std::make_shared<platform::PicturePtr>();
  clip_pictures::RunDecodeAside([out, bytes = mBytes, type = mFileType] {
    if (type == "PNGf") {
      *out = plugins::PNGStringToPNGPictureMBS(*bytes, 0, false)->Pict;
    } else if (type == "TIFF") {
      *out = plugins::TIFFStringToTiffPictureMBS(*bytes)->Pict;
    }
    if (!*out) *out = StringToPictureRAV(*bytes, "", "");
  });
  if (*out) {
    lastBytes = mBytes;
    lastPicture = *out;
  }
  return *out;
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
  // A picture of the job's bytes goes with them, for the program that pastes to take as they are.
  board.SetPicture(picture, mBytes ? std::string_view(*mBytes) : std::string_view());
  ClipboardModule::gPrevPicture = picture;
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

bool QueuePasteJob(std::shared_ptr<ClipPasteThread> job) {
  if (!job) return false;
  if (gCpt.size() >= kMaxPasteJobs) return false;
  std::size_t bytes = 0;
  int64_t pixels = job->mPixels;
  std::unordered_set<const std::string*> seen;
  auto count = [&](const std::shared_ptr<const std::string>& b) {
    if (b && seen.insert(b.get()).second) bytes += b->size();
  };
  count(job->mBytes);
  bytes += job->mStr.size();
  for (const auto& queued : gCpt) {
    if (!queued) continue;
    pixels += queued->mPixels;
    count(queued->mBytes);
    bytes += queued->mStr.size();
  }
  if (bytes > kMaxPasteBytes || pixels > kMaxPastePixels) return false;
  gCpt.push_back(std::move(job));
  return true;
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
  const std::shared_ptr<ClipPasteThread> head = gCpt.front();
  if (!head->mRun) {
    // Marked when started, so a tick before the job's first run does not start it again.
    head->mRun = true;
    head->Start();
    return;
  }
  if (head->State() == platform::Thread::kNotRunning) gCpt.erase(gCpt.begin());
}

}  // namespace SnapquilModule
