// Shots of a real X display with a window manager: the window server of our own against what the
// X server shows (ImageMagick's import as the oracle), covered windows with and without a
// compositor, windows that vanish, and whole shots through the countdown.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/controls.h"
#include "platform/picture.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "plugins/picture_plugins.h"
#include "plugins/window_server_mbs.h"
#include "screenshot/cgs_res_win.h"
#include "screenshot/screenshot_module.h"
#include "screenshot/shot_timer.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using platform::PicturePtr;

// A window of one colour at a desktop place.
std::unique_ptr<platform::Window> SolidWindow(int left, int top, int w, int h, platform::Color c) {
  auto win = std::make_unique<platform::Window>();
  win->SetBounds(left, top, w, h);
  auto& back = win->Add<platform::Canvas>("Back", 0, 0, w, h);
  back.SetBackdrop(windowtest::Solid(w, h, c));
  windowtest::ShowAndWait(*win);
  win->SetBounds(left, top, w, h);
  testsupport::Settle(300);
  return win;
}

std::string Scratch(const std::string& name) { return testsupport::ScratchDir("shots_" + name); }

void SavePNG(const PicturePtr& pic, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << plugins::PictureToPNGStringMBS(pic, pic->Mask(), 0.0);
}

int MaskAt(const PicturePtr& p, int x, int y) {
  if (!p->HasMask()) return 0;
  return platform::ColorRed(p->Mask()->RGBSurface()->Pixel(x, y));
}

// The window's entry in the window server's lists.
bool FindWindow(std::int32_t handle, plugins::ServerWindow& out, std::string& process) {
  plugins::ProcessMBS p;
  plugins::CGSConnectionMBS connection;
  if (!p.GetFirstProcess()) return false;
  do {
    auto list = connection.GetOnScreenWindowListForProcess(p.ProcessID());
    for (int i = 0; list && i < list->Count(); ++i) {
      auto w = list->Item(i);
      if (w && w->Handle() == handle) {
        out = {w->Handle(), w->Left(), w->Top(), w->Width(), w->Height(), w->Alpha(), w->Level()};
        process = p.Name();
        return true;
      }
    }
  } while (p.GetNextProcess());
  return false;
}

class ShotsOnX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::OnXDisplay());
    ASSERT_EQ(std::system("hsetroot -solid '#204060' >/dev/null 2>&1"), 0) << "hsetroot is missing";
    plugins::SetWindowServerMBS(plugins::NewX11WindowServerMBS());
  }
  void TearDown() override {
    StopCompositor();
    ScreenShotModule::ResetForTests();
    ScreenShotModule::SetShutterRecorder(nullptr);
    plugins::SetWindowServerMBS(nullptr);
  }
  void StartCompositor() {
    ASSERT_EQ(std::system("command -v xcompmgr >/dev/null"), 0) << "xcompmgr is missing";
    mCompositor = fork();
    if (mCompositor == 0) {
      execlp("xcompmgr", "xcompmgr", static_cast<char*>(nullptr));
      _exit(127);
    }
    testsupport::Settle(800);
  }
  void StopCompositor() {
    if (mCompositor > 0) {
      kill(mCompositor, SIGTERM);
      waitpid(mCompositor, nullptr, 0);
      mCompositor = 0;
    }
  }
  pid_t mCompositor = 0;
};

TEST_F(ShotsOnX11, WindowsAreListedWithTheirFramesAndPixels) {
  auto p = SolidWindow(300, 200, 200, 120, 0xCC2222);
  const auto handle = static_cast<std::int32_t>(windowtest::WindowId(*p));
  plugins::ServerWindow w;
  std::string process;
  ASSERT_TRUE(FindWindow(handle, w, process)) << "our window is not listed";
  std::string comm = testsupport::ShellOutput("cat /proc/" + std::to_string(getpid()) + "/comm");
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  EXPECT_EQ(process, comm);
  EXPECT_EQ(w.level, 0);
  // The frame holds the client area.
  EXPECT_LE(w.left, p->Left());
  EXPECT_LE(w.top, p->Top());
  EXPECT_GE(w.left + w.width, p->Left() + 200);
  EXPECT_GE(w.top + w.height, p->Top() + 120);
  EXPECT_GT(w.top, p->Top() - 60);

  PicturePtr pic = plugins::CGWindowMBS::CreateWindowListImage(0, 0, 0, 0, 8, handle, 1);
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), static_cast<int>(w.width));
  EXPECT_EQ(pic->Height(), static_cast<int>(w.height));
  const int cx = p->Left() - static_cast<int>(w.left) + 100, cy = p->Top() - static_cast<int>(w.top) + 60;
  EXPECT_EQ(pic->RGBSurface()->Pixel(cx, cy), 0xCC2222u);
  EXPECT_EQ(MaskAt(pic, cx, cy), 0);

  // The full picture equals the screen inside the window and is transparent outside every window.
  platform::Screen main(0);
  PicturePtr full = plugins::CGWindowMBS::CreateWindowListImage(0, 0, main.Width(), main.Height(), 16, 0, 1);
  ASSERT_TRUE(full);
  const std::string dir = Scratch("full");
  SavePNG(full, dir + "/ours.png");
  ASSERT_EQ(std::system(("import -window root " + dir + "/root.png").c_str()), 0);
  const std::string crop = " -crop 200x120+" + std::to_string(p->Left()) + "+" + std::to_string(p->Top()) +
                           " +repage -alpha off ";
  ASSERT_EQ(std::system(("convert " + dir + "/ours.png" + crop + dir + "/a.png && convert " + dir +
                         "/root.png" + crop + dir + "/b.png").c_str()), 0);
  EXPECT_EQ(windowtest::DifferingPixels(dir + "/a.png", dir + "/b.png"), 0);
  EXPECT_EQ(MaskAt(full, main.Width() - 5, main.Height() - 5), 255);
}

