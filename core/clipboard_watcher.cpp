#include "core/clipboard_watcher.h"

#include "clip/data_class.h"
#include "clip/picture_cache.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "sync/send_path.h"
#include "platform/clipboard.h"
#include "platform/picture_codecs.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "plugins/clipboard_mbs.h"

namespace ClipboardModule {
std::string gPrevText;
platform::PicturePtr gPrevPicture;
}  // namespace ClipboardModule

namespace SnapquilModule {

int32_t gSelfClippingHandle = 0;

std::string ToUTF8(const std::string& text) {
  if (platform::IsValidUTF8(text)) return text;
  platform::TextEncoding guess = platform::GuessJapaneseEncoding(text);
  if (guess == platform::TextEncoding::Unknown || guess == platform::TextEncoding::UTF8 ||
      guess == platform::TextEncoding::ASCII)
    return text;
  try {
    return platform::ConvertToUTF8(text, guess);
  } catch (const platform::RuntimeException&) {
    return text;  // no converter fits these bytes
  }
}

void MarkSelfClipping() {
  gSelfClipping = true;
  gSelfClippingHandle = plugins::ClipboardMBS().Handle();
}

namespace {

// Whether the change seen at `handle` is the program's own write. A flag set without a marker
// (by a writer that does not tie it to its write) counts for whatever change comes next.
bool IsSelfWrite(int32_t handle) {
  return gSelfClipping && (gSelfClippingHandle == 0 || gSelfClippingHandle == handle);
}

// The end of a pass clears the mark it has dealt with; a mark of a write made after the pass read
// the marker (while it gave way) stays for the pass that will see that write.
void ClearSelfClipping(int32_t handle) {
  if (gSelfClipping && gSelfClippingHandle != 0 && static_cast<int32_t>(gSelfClippingHandle - handle) > 0)
    return;
  gSelfClipping = false;
  gSelfClippingHandle = 0;
}

bool TakeText(const std::string& text) {
  if (gTCPSync && gTCPSync->IsConnected()) return true;
  switch (gClipTextType) {
    case 0:
      return true;
    case 2:
      return gRegEx && gRegEx->Search(text) != nullptr;
    default:
      return false;
  }
}

}  // namespace

ClipboardTimer::ClipboardTimer() {
  SetName("ClipboardTimer");
  SetMode(ModeOff);
  SetPeriod(700);
}

void ClipboardTimer::StartWatching() {
  mAnnounced = platform::ClipboardChangesAnnounced();
  if (!mAnnounced) {
    SetMode(ModeMultiple);
    return;
  }
  platform::SetClipboardChangeListener([this] { Notice(); });
  SetMode(ModeSingle);
}

void ClipboardTimer::Notice() { Again(0); }

void ClipboardTimer::Again(int milliseconds) {
  SetPeriod(milliseconds);
  SetMode(ModeSingle);
}

void ClipboardTimer::Action() {
  if (!gActivated || !gCbt) {
    // Announced: a change seen while the link is off waits for it as the repeating timer would.
    if (mAnnounced) Again(700);
    return;
  }
  if (gCbt->State() == platform::Thread::kNotRunning) {
    gCbt->Start();
  } else if (mAnnounced) {
    // The running pass may have read the marker before this change: one more pass after it.
    Again(20);
  }
}

ClipboardCheckThread::ClipboardCheckThread() { SetName("ClipboardCheckThread"); }

void ClipboardCheckThread::Run() {
  // A pass gives way while a picture decodes, and something else may have held the event loop: a
  // change made before the pass ended that it did not see is looked at by one more pass at once.
  do {
    ClipboardCheckPass();
  } while (gActivated && plugins::ClipboardMBS().Handle() != gPrevClipboardHandle);
}

platform::PicturePtr ReadClipboardPicture(const platform::Clipboard& board) {
  std::optional<std::string> bytes = board.PictureBytes();
  if (!bytes) return board.Picture();
  if (bytes->empty()) return nullptr;
  auto shared = std::make_shared<const std::string>(std::move(*bytes));
  return clip_pictures::DecodeAside([shared] { return platform::DecodePicture(*shared); });
}

void ClipboardCheckPass() {
  try {
    std::shared_ptr<DataAddThread> add;
    std::shared_ptr<SendDataThread> send;
    std::unique_ptr<platform::Clipboard> board;
    const int32_t handle = plugins::ClipboardMBS().Handle();
    if (handle != gPrevClipboardHandle) {
      gPrevClipboardHandle = handle;
      board = std::make_unique<platform::Clipboard>();
      std::shared_ptr<DataClass> clip;
      if (board->TextAvailable()) {
        std::string text = ToUTF8(board->Text());
        if (!text.empty()) {
          ClipboardModule::gPrevText = text;
          if (!IsSelfWrite(handle) && TakeText(text))
            clip = std::make_shared<DataClass>(DataValue(ClipboardModule::gPrevText), "", "", "", "", "");
        }
      } else if (board->PictureAvailable()) {
        platform::PicturePtr picture = ReadClipboardPicture(*board);
        ClipboardModule::gPrevPicture = picture;
        if (picture && !IsSelfWrite(handle))
          clip = std::make_shared<DataClass>(DataValue(ClipboardModule::gPrevPicture), "", "", "", "", "");
      } else {
        ClipboardModule::gPrevText.clear();
        ClipboardModule::gPrevPicture.reset();
      }
      if (clip) {
        add = std::make_shared<DataAddThread>(clip, false);
        if (gAutoSend) send = std::make_shared<SendDataThread>(clip);
      }
    }
    ClearSelfClipping(handle);
    if (board) board->Close();
    if (add) add->Start();
    if (send) send->Start();
  } catch (const std::exception&) {
    // A pass that fails is dropped; the next tick starts afresh.
  }
}

}  // namespace SnapquilModule
