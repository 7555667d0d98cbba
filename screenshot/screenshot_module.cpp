/*
 * Starts timed shots and keeps the timer, cursor picture, clock and shutter sound that shots use.
 * DoStartScreenShot creates the timer through Init on first use, writes the deadline and mode into
 * it, then sets it running. The deadline is a reading of Now(), so it has meaning only against the
 * same clock.
 */
#include "screenshot/screenshot_module.h"

#include <chrono>

#include "core/resources.h"
#include "platform/exceptions.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "screenshot/shot_timer.h"

namespace ScreenShotModule {

std::unique_ptr<ShotTimer> gShotTimer;
std::int32_t gCountWinLeft = 0;
std::int32_t gCountWinTop = 0;
std::vector<platform::PicturePtr> gCursor;
std::shared_ptr<plugins::CGSConnectionMBS> gCGSConnect;

namespace {
// A static inside the function is built at the first call, so the slot is usable however early
// SetClock runs. While it is empty, Now() reads the steady clock.
std::function<double()>& Clock() {
  static std::function<double()> clock;
  return clock;
}
std::function<void()>& ShutterRecorder() {
  static std::function<void()> recorder;
  return recorder;
}
}  // namespace

double Now() {
  if (Clock()) return Clock()();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SetClock(std::function<double()> clock) { Clock() = std::move(clock); }

void PlayShutter() {
  if (ShutterRecorder()) {
    ShutterRecorder()();
    return;
  }
  if (platform::SoundPtr s = SnapquilModule::MyShatterSound()) s->Play();
}

void SetShutterRecorder(std::function<void()> recorder) { ShutterRecorder() = std::move(recorder); }

void DoStartScreenShot(std::int32_t shotMode, std::int32_t delaySeconds) {
  if (!gShotTimer) Init();
  // Deadline and mode are stored before SetMode starts the timer. With Now() at 100.0 and a delay
  // of 5 the deadline is 105.0; a second call overwrites it, since both use the one timer.
  gShotTimer->mShotTime = Now() + delaySeconds;
  gShotTimer->mData->mShotMode = shotMode;
  gShotTimer->SetMode(platform::Timer::ModeSingle);
}

void Init() {
  gShotTimer = std::make_unique<ShotTimer>();
  platform::PicturePtr strip = SnapquilModule::cursor00();
  // Without the strip there is no cursor picture, and the compositions draw no cursor.
  if (!strip) {
    platform::DebugLog("ScreenShotModule.Init: no cursor00 picture; shots show no cursor");
    return;
  }
  // The strip holds the colours in its left half and the mask in its right: a 64 by 32 strip gives
  // a 32 by 32 cursor whose mask is read from x = 32.
  const int w = static_cast<int>(strip->Width() / 2.0);
  const int h = strip->Height();
  if (w < 1 || h < 1) return;
  auto cursor = platform::Picture::New(w, h, 24);
  cursor->Graphics()->DrawPicture(strip, 0, 0, w, h, 0, 0, w, h);
  cursor->Mask(true)->Graphics()->DrawPicture(strip, 0, 0, w, h, w, 0, w, h);
  gCursor.push_back(cursor);
}

platform::PicturePtr MaskMask(const platform::PicturePtr& picture) {
  if (!picture) throw platform::NilObjectException();
  auto out = platform::Picture::New(picture->Width(), picture->Height(), 24);
  auto g = out->Graphics();
  g->ForeColor = 0x000000;
  g->FillRect(0, 0, out->Width(), out->Height());
  out->Mask(true)->Graphics()->DrawPicture(picture->Mask(true), 0, 0);
  return out;
}

bool IsDesktopLevel(std::int32_t level) {
  return level == plugins::kDesktopIconLevel || level == plugins::kDesktopLevel;
}

std::string kBackColor(const std::string& language) {
  return platform::SystemGetLocalizedString("ScreenShotModule.kBackColor", "Back", language);
}
std::string kDesktopPic(const std::string& language) {
  return platform::SystemGetLocalizedString("ScreenShotModule.kDesktopPic", "Desktop Pic", language);
}
std::string kDesktopIcon(const std::string& language) {
  return platform::SystemGetLocalizedString("ScreenShotModule.kDesktopIcon", "Icon", language);
}
std::string kShowCursor(const std::string& language) {
  return platform::SystemGetLocalizedString("ScreenShotModule.kShowCursor", "Cursor", language);
}

}  // namespace ScreenShotModule
