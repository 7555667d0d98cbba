// The screen-shot subsystem without a display: the module's small routines, the countdown on a
// fake clock, the capture against a fake window server and the compositions of the result window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "platform/picture.h"
#include "platform/screen.h"
#include "platform/timer.h"
#include "plugins/picture_ops.h"
#include "plugins/window_server_mbs.h"
#include "screenshot/cgs_res_win.h"
#include "screenshot/screenshot_module.h"
#include "screenshot/shot_data.h"
#include "screenshot/shot_timer.h"
#include "tests/plugins_pictures/fixtures.h"

using platform::Picture;
using platform::PicturePtr;

namespace {

PicturePtr Solid(int w, int h, platform::Color c, int maskLevel = -1) {
  auto p = Picture::New(w, h, 24);
  auto g = p->Graphics();
  g->ForeColor = c;
  g->FillRect(0, 0, w, h);
  if (maskLevel >= 0) {
    auto m = p->Mask(true)->Graphics();
    m->ForeColor = platform::RGB(maskLevel, maskLevel, maskLevel);
    m->FillRect(0, 0, w, h);
  }
  return p;
}

platform::Color PixelAt(const PicturePtr& p, int x, int y) { return p->RGBSurface()->Pixel(x, y); }
int MaskAt(const PicturePtr& m, int x, int y) { return platform::ColorRed(m->RGBSurface()->Pixel(x, y)); }

// A window server of a few processes and windows, with pictures given by the test.
class FakeServer : public plugins::WindowServerMBS {
 public:
  struct Win {
    std::int32_t pid;
    plugins::ServerWindow w;
    PicturePtr pic;
  };
  std::vector<plugins::ServerProcess> processes;
  std::vector<Win> windows;
  PicturePtr full, strip, below, with;
  int requests = 0;
  int pictureDelayMs = 0;  // how long each picture takes the server
  int capturesOpen = 0, mostCapturesOpen = 0;

  void BeginCapture() override { mostCapturesOpen = std::max(mostCapturesOpen, ++capturesOpen); }
  void EndCapture() override { --capturesOpen; }

  std::vector<plugins::ServerProcess> Processes() override { return processes; }
  bool OnScreenWindows(std::int32_t pid, std::vector<plugins::ServerWindow>& out) override {
    out.clear();
    bool found = false;
    for (const auto& p : processes) found |= p.pid == pid;
    for (const auto& w : windows)
      if (w.pid == pid) out.push_back(w.w);
    return found;
  }
  bool WindowInfo(std::int32_t handle, plugins::ServerWindow& out) override {
    for (const auto& w : windows)
      if (w.w.handle == handle) {
        out = w.w;
        return true;
      }
    return false;
  }
  PicturePtr WindowListImage(double, double, double, double, int list, std::int32_t window, int) override {
    ++requests;
    if (pictureDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pictureDelayMs));
    if (list == 16) return full;
    if (list == 0) return strip;
    if (list == 4) return below;
    if (list == 12) return with;
    for (const auto& w : windows)
      if (w.w.handle == window) return w.pic;
    return nullptr;
  }
};

class ScreenShotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_shared<FakeServer>();
    plugins::SetWindowServerMBS(server);
    ScreenShotModule::SetClock([this] { return now; });
    ScreenShotModule::SetShutterRecorder([this] { ++shutters; });
    platform::Screen main(0);
    screenW = main.Width();
    screenH = main.Height();
  }
  void TearDown() override {
    ScreenShotModule::ResetForTests();
    ScreenShotModule::SetClock(nullptr);
    ScreenShotModule::SetShutterRecorder(nullptr);
    plugins::SetWindowServerMBS(nullptr);
  }

  void AddWindow(std::int32_t pid, std::int32_t handle, double l, double t, double w, double h,
                 std::int32_t level, PicturePtr pic) {
    server->windows.push_back({pid, {handle, l, t, w, h, 1, level}, std::move(pic)});
  }

  // A result window holding a job whose capture is done by hand.
  std::unique_ptr<CGSResWin> Open(const std::shared_ptr<ShotDataClass>& job) {
    auto win = std::make_unique<CGSResWin>();
    win->ShowShotResult(job);
    return win;
  }

  std::shared_ptr<FakeServer> server;
  double now = 1000;
  int shutters = 0;
  int screenW = 0, screenH = 0;
};