TEST_F(ShotsOnX11, CoveredPartsAreNeverAnotherWindowsPixels) {
  auto p = SolidWindow(100, 100, 240, 160, 0xCC2222);
  auto q = SolidWindow(220, 160, 240, 160, 0x2222CC);
  const auto handle = static_cast<std::int32_t>(windowtest::WindowId(*p));
  plugins::ServerWindow w;
  std::string process;
  ASSERT_TRUE(FindWindow(handle, w, process));
  // A point of P's client area under Q, and one that shows.
  const int hx = p->Left() + 200 - static_cast<int>(w.left), hy = p->Top() + 130 - static_cast<int>(w.top);
  const int sx = p->Left() + 20 - static_cast<int>(w.left), sy = p->Top() + 20 - static_cast<int>(w.top);
  ASSERT_EQ(windowtest::ScreenPixel(p->Left() + 200, p->Top() + 130), "#2222CC");

  PicturePtr plain = plugins::CGWindowMBS::CreateWindowListImage(0, 0, 0, 0, 8, handle, 1);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->RGBSurface()->Pixel(sx, sy), 0xCC2222u);
  EXPECT_EQ(MaskAt(plain, sx, sy), 0);
  EXPECT_NE(plain->RGBSurface()->Pixel(hx, hy), 0x2222CCu);
  EXPECT_EQ(MaskAt(plain, hx, hy), 255);

  // With a compositor the window's own pixmap holds the covered part too.
  StartCompositor();
  PicturePtr composited = plugins::CGWindowMBS::CreateWindowListImage(0, 0, 0, 0, 8, handle, 1);
  ASSERT_TRUE(composited);
  EXPECT_EQ(composited->RGBSurface()->Pixel(hx, hy), 0xCC2222u);
  EXPECT_EQ(MaskAt(composited, hx, hy), 0);
}

TEST_F(ShotsOnX11, VanishedWindowsGiveNothingAndTheProgramLives) {
  auto p = SolidWindow(100, 100, 120, 80, 0x22CC22);
  const auto handle = static_cast<std::int32_t>(windowtest::WindowId(*p));
  plugins::ServerWindow w;
  std::string process;
  ASSERT_TRUE(FindWindow(handle, w, process));
  plugins::CGSWindowMBS listed(w);
  p->Close();
  p.reset();
  testsupport::Settle(300);
  EXPECT_FALSE(plugins::CGWindowMBS::CreateWindowListImage(0, 0, 0, 0, 8, handle, 1));
  EXPECT_FALSE(plugins::CGWindowMBS::CreateWindowListImage(0, 0, 0, 0, 8, 0x7ABCDEF, 1));
  EXPECT_DOUBLE_EQ(listed.Left(), w.left);  // the listing's values once the window is gone
  plugins::ServerWindow gone;
  EXPECT_FALSE(FindWindow(handle, gone, process));
}

