/*
 * Takes the pictures of one shot job and stores them in its fields. DoScreenShot makes sure the
 * work runs on a cooperative thread, and Capture lets one job through at a time, measures the
 * screens and branches on the mode. Window and menu shots share TakeWindows, which collects the
 * windows of one level and notes the Finder's desktop window for the desktop pictures. A
 * full-screen shot grabs the whole area at once and looks up the desktop window itself.
 */
#include "screenshot/shot_data.h"

#include <algorithm>
#include <exception>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/mouse_and_color.h"
#include "platform/thread.h"
#include "screenshot/screenshot_module.h"

namespace {
constexpr std::int32_t kWindowLevel = 0;
constexpr std::int32_t kMenuLevel = 101;
}  // namespace

MyCGSWinClass::MyCGSWinClass(const plugins::CGSWindowPtr& window, const std::string& name,
                             std::int32_t listOption, std::int32_t imageOption) {
  if (!window) throw platform::NilObjectException();
  mPic = plugins::CGWindowMBS::CreateWindowListImage(0, 0, 0, 0, listOption, window->Handle(), imageOption);
  mName = name;
  mHandle = window->Handle();
  // One reading supplies the frame and the alpha, so these values belong to the same moment; it
  // comes after the image has been made.
  const plugins::ServerWindow now = window->Now();
  mLeft = now.left;
  mTop = now.top;
  mWidth = now.width;
  mHeight = now.height;
  mAlpha = now.alpha;
  mLevel = window->Level();
}

// Copies the settings and the shot area but no results: the windows, pictures and mouse position
// are left out, so the new job starts without them. A setting added to the class must be added
// here too, or copies keep its default.
ShotDataClass::ShotDataClass(const std::shared_ptr<ShotDataClass>& source) {
  if (!source) throw platform::NilObjectException();
  mBackColor = source->mBackColor;
  mFileType = source->mFileType;
  mIopt = source->mIopt;
  mShotHeight = source->mShotHeight;
  mShotLeft = source->mShotLeft;
  mShotMode = source->mShotMode;
  mShotTop = source->mShotTop;
  mShotWidth = source->mShotWidth;
  mShowBackColor = source->mShowBackColor;
  mShowCursor = source->mShowCursor;
  mShowDesktopIcon = source->mShowDesktopIcon;
  mShowDesktopPic = source->mShowDesktopPic;
  mShowShadow = source->mShowShadow;
  mWopt = source->mWopt;
  mZoom = source->mZoom;
}

// The box around all screens, grown from the point 0,0, which it therefore always contains.
// Screens of 1440 by 900 at 0,0 and 1920 by 1080 at -1920,-180 give left -1920, top -180, width
// 3360 and height 1080. An empty list gives an area of zeros.
ShotArea ShotAreaOf(const std::vector<platform::ScreenBounds>& screens) {
  int left = 0, top = 0, right = 0, bottom = 0;
  for (const auto& s : screens) {
    left = std::min(left, s.left);
    top = std::min(top, s.top);
    right = std::max(right, s.left + s.width);
    bottom = std::max(bottom, s.top + s.height);
  }
  return {left, top, right - left, bottom - top};
}

namespace {
// One capture at a time: the window server keeps one listing and one pixel budget per capture.
bool gCapturing = false;
}  // namespace

void ShotDataClass::DoScreenShot() {
  if (platform::CurrentThreadIsFiber()) {
    Capture();
    return;
  }
  // On the main context the capture runs as a cooperative thread that gives way between its
  // windows and its bands of pixels, while this waits the way DoEvents does.
  std::shared_ptr<std::exception_ptr> failure = std::make_shared<std::exception_ptr>();
  // The thread uses this job through a plain pointer, which holds because the caller stays in the
  // loop below until the thread has ended.
  auto thread = std::make_shared<platform::FunctionThread>(
      [this, failure] {
        try {
          Capture();
        } catch (const std::exception&) {
          *failure = std::current_exception();
        }
      },
      "ShotDataClass.DoScreenShot");
  thread->Start();
  while (thread->IsRunning()) platform::DoEvents(1);
  // Rethrown here so that the caller gets the exception on its own context, as it would when
  // already on a fiber.
  if (*failure) std::rethrow_exception(*failure);
}

void ShotDataClass::Capture() {
  while (gCapturing) platform::DoEvents(5);  // a sleep inside a thread
  // Nothing gives way between the end of the wait and this line, so two waiting cooperative
  // threads cannot both pass.
  gCapturing = true;
  const std::shared_ptr<plugins::WindowServerMBS> server = plugins::SharedWindowServerMBS();
  // From here on the destructor ends the capture on every way out, exceptions included. The flag
  // is cleared after EndCapture, so the next job cannot begin while this one is still open on the
  // server.
  struct EndOfCapture {
    std::shared_ptr<plugins::WindowServerMBS> server;
    ~EndOfCapture() {
      server->EndCapture();
      gCapturing = false;
    }
  } end{server};
  server->BeginCapture();
  std::vector<platform::ScreenBounds> screens;
  for (int i = 0; i < platform::ScreenCount(); ++i) {
    platform::Screen s(i);
    screens.push_back({s.Left(), s.Top(), s.Width(), s.Height()});
    platform::Yield();
  }
  const ShotArea area = ShotAreaOf(screens);
  mShotLeft = area.left;
  mShotTop = area.top;
  mShotWidth = area.width;
  mShotHeight = area.height;
  switch (mShotMode) {
    case 0: DoScreenShotWindow(); break;
    case 2: DoScreenShotRect(); break;
    case 3: DoScreenShotMenu(); break;
    default: break;
  }
}