TEST(ScreenShotModuleTest, MaskMaskKeepsOnlyTheOpacity) {
  struct Case {
    int maskLevel;  // -1: no mask
    int expected;   // the result's mask level
  } cases[] = {{0, 0}, {255, 255}, {128, 128}, {-1, 0}};
  for (const Case& c : cases) {
    PicturePtr in = Solid(5, 3, 0x3366FF, c.maskLevel);
    PicturePtr out = ScreenShotModule::MaskMask(in);
    ASSERT_EQ(out->Width(), 5);
    ASSERT_EQ(out->Height(), 3);
    EXPECT_EQ(PixelAt(out, 2, 1), 0x000000u) << c.maskLevel;
    ASSERT_TRUE(out->HasMask());
    EXPECT_EQ(MaskAt(out->Mask(), 4, 2), c.expected) << c.maskLevel;
    // The compositions draw the same silhouette on their mask without making the picture.
    PicturePtr drawn = Solid(7, 5, 0xFFFFFF), direct = Solid(7, 5, 0xFFFFFF);
    drawn->Graphics()->DrawPicture(out, 1, 1);
    auto g = direct->Graphics();
    g->ForeColor = 0x000000;
    g->DrawOpacity(in, 1, 1);
    EXPECT_TRUE(direct->SamePixels(*drawn)) << c.maskLevel;
  }
  EXPECT_THROW(ScreenShotModule::MaskMask(nullptr), platform::NilObjectException);
}

TEST(ScreenShotModuleTest, DesktopLevels) {
  const std::map<std::int32_t, bool> cases = {
      {0, false}, {101, false}, {-2147483628, false}, {-2147483627, true}, {-2147483603, true}};
  for (const auto& [level, desktop] : cases) EXPECT_EQ(ScreenShotModule::IsDesktopLevel(level), desktop) << level;
}

TEST(ScreenShotModuleTest, ShotAreaHoldsEveryScreenAndTheOrigin) {
  struct Case {
    std::vector<platform::ScreenBounds> screens;
    int left, top, width, height;
  } cases[] = {
      {{{0, 0, 1440, 900}}, 0, 0, 1440, 900},
      {{{0, 0, 1024, 1024}, {-1280, 0, 1280, 1024}}, -1280, 0, 2304, 1024},
      {{{0, 0, 1024, 768}, {0, -600, 800, 600}}, 0, -600, 1024, 1368},
      {{{0, 0, 1024, 768}, {1024, 100, 800, 900}}, 0, 0, 1824, 1000},
  };
  for (const Case& c : cases) {
    ShotArea a = ShotAreaOf(c.screens);
    EXPECT_EQ(a.left, c.left);
    EXPECT_EQ(a.top, c.top);
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
  }
}

TEST(ScreenShotModuleTest, ThumbnailsFitTheCell) {
  struct Case {
    int w, h;
    ThumbPlace place;
  } cases[] = {{160, 40, {80, 20, 2, 32}},
               {40, 160, {20, 80, 32, 2}},
               {50, 50, {80, 80, 2, 2}},
               {10, 400, {3, 80, 40, 2}},
               {400, 10, {80, 3, 2, 40}}};
  for (const Case& c : cases) {
    ThumbPlace p;
    ASSERT_TRUE(ThumbnailPlace(c.w, c.h, p));
    EXPECT_EQ(p.width, c.place.width) << c.w << "x" << c.h;
    EXPECT_EQ(p.height, c.place.height) << c.w << "x" << c.h;
    EXPECT_EQ(p.x, c.place.x) << c.w << "x" << c.h;
    EXPECT_EQ(p.y, c.place.y) << c.w << "x" << c.h;
  }
  ThumbPlace p;
  EXPECT_FALSE(ThumbnailPlace(0, 40, p));
  EXPECT_FALSE(ThumbnailPlace(40, 0, p));
}

TEST(ScreenShotModuleTest, PlacedEdgeCentresThePictureOnItsFrame) {
  EXPECT_EQ(PlacedEdge(100, 200, 240), 80);   // 40 wider: 20 each side
  EXPECT_EQ(PlacedEdge(100, 200, 241), 79);   // odd: the half pixel goes down
  EXPECT_EQ(PlacedEdge(100.6, 200, 200), 100);
  EXPECT_EQ(PlacedEdge(-10.5, 50, 50), -11);
}