TEST_F(ShotsOnX11, ShotsThroughTheCountdown) {
  int shutters = 0;
  ScreenShotModule::SetShutterRecorder([&] { ++shutters; });
  auto p = SolidWindow(100, 100, 200, 150, 0xCC2222);
  auto q = SolidWindow(150, 150, 200, 150, 0x22CC22);
  auto r = SolidWindow(200, 200, 200, 150, 0x2222CC);

  // A window shot: every window, the last taken (the frontmost) in the first row.
  ScreenShotModule::DoStartScreenShot(0, 1);
  ASSERT_TRUE(testsupport::WaitFor([] { return CountWin::Existing() != nullptr; }, 3000));
  ASSERT_TRUE(testsupport::WaitFor([] { return ScreenShotModule::ResultWindowCount() == 1; }, 10000));
  EXPECT_EQ(shutters, 1);
  EXPECT_EQ(CountWin::Existing(), nullptr);
  testsupport::Settle(300);
  CGSResWin* shot = dynamic_cast<CGSResWin*>(platform::Window::Active());
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->Title(), "Window");
  ASSERT_GE(shot->dlb->ListCount(), 3);
  const auto rHandle = static_cast<std::int32_t>(windowtest::WindowId(*r));
  const auto pHandle = static_cast<std::int32_t>(windowtest::WindowId(*p));
  ASSERT_TRUE(shot->RowWindow(0));
  EXPECT_EQ(shot->RowWindow(0)->mHandle, rHandle);
  EXPECT_EQ(shot->RowWindow(shot->dlb->ListCount() - 1)->mHandle, pHandle);
  // Only R and P checked: where R covers P the picture shows R.
  for (int i = 0; i < shot->dlb->ListCount(); ++i) {
    auto w = shot->RowWindow(i);
    shot->dlb->SetCellCheck(i, 0, w && (w->mHandle == rHandle || w->mHandle == pHandle));
  }
  shot->ShowShotResult(nullptr);
  ASSERT_TRUE(shot->mHasPicture);
  PicturePtr pic = shot->sscc->mOrg;
  const int ox = static_cast<int>(shot->RowWindow(shot->dlb->ListCount() - 1)->mLeft);
  const int oy = static_cast<int>(shot->RowWindow(shot->dlb->ListCount() - 1)->mTop);
  EXPECT_EQ(pic->RGBSurface()->Pixel(r->Left() + 50 - ox, r->Top() + 50 - oy), 0x2222CCu);
  // The countdown's own colour is in no shot.
  for (int y = 0; y < pic->Height(); y += 3)
    for (int x = 0; x < pic->Width(); x += 3) ASSERT_NE(pic->RGBSurface()->Pixel(x, y), 0xDFFFEAu);

  // A wheel notch over "Cursor" moves the drawn cursor down by the notch, only with Alt held.
  const int mx = shot->mData->mMousePosX, my = shot->mData->mMousePosY;
  windowtest::MoveTo(*shot, 30, 18);
  windowtest::Xdo("click 5");
  testsupport::Settle(300);
  EXPECT_EQ(shot->mData->mMousePosY, my);
  // The key's live state counts: it is held while the wheel turns and the event is handled.
  windowtest::Xdo("keydown alt");
  testsupport::Settle(100);
  windowtest::Xdo("click 5");
  testsupport::Settle(300);
  windowtest::Xdo("keyup alt");
  EXPECT_EQ(shot->mData->mMousePosX, mx);
  EXPECT_EQ(shot->mData->mMousePosY, my + 40);
  shot->Close();
  testsupport::Settle(300);

  // A menu shot with no menu open: the sound, no window.
  ScreenShotModule::DoStartScreenShot(3, 1);
  ASSERT_TRUE(testsupport::WaitFor([&] { return shutters == 2; }, 10000));
  testsupport::Settle(300);
  EXPECT_EQ(ScreenShotModule::ResultWindowCount(), 0);

  // A full shot: one row per screen, the whole desktop.
  const std::string dir = Scratch("countdown");
  ASSERT_EQ(std::system(("import -window root " + dir + "/root.png").c_str()), 0);
  ScreenShotModule::DoStartScreenShot(2, 1);
  ASSERT_TRUE(testsupport::WaitFor([] { return ScreenShotModule::ResultWindowCount() == 1; }, 10000));
  testsupport::Settle(300);
  CGSResWin* full = dynamic_cast<CGSResWin*>(platform::Window::Active());
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->Title(), "FullScreen");
  EXPECT_EQ(full->dlb->ListCount(), platform::ScreenCount());
  EXPECT_EQ(full->dlb->Cell(0, 0), "Screen " + std::to_string(platform::ScreenCount() - 1));
  ASSERT_TRUE(full->mHasPicture);
  EXPECT_EQ(full->sscc->mOrg->Width(), platform::Screen(0).Width());

  // Add: one picture clip of the shot as shown, with its transparency, equal to the screen inside
  // the windows.
  SnapquilModule::ResetState();
  SnapquilModule::gAutoSend = true;
  full->PushButton1->Push();
  ASSERT_TRUE(testsupport::WaitFor([] { return SnapquilModule::gData.size() == 1 && !SnapquilModule::AddsPending(); }));
  const auto& clip = SnapquilModule::gData.front();
  EXPECT_EQ(clip->mFileType, "PNGf");
  {
    std::ofstream out(dir + "/clip.png", std::ios::binary);
    out << clip->mStrPic;
  }
  const std::string crop = " -crop 150x100+" + std::to_string(r->Left() + 20) + "+" +
                           std::to_string(r->Top() + 20) + " +repage -alpha off ";
  ASSERT_EQ(std::system(("convert " + dir + "/clip.png" + crop + dir + "/a.png && convert " + dir +
                         "/root.png" + crop + dir + "/b.png").c_str()), 0);
  EXPECT_EQ(windowtest::DifferingPixels(dir + "/a.png", dir + "/b.png"), 0);
  EXPECT_EQ(testsupport::ShellOutput("convert " + dir + "/clip.png -format '%[fx:int(255*p{1800,700}.a)]' info:"), "0");
  SnapquilModule::ResetState();
}

}  // namespace