// Fills mCGSWin with the windows of the wanted level, process by process in the order the server
// lists them. The mouse position is read first, because the yields in the loop give it time to
// move.
void ShotDataClass::TakeWindows(bool menus) {
  mMousePosX = platform::MouseX();
  mMousePosY = platform::MouseY();
  mWopt = 8;
  mIopt = mShowShadow ? 0 : 1;
  plugins::ProcessMBS process;
  if (!ScreenShotModule::gCGSConnect) ScreenShotModule::gCGSConnect = std::make_shared<plugins::CGSConnectionMBS>();
  mCGSWin.clear();
  const std::int32_t wanted = menus ? kMenuLevel : kWindowLevel;
  if (process.GetFirstProcess()) {
    do {
      const std::string name = process.Name();
      auto list = ScreenShotModule::gCGSConnect->GetOnScreenWindowListForProcess(process.ProcessID());
      if (list) {
        for (int i = 0; i < list->Count(); ++i) {
          plugins::CGSWindowPtr w = list->Item(i);
          if (w) {
            if (w->Level() == wanted) {
              mCGSWin.push_back(std::make_shared<MyCGSWinClass>(w, name, mWopt, mIopt));
            } else if (name == "Finder" && ScreenShotModule::IsDesktopLevel(w->Level())) {
              // Only remembered here, not captured; if several Finder windows are at a desktop
              // level, the last one found stays.
              mDtw = w;
            }
          }
          platform::Yield();
        }
      }
      platform::Yield();
    } while (process.GetNextProcess());
  }
  ScreenShotModule::PlayShutter();
}

// Uses the same slots and options as GetDesktopPicture: option 4 goes to slot 0 and option 12 to
// slot 2, while slot 1 is untouched. Needs mDtw set, since the MyCGSWinClass constructor throws on
// null.
void ShotDataClass::DesktopPicturesOfDtw() {
  MyCGSWinClass below(mDtw, "", 4, mIopt);
  mDtPic[0] = below.mPic;
  MyCGSWinClass with(mDtw, "", 12, mIopt);
  mDtPic[2] = with.mPic;
  mDtpLeft = static_cast<std::int32_t>(with.mLeft);
  mDtpTop = static_cast<std::int32_t>(with.mTop);
}

void ShotDataClass::DoScreenShotWindow() {
  TakeWindows(false);
  if (!mCGSWin.empty() && mDtw) DesktopPicturesOfDtw();
}

void ShotDataClass::DoScreenShotMenu() {
  TakeWindows(true);
  if (mCGSWin.empty()) return;
  platform::Screen main(0);
  // The strip reaches down to the highest window top. With a main screen 900 high and tops at 22
  // and 180 it is 22 high; a top at or above 0 leaves no strip, and mMbPic is not taken.
  std::int32_t strip = main.Height();
  for (const auto& m : mCGSWin) {
    const auto top = static_cast<std::int32_t>(m->mTop);
    if (top < strip) strip = top;
  }
  if (strip > 0)
    mMbPic = plugins::CGWindowMBS::CreateWindowListImage(0, 0, main.Width(), strip, 0, 0, 1);
  if (mDtw) DesktopPicturesOfDtw();
}

void ShotDataClass::DoScreenShotRect() {
  mMousePosX = platform::MouseX();
  mMousePosY = platform::MouseY();
  mFullLeft = mShotLeft;
  mFullTop = mShotTop;
  mWopt = 16;
  mIopt = 1;
  mFullPic = plugins::CGWindowMBS::CreateWindowListImage(mShotLeft, mShotTop, mShotWidth, mShotHeight,
                                                         16, 0, 1);
  ScreenShotModule::PlayShutter();
  // The desktop pictures are as large as the screen: let waiting events run between the grabs.
  platform::DoEvents();
  GetDesktopPicture(true, false, true, mIopt);
}

// Stops at the first Finder window on a desktop level, and leaves everything unchanged if there is
// none.
void ShotDataClass::GetDesktopPicture(bool withoutIcons, bool iconLayer, bool withIcons,
                                      std::int32_t imageOption) {
  plugins::ProcessMBS process;
  if (!ScreenShotModule::gCGSConnect) ScreenShotModule::gCGSConnect = std::make_shared<plugins::CGSConnectionMBS>();
  if (!process.GetFirstProcess()) return;
  do {
    if (process.Name() == "Finder") {
      auto list = ScreenShotModule::gCGSConnect->GetOnScreenWindowListForProcess(process.ProcessID());
      for (int i = 0; list && i < list->Count(); ++i) {
        platform::Yield();
        plugins::CGSWindowPtr w = list->Item(i);
        if (!w || !ScreenShotModule::IsDesktopLevel(w->Level())) continue;
        std::unique_ptr<MyCGSWinClass> last;
        // Both arrays are indexed like mDtPic, so their order must match its slots. For true,
        // false, true, slots 0 and 2 are filled and the position comes from the picture in slot 2,
        // the last one taken.
        const bool wanted[3] = {withoutIcons, iconLayer, withIcons};
        const std::int32_t options[3] = {4, 8, 12};
        for (int k = 0; k < 3; ++k) {
          if (!wanted[k]) continue;
          last = std::make_unique<MyCGSWinClass>(w, "", options[k], imageOption);
          mDtPic[static_cast<size_t>(k)] = last->mPic;
        }
        if (last) {
          mDtpLeft = static_cast<std::int32_t>(last->mLeft);
          mDtpTop = static_cast<std::int32_t>(last->mTop);
        }
        return;
      }
    }
    platform::Yield();
  } while (process.GetNextProcess());
}