TEST(ScreenShotModuleTest, CopyOfTheTemplateKeepsOptionsAndDropsLayers) {
  auto tmpl = std::make_shared<ShotDataClass>();
  tmpl->mShowShadow = false;
  tmpl->mShowBackColor = true;
  tmpl->mBackColor = 0x123456;
  tmpl->mShotMode = 3;
  tmpl->mMousePosX = 7;
  tmpl->mFullPic = Solid(2, 2, 0);
  tmpl->mCGSWin.push_back(nullptr);
  ShotDataClass copy(tmpl);
  EXPECT_FALSE(copy.mShowShadow);
  EXPECT_TRUE(copy.mShowBackColor);
  EXPECT_EQ(copy.mBackColor, 0x123456u);
  EXPECT_EQ(copy.mShotMode, 3);
  EXPECT_EQ(copy.mMousePosX, 0);
  EXPECT_FALSE(copy.mFullPic);
  EXPECT_TRUE(copy.mCGSWin.empty());
  EXPECT_THROW(ShotDataClass(std::shared_ptr<ShotDataClass>()), platform::NilObjectException);
}

// ----- the countdown -----------------------------------------------------------------------------

TEST_F(ScreenShotTest, CountdownFollowsTheClock) {
  // Each step: what the user does, when (seconds after the start), and what shows after the
  // next tick.
  ScreenShotModule::DoStartScreenShot(0, 8);
  ShotTimer& t = *ScreenShotModule::gShotTimer;
  EXPECT_EQ(CountWin::Existing(), nullptr);  // the window comes with the first tick
  EXPECT_EQ(t.Mode(), platform::Timer::ModeSingle);
  now += 0.2;
  t.Action();
  ASSERT_NE(CountWin::Existing(), nullptr);
  EXPECT_EQ(CountWin::Existing()->TimerText->Text(), "7");
  EXPECT_EQ(t.mCountDownNum, 7);

  // Pause at "5", wait 3 s, restart: 5 s later exactly.
  now += 2.5;
  t.Action();
  EXPECT_EQ(t.mCountDownNum, 5);
  CountWin::Existing()->DoPauseOrRestart();
  EXPECT_TRUE(t.mPause);
  EXPECT_EQ(t.Mode(), platform::Timer::ModeOff);
  now += 3;
  CountWin::Existing()->DoPauseOrRestart();
  EXPECT_FALSE(t.mPause);
  EXPECT_DOUBLE_EQ(t.mShotTime, now + 5);

  // Plus and minus move the shot; the shot comes at the first tick at or after the shot time.
  t.ShotTimerPlusMinus(1);
  t.ShotTimerPlusMinus(-1);
  now += 4.99;
  t.Action();
  EXPECT_EQ(shutters, 0);
  EXPECT_EQ(CountWin::Existing()->TimerText->Text(), "0");
  now += 0.02;
  t.Action();
  EXPECT_EQ(shutters, 1);
  EXPECT_EQ(CountWin::Existing(), nullptr);
  EXPECT_EQ(t.Mode(), platform::Timer::ModeOff);
  EXPECT_EQ(t.mCountDownNum, 0);
}

TEST_F(ScreenShotTest, CountdownPauseAtZeroShutterAndCancel) {
  ScreenShotModule::DoStartScreenShot(0, 8);
  ShotTimer& t = *ScreenShotModule::gShotTimer;
  now += 7.5;
  t.Action();
  EXPECT_EQ(t.mCountDownNum, 0);
  // Pausing at "0" and restarting gives 8 seconds.
  CountWin::Existing()->DoPauseOrRestart();
  now += 1;
  CountWin::Existing()->DoPauseOrRestart();
  EXPECT_DOUBLE_EQ(t.mShotTime, now + 8);

  // A second start during the countdown keeps the window, takes the new mode and the new time.
  CountWin* w = CountWin::Existing();
  ScreenShotModule::DoStartScreenShot(3, 8);
  EXPECT_EQ(ScreenShotModule::gShotTimer.get(), &t);
  EXPECT_EQ(t.mData->mShotMode, 3);
  now += 0.2;
  t.Action();
  EXPECT_EQ(CountWin::Existing(), w);
  EXPECT_EQ(t.mCountDownNum, 7);

  // The shutter: the next tick shoots.
  t.mShotTime = 0;
  now += 0.2;
  t.Action();
  EXPECT_EQ(shutters, 1);

  // Cancel by the close box: no shot, no sound, the timer off.
  ScreenShotModule::DoStartScreenShot(0, 8);
  now += 0.2;
  t.Action();
  ASSERT_NE(CountWin::Existing(), nullptr);
  CountWin::Existing()->Close();
  EXPECT_EQ(t.Mode(), platform::Timer::ModeOff);
  EXPECT_EQ(t.mCountDownNum, 0);
  EXPECT_EQ(CountWin::Existing(), nullptr);
  EXPECT_EQ(shutters, 1);
}

