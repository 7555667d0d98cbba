#pragma once
// The shot job (ShotDataClass): the options of a shot, the desktop's geometry, the shot mode and,
// after the capture, every captured layer. MyCGSWinClass is one captured window or menu.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/screen.h"
#include "platform/picture.h"
#include "plugins/window_server_mbs.h"

class MyCGSWinClass {
 public:
  // Takes the window's picture under the options, then its values. A nil window throws
  // NilObjectException before anything is set.
  MyCGSWinClass(const plugins::CGSWindowPtr& window, const std::string& name, std::int32_t listOption,
                std::int32_t imageOption);

  platform::PicturePtr mPic;
  double mLeft = 0;
  double mTop = 0;
  double mHeight = 0;
  double mWidth = 0;
  std::int32_t mHandle = 0;
  std::string mName;
  double mAlpha = 0;
  std::int32_t mLevel = 0;
};
using MyCGSWinPtr = std::shared_ptr<MyCGSWinClass>;

class ShotDataClass {
 public:
  ShotDataClass() = default;
  // A new job with the source's options, mode and geometry and empty capture results. A nil
  // source throws NilObjectException.
  explicit ShotDataClass(const std::shared_ptr<ShotDataClass>& source);

  // Computes the shot area and runs the capture of mShotMode. Events and other threads go on
  // while it runs (on the main context it waits for a thread of its own, as DoEvents does); one
  // capture runs at a time, a second one waits for the first.
  void DoScreenShot();
  void DoScreenShotMenu();
  void DoScreenShotWindow();
  void DoScreenShotRect();
  void GetDesktopPicture(bool withoutIcons, bool iconLayer, bool withIcons, std::int32_t imageOption);

  std::string mFileType = "PNGf";
  double mZoom = 1.0;
  std::vector<MyCGSWinPtr> mCGSWin;
  platform::Color mBackColor = 0xE6E6E6;
  std::int32_t mShotHeight = 0;
  std::int32_t mShotLeft = 0;
  std::int32_t mShotMode = 0;
  std::int32_t mShotTop = 0;
  std::int32_t mShotWidth = 0;
  bool mShowBackColor = false;
  bool mShowCursor = true;
  bool mShowDesktopIcon = false;
  bool mShowDesktopPic = false;
  bool mShowShadow = true;
  std::int32_t mWopt = 0;
  std::int32_t mIopt = 0;
  std::int32_t mMousePosX = 0;
  std::int32_t mMousePosY = 0;
  std::array<platform::PicturePtr, 3> mDtPic;
  std::int32_t mDtpLeft = 0;
  std::int32_t mDtpTop = 0;
  plugins::CGSWindowPtr mDtw;
  platform::PicturePtr mMbPic;
  std::int32_t mCursorID = 0;
  platform::PicturePtr mFullPic;
  std::int32_t mFullLeft = 0;
  std::int32_t mFullTop = 0;

 private:
  void Capture();
  // The window and menu shots' walk over every process's windows (menus: level 101, else 0).
  void TakeWindows(bool menus);
  void DesktopPicturesOfDtw();
};
using ShotDataPtr = std::shared_ptr<ShotDataClass>;

// The shot area: the smallest rectangle holding every screen and the point 0,0.
struct ShotArea {
  int left = 0, top = 0, width = 0, height = 0;
};
ShotArea ShotAreaOf(const std::vector<platform::ScreenBounds>& screens);

// The platform's conversion of a Double to an Int32: toward zero, held to the Int32 range (NaN 0).
inline std::int32_t ToInt32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return static_cast<std::int32_t>(-2147483647 - 1);
  return static_cast<std::int32_t>(v);
}