TEST_F(ScreenShotTest, CountdownOptionsStayInTheTemplate) {
  ScreenShotModule::DoStartScreenShot(2, 8);
  ShotTimer& t = *ScreenShotModule::gShotTimer;
  now += 0.2;
  t.Action();
  CountWin& w = *CountWin::Existing();
  EXPECT_TRUE(w.ShadowCB->Value());
  EXPECT_TRUE(w.CursorCB->Value());
  EXPECT_FALSE(w.IconCB->Enabled());
  w.BackCB->SetValue(true);
  w.DesktopCB->SetValue(true);
  EXPECT_TRUE(w.IconCB->Enabled());
  w.DesktopCB->SetValue(false);
  EXPECT_FALSE(w.IconCB->Enabled());
  EXPECT_TRUE(t.mData->mShowBackColor);
  EXPECT_FALSE(t.mData->mShowDesktopPic);
  w.Close();
  ScreenShotModule::DoStartScreenShot(2, 8);
  now += 0.2;
  t.Action();
  EXPECT_TRUE(CountWin::Existing()->BackCB->Value());
}

// ----- the capture -------------------------------------------------------------------------------

TEST_F(ScreenShotTest, WindowCaptureTakesOrdinaryWindowsAndTheDesktop) {
  server->processes = {{10, "app"}, {-3, "nopid"}, {plugins::kDesktopProcessID, "Finder"}};
  AddWindow(10, 1, 10, 10, 50, 40, 0, Solid(50, 40, 0xFF0000));
  AddWindow(10, 2, 20, 20, 30, 30, 101, Solid(30, 30, 0x00FF00));
  AddWindow(10, 3, 30, 30, 50, 40, 0, nullptr);  // refused picture: still taken
  AddWindow(plugins::kDesktopProcessID, 9, 0, 0, screenW, screenH, plugins::kDesktopLevel, nullptr);
  server->below = Solid(screenW, screenH, 0x0000FF);
  server->with = Solid(screenW, screenH, 0x00FFFF);
  ShotDataClass job;
  job.mShotMode = 0;
  job.DoScreenShot();
  ASSERT_EQ(job.mCGSWin.size(), 2u);
  EXPECT_EQ(job.mCGSWin[0]->mHandle, 1);
  EXPECT_EQ(job.mCGSWin[0]->mName, "app");
  EXPECT_FALSE(job.mCGSWin[1]->mPic);
  ASSERT_TRUE(job.mDtw);
  EXPECT_EQ(job.mDtPic[0], server->below);
  EXPECT_FALSE(job.mDtPic[1]);
  EXPECT_EQ(job.mDtPic[2], server->with);
  EXPECT_EQ(job.mWopt, 8);
  EXPECT_EQ(job.mIopt, 0);
  EXPECT_EQ(shutters, 1);

  ShotDataClass menus;
  menus.mShotMode = 3;
  menus.mShowShadow = false;
  server->strip = Solid(screenW, 20, 0x777777);
  menus.DoScreenShot();
  ASSERT_EQ(menus.mCGSWin.size(), 1u);
  EXPECT_EQ(menus.mCGSWin[0]->mHandle, 2);
  EXPECT_EQ(menus.mIopt, 1);
  EXPECT_EQ(menus.mMbPic, server->strip);

  // Nothing at the wanted level: no layers, no desktop pictures, the sound all the same.
  server->windows.clear();
  ShotDataClass empty;
  empty.mShotMode = 0;
  empty.DoScreenShot();
  EXPECT_TRUE(empty.mCGSWin.empty());
  EXPECT_FALSE(empty.mDtPic[0]);
  EXPECT_EQ(shutters, 3);
}

TEST_F(ScreenShotTest, CapturesLetEventsRunAndRunOneAtATime) {
  server->processes = {{10, "app"}};
  for (int i = 0; i < 8; ++i) AddWindow(10, 100 + i, i * 10, 0, 50, 50, 0, Solid(50, 50, 0x112233));
  server->pictureDelayMs = 4;
  ShotDataClass first, second;
  first.mShotMode = second.mShotMode = 0;
  // A timer that runs while the first capture goes on starts a second one.
  int ticks = 0;
  bool secondDone = false;
  platform::Timer tick([&] {
    if (ticks++ > 0) return;
    second.DoScreenShot();
    secondDone = true;
  });
  tick.SetPeriod(1);
  tick.SetMode(platform::Timer::ModeMultiple);
  first.DoScreenShot();
  tick.SetMode(platform::Timer::ModeOff);
  EXPECT_GT(ticks, 0) << "no event ran during the capture";
  EXPECT_TRUE(secondDone);
  EXPECT_EQ(server->mostCapturesOpen, 1);
  EXPECT_EQ(server->capturesOpen, 0);
  EXPECT_EQ(first.mCGSWin.size(), 8u);
  EXPECT_EQ(second.mCGSWin.size(), 8u);
  EXPECT_EQ(shutters, 2);
}

TEST_F(ScreenShotTest, ShotWithNothingCapturedOpensNoWindow) {
  server->processes = {{10, "app"}};
  for (int mode : {0, 3, 2}) {
    ScreenShotModule::DoStartScreenShot(mode, 8);
    ScreenShotModule::gShotTimer->mShotTime = 0;
    ScreenShotModule::gShotTimer->Action();
    EXPECT_EQ(ScreenShotModule::ResultWindowCount(), 0) << mode;
  }
  server->full = Solid(screenW, screenH, 0x101010);
  ScreenShotModule::DoStartScreenShot(2, 8);
  ScreenShotModule::gShotTimer->mShotTime = 0;
  ScreenShotModule::gShotTimer->Action();
  EXPECT_EQ(ScreenShotModule::ResultWindowCount(), 1);
}

// ----- the compositions --------------------------------------------------------------------------

std::shared_ptr<ShotDataClass> WindowJob(int w, int h) {
  auto job = std::make_shared<ShotDataClass>();
  job->mShotMode = 0;
  job->mShotWidth = w;
  job->mShotHeight = h;
  job->mShowCursor = false;
  return job;
}

MyCGSWinPtr Captured(FakeServer& server, std::int32_t handle, double l, double t, double w, double h,
                     PicturePtr pic) {
  server.windows.push_back({10, {handle, l, t, w, h, 1, 0}, pic});
  auto win = std::make_shared<plugins::CGSWindowMBS>(server.windows.back().w);
  return std::make_shared<MyCGSWinClass>(win, "app", 8, 0);
}

TEST_F(ScreenShotTest, WindowCompositionStacksCropsAndDrags) {
  auto job = WindowJob(screenW, screenH);
  // P captured first, then Q over part of it: Q's row comes first and Q lies on top.
  job->mCGSWin.push_back(Captured(*server, 1, 10, 10, 40, 40, Solid(40, 40, 0xFF0000)));
  job->mCGSWin.push_back(Captured(*server, 2, 30, 30, 40, 40, Solid(40, 40, 0x0000FF)));
  auto win = Open(job);
  ASSERT_EQ(win->dlb->ListCount(), 2);
  EXPECT_EQ(win->Title(), "Window");
  EXPECT_EQ(win->dlb->ListIndex(), 0);
  EXPECT_EQ(win->RowWindow(0), job->mCGSWin[1]);
  PicturePtr pic = win->sscc->mOrg, mask = win->sscc->mOrgM;
  ASSERT_TRUE(pic && mask);
  EXPECT_EQ(pic->Width(), 60);
  EXPECT_EQ(pic->Height(), 60);
  EXPECT_EQ(PixelAt(pic, 25, 25), 0x0000FFu);  // the overlap shows Q
  EXPECT_EQ(MaskAt(mask, 25, 25), 0);
  EXPECT_EQ(MaskAt(mask, 55, 5), 255);  // outside both: transparent

  // Only P checked: P alone, its crop at its own corner.
  win->dlb->SetCellCheck(0, 0, false);
  win->ShowShotResult(nullptr);
  EXPECT_EQ(win->sscc->mOrg->Width(), 40);
  EXPECT_EQ(PixelAt(win->sscc->mOrg, 25, 25), 0xFF0000u);

  // None checked: nothing composed, and Add would add nothing.
  win->dlb->SetCellCheck(1, 0, false);
  win->ShowShotResult(nullptr);
  EXPECT_FALSE(win->mHasPicture);

  // Drags: the pointer's movement divided by the zoom, fractions kept.
  win->dlb->SetCellCheck(0, 0, true);
  struct Drag {
    double ratio;
    std::vector<int> steps;  // x positions after the press at 0
    double moved;
  } drags[] = {{0.5, {10}, 20}, {2, {10}, 5}, {1.5, {1, 2, 3}, 2}};
  for (const Drag& d : drags) {
    win->sscc->SetRatio(d.ratio);
    const double before = job->mCGSWin[1]->mLeft;
    ASSERT_TRUE(win->sscc_MouseDown(0, 0));
    for (int x : d.steps) win->sscc_MouseDrag(x, 0);
    EXPECT_NEAR(job->mCGSWin[1]->mLeft - before, d.moved, 1e-9) << d.ratio;
    EXPECT_NEAR(win->RowTagNumber(0, 2), job->mCGSWin[1]->mLeft, 1e-9);
  }
  // Dragged past the right edge: cut at the shot area's edge.
  win->sscc->SetRatio(1);
  ASSERT_TRUE(win->sscc_MouseDown(0, 0));
  const int toEdge = static_cast<int>(screenW - 20 - job->mCGSWin[1]->mLeft);
  win->sscc_MouseDrag(toEdge, 0);
  EXPECT_EQ(win->sscc->mOrg->Width(), 20);
  // Dragged off altogether: no picture.
  win->sscc_MouseDrag(toEdge + 100, 0);
  EXPECT_FALSE(win->mHasPicture);
}

TEST_F(ScreenShotTest, ThumbnailIsThePictureOverWhiteScaledIntoTheCell) {
  ASSERT_TRUE(picopstest::HaveTool("convert"));
  const std::string dir = testsupport::ScratchDir("screenshot-thumbnail");
  // 160 by 40 in blocks of 2 by 2 (any sampling to half the size picks a block's colour), the
  // blocks opaque, transparent or grey in turn.
  auto pic = Picture::New(160, 40, 24);
  auto ps = pic->RGBSurface();
  auto ms = pic->Mask(true)->RGBSurface();
  const int levels[] = {0, 255, 119};
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 160; ++x) {
      const int bx = x / 2, by = y / 2;
      ps->SetPixel(x, y, platform::RGB(bx * 3 & 255, by * 11 & 255, (bx + by) * 7 & 255));
      const int level = levels[(bx + by) % 3];
      ms->SetPixel(x, y, platform::RGB(level, level, level));
    }
  auto job = WindowJob(screenW, screenH);
  job->mCGSWin.push_back(Captured(*server, 1, 10, 10, 160, 40, pic));
  auto win = Open(job);
  auto cell = Picture::New(84, 84, 24);
  ASSERT_TRUE(win->dlb_CellBackgroundPaint(*cell->Graphics(), 0, 1));
  // The picture laid over white keeps the picture's opacity; at 80 by 20 it lies on the white
  // cell at (2, 32), the cell white around it.
  picopstest::WritePng(pic, dir + "/row.png");
  ASSERT_EQ(picturetest::Shell("cd '" + dir + "' && convert row.png -background white -flatten over.png && "
                               "convert over.png row.png -compose CopyOpacity -composite -background white "
                               "-compose over -flatten -sample 80x20! thumb.png"), 0);
  PicturePtr shown = plugins::TrimMBS(cell, 2, 32, 80, 20);
  ASSERT_TRUE(shown);
  EXPECT_LE(picturetest::MaxDifference(picturetest::OurPixels(*shown),
                                       picturetest::ConvertPixels(dir + "/thumb.png", dir)), 1);
  EXPECT_EQ(PixelAt(cell, 1, 31), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(cell, 82, 52), 0xFFFFFFu);
  // The picture itself is left as it was.
  EXPECT_EQ(MaskAt(pic->Mask(), 2, 0), 255);

  // A screen's row of a full shot: the screen's cut of the full picture (which starts 100 pixels
  // left of it, in green), over white: its left half opaque red, its right half transparent.
  auto fullJob = std::make_shared<ShotDataClass>();
  fullJob->mShotMode = 2;
  fullJob->mShotLeft = fullJob->mFullLeft = -100;
  fullJob->mShotWidth = screenW + 100;
  fullJob->mShotHeight = screenH;
  auto full = Solid(screenW + 100, screenH, 0x00FF00, 0);
  {
    auto g = full->Graphics();
    g->ForeColor = 0xFF0000;
    g->FillRect(100, 0, screenW / 2, screenH);
    g->ForeColor = 0x0000FF;
    g->FillRect(100 + screenW / 2, 0, screenW - screenW / 2, screenH);
    auto m = full->Mask()->Graphics();
    m->ForeColor = 0xFFFFFF;
    m->FillRect(100 + screenW / 2, 0, screenW - screenW / 2, screenH);
  }
  fullJob->mFullPic = full;
  auto fullWin = Open(fullJob);
  ASSERT_EQ(fullWin->dlb->Cell(0, 0), "Screen 0");
  auto screenCell = Picture::New(84, 84, 24);
  ASSERT_TRUE(fullWin->dlb_CellBackgroundPaint(*screenCell->Graphics(), 0, 1));
  ThumbPlace place;
  ASSERT_TRUE(ThumbnailPlace(screenW, screenH, place));
  const int midY = place.y + place.height / 2;
  EXPECT_EQ(PixelAt(screenCell, place.x, midY), 0xFF0000u);
  EXPECT_EQ(PixelAt(screenCell, place.x + place.width / 2 - 2, midY), 0xFF0000u);
  EXPECT_EQ(PixelAt(screenCell, place.x + place.width / 2 + 2, midY), 0xFFFFFFu);
  EXPECT_EQ(PixelAt(screenCell, place.x + place.width - 1, place.y), 0xFFFFFFu);
}

TEST_F(ScreenShotTest, WindowCompositionPlacesPicturesLargerThanTheirFrame) {
  auto job = WindowJob(screenW, screenH);
  // 41 pixels wider and 40 higher than the frame: centred, the half pixel down.
  job->mCGSWin.push_back(Captured(*server, 1, 100, 100, 60, 60, Solid(101, 100, 0x00FF00)));
  job->mShowCursor = true;
  ScreenShotModule::gCursor.push_back(Solid(8, 8, 0x000000, 0));
  job->mMousePosX = 79 + 4;
  job->mMousePosY = 80 + 4;
  auto win = Open(job);
  PicturePtr pic = win->sscc->mOrg;
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 101);
  EXPECT_EQ(pic->Height(), 100);
  // The cursor sits at the crop's corner (79, 80): its top-left is the mouse position minus 4.
  EXPECT_EQ(PixelAt(pic, 0, 0), 0x000000u);
  EXPECT_EQ(PixelAt(pic, 8, 8), 0x00FF00u);

  // A row without a picture is left out of both passes; without a cursor picture no cursor.
  ScreenShotModule::gCursor.clear();
  job->mCGSWin.push_back(Captured(*server, 2, 0, 0, 30, 30, nullptr));
  auto win2 = Open(job);
  ASSERT_TRUE(win2->sscc->mOrg);
  EXPECT_EQ(win2->sscc->mOrg->Width(), 101);
  EXPECT_EQ(PixelAt(win2->sscc->mOrg, 0, 0), 0x00FF00u);
}

TEST_F(ScreenShotTest, FullCompositionCropsToTheCheckedScreens) {
  // Two screens side by side, the left one at negative x; rows set up as the list holds them.
  auto job = std::make_shared<ShotDataClass>();
  job->mShotMode = 2;
  job->mShotLeft = -400;
  job->mFullLeft = -400;
  job->mShotWidth = 1200;
  job->mShotHeight = 600;
  job->mShowCursor = false;
  auto full = Solid(1200, 600, 0x808080, 255);
  {
    auto g = full->Graphics();
    g->ForeColor = 0xFF0000;
    g->FillRect(0, 0, 400, 300);  // a window on the left screen
    auto m = full->Mask()->Graphics();
    m->ForeColor = 0x000000;
    m->FillRect(0, 0, 400, 300);
  }
  job->mFullPic = full;
  auto win = Open(job);
  EXPECT_EQ(win->Title(), "FullScreen");
  win->dlb->DeleteAllRows();
  const int bounds[2][4] = {{-400, 0, 400, 500}, {0, 0, 800, 600}};
  for (const auto& b : bounds) {
    win->dlb->AddRow("Screen");
    const int r = win->dlb->LastIndex();
    win->dlb->SetCellType(r, 0, platform::Listbox::TypeCheckbox);
    win->dlb->SetCellCheck(r, 0, true);
    for (int c = 0; c < 4; ++c) win->dlb->SetCellTag(r, 2 + c, std::to_string(b[c]));
  }
  struct Case {
    bool left, right;
    int width, height;
  } cases[] = {{true, true, 1200, 600}, {false, true, 800, 600}, {true, false, 400, 500}};
  for (const Case& c : cases) {
    win->dlb->SetCellCheck(0, 0, c.left);
    win->dlb->SetCellCheck(1, 0, c.right);
    win->ShowShotResult(nullptr);
    ASSERT_TRUE(win->mHasPicture);
    EXPECT_EQ(win->sscc->mOrg->Width(), c.width);
    EXPECT_EQ(win->sscc->mOrg->Height(), c.height);
  }
  // Both: the window opaque, the rest transparent; with "Back" everything opaque in its colour.
  win->dlb->SetCellCheck(0, 0, true);
  win->dlb->SetCellCheck(1, 0, true);
  win->ShowShotResult(nullptr);
  EXPECT_EQ(PixelAt(win->sscc->mOrg, 10, 10), 0xFF0000u);
  EXPECT_EQ(MaskAt(win->sscc->mOrgM, 10, 10), 0);
  EXPECT_EQ(MaskAt(win->sscc->mOrgM, 600, 400), 255);
  job->mShowBackColor = true;
  job->mBackColor = 0x00FF00;
  win->ShowShotResult(nullptr);
  EXPECT_EQ(PixelAt(win->sscc->mOrg, 600, 400), 0x00FF00u);
  EXPECT_EQ(MaskAt(win->sscc->mOrgM, 600, 400), 0);
  // Desktop picture on, the job holding none: no layer, no garbage (white, as a new picture is).
  job->mShowBackColor = false;
  job->mShowDesktopPic = true;
  win->ShowShotResult(nullptr);
  EXPECT_EQ(PixelAt(win->sscc->mOrg, 600, 400), 0xFFFFFFu);
}

TEST_F(ScreenShotTest, MenuCompositionCrops) {
  struct Case {
    double left, top;
    bool shadow, bar;
    int x, y, w, h;  // the crop in main-screen coordinates
  } cases[] = {
      {100, 22, true, true, 70, 0, 260, 352},   {100, 22, false, true, 70, 0, 260, 352},
      {100, 22, false, false, 100, 22, 200, 300}, {100, 22, true, false, 70, 0, 260, 352},
      {100, 100, true, false, 70, 70, 260, 360}, {10, 100, true, false, 0, 70, 240, 360},
  };
  for (const Case& c : cases) {
    server->windows.clear();
    auto job = std::make_shared<ShotDataClass>();
    job->mShotMode = 3;
    job->mShowShadow = c.shadow;
    job->mShowCursor = false;
    job->mMbPic = Solid(screenW, 22, 0x0000FF);
    job->mCGSWin.push_back(Captured(*server, 5, c.left, c.top, 200, 300, Solid(200, 300, 0xFF0000)));
    auto win = Open(job);
    ASSERT_EQ(win->dlb->ListCount(), 2);
    EXPECT_EQ(win->dlb->Cell(0, 0), "Menu Bar");
    EXPECT_EQ(win->RowPicture(0)->Height(), 21);
    win->dlb->SetCellCheck(0, 0, c.bar);
    win->ShowShotResult(nullptr);
    PicturePtr pic = win->sscc->mOrg;
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->Width(), c.w) << c.left << "," << c.top << " " << c.shadow << c.bar;
    EXPECT_EQ(pic->Height(), c.h) << c.left << "," << c.top << " " << c.shadow << c.bar;
    // The menu's corner inside the crop shows the menu.
    EXPECT_EQ(PixelAt(pic, static_cast<int>(c.left) - c.x + 1, static_cast<int>(c.top) - c.y + 1), 0xFF0000u);
    // Only the bar checked: nothing.
    win->dlb->SetCellCheck(0, 0, true);
    win->dlb->SetCellCheck(1, 0, false);
    win->ShowShotResult(nullptr);
    EXPECT_FALSE(win->mHasPicture);
  }
}

TEST_F(ScreenShotTest, OptionWheelNeedsAltAndAddNeedsAPicture) {
  auto job = WindowJob(screenW, screenH);
  job->mCGSWin.push_back(Captured(*server, 1, 10, 10, 40, 40, Solid(40, 40, 0xFF0000)));
  auto win = Open(job);
  // Offscreen no key is ever held: the wheel over "Cursor" changes nothing.
  EXPECT_FALSE(win->CursorCB_MouseWheel(0, 0, 0, 40));
  EXPECT_EQ(job->mMousePosY, 0);
  // An option box changed by the user recomposes from the job.
  win->BackCB->SetValue(true);
  EXPECT_TRUE(job->mShowBackColor);
  EXPECT_EQ(MaskAt(win->sscc->mOrgM, 0, 0), 0);
  // The list's column-0 click arms the update; other columns do not.
  win->dlb_CellClick(0, 1, 0, 0);
  EXPECT_EQ(win->UpdateTimer->Mode(), platform::Timer::ModeOff);
  win->dlb_CellClick(0, 0, 0, 0);
  EXPECT_EQ(win->UpdateTimer->Mode(), platform::Timer::ModeSingle);
}

}  // namespace
