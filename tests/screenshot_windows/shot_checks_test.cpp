// The shots as a user makes them on a real desktop: another program's windows, its open menu and a
// desktop window (snapquil_shot_windows), two monitors, the countdown and the result window under
// real clicks (xdotool), pictures checked against the X server's own (ImageMagick's import) and
// the shutter heard by a PulseAudio null sink.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QStringList>
#include <QWidget>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/controls.h"
#include "platform/listbox.h"
#include "platform/menu.h"
#include "platform/mouse_and_color.h"
#include "platform/picture.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "plugins/status_item_mbs.h"
#include "plugins/window_server_mbs.h"
#include "screenshot/cgs_res_win.h"
#include "screenshot/screenshot_module.h"
#include "screenshot/shot_timer.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;

std::string Sh(const std::string& cmd) {
  std::string out = ShellOutput(cmd);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The other program: its windows live in a process of their own, as a user's windows do.
class OtherProgram {
 public:
  OtherProgram() {
    auto env = QProcessEnvironment::systemEnvironment();
    // Its menu takes no grab, so the countdown stays clickable while the menu is open.
    env.insert("QT_XCB_NO_GRAB_SERVER", "1");
    env.insert("QT_QPA_PLATFORM", "xcb");
    mProc.setProcessEnvironment(env);
    mProc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mProc.start(QString(SNAPQUIL_BINARY_DIR) + "/tests/snapquil_shot_windows", QStringList{});
    mStarted = mProc.waitForStarted(10000);
  }
  ~OtherProgram() {
    if (mProc.state() != QProcess::NotRunning) {
      mProc.write("quit\n");
      if (!mProc.waitForFinished(3000)) {
        mProc.kill();
        mProc.waitForFinished(3000);
      }
    }
  }
  // Sends a command and returns its answer ("" when none came). The wait blocks: the other
  // program needs nothing of ours meanwhile, and a capture in progress must not run events.
  std::string Ask(const std::string& line) {
    if (!mStarted) return "";
    mProc.write((line + "\n").c_str());
    mProc.waitForBytesWritten(3000);
    for (int i = 0; i < 100 && !mProc.canReadLine(); ++i) mProc.waitForReadyRead(100);
    std::string out = mProc.readLine().toStdString();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // Opens a solid window whose client area is at that X screen place; its X window id.
  unsigned long Window(const std::string& name, int x, int y, int w, int h, const std::string& rrggbb) {
    const std::string reply = Ask("window " + name + " " + std::to_string(x) + " " + std::to_string(y) + " " +
                                  std::to_string(w) + " " + std::to_string(h) + " " + rrggbb);
    const std::string head = "window " + name + " ";
    return reply.rfind(head, 0) == 0 ? std::stoul(reply.substr(head.size())) : 0;
  }
  unsigned long Id(const std::string& reply, const std::string& head) {
    return reply.rfind(head + " ", 0) == 0 ? std::stoul(reply.substr(head.size() + 1)) : 0;
  }
  bool Started() const { return mStarted; }

 private:
  QProcess mProc;
  bool mStarted = false;
};

// The X screen point of a desktop point (the main screen need not start at the X screen's 0,0).
void MoveToDesktop(int x, int y) {
  int ox = 0, oy = 0;
  platform::DesktopOrigin(ox, oy);
  windowtest::MoveTo(x + ox, y + oy);
}
void MoveToIn(const platform::Window& w, int x, int y) { MoveToDesktop(w.Left() + x, w.Top() + y); }
void MoveToIn(const platform::Window& w, const platform::Control& c, int x, int y) {
  MoveToIn(w, c.Left() + x, c.Top() + y);
}
void ClickIn(const platform::Window& w, const platform::Control& c, int x, int y) {
  MoveToIn(w, c, x, y);
  windowtest::Xdo("click 1");
}

// The list of the result window: a row's check box and a point of its preview cell (column 1,
// which selects and drags the row), in list coordinates. The heading is 18 pixels high.
constexpr int kHeading = 18, kRow = 84;
int RowY(int row) { return kHeading + row * kRow + kRow / 2; }
void ClickRowCheck(CGSResWin& w, int row) { ClickIn(w, *w.dlb, 9, RowY(row)); }
int PreviewX(CGSResWin& w) { return w.dlb->ColumnWidth(0) + 40; }

CGSResWin* OpenResult() {
  for (int i = 0; i < 20; ++i) {
    if (auto* r = dynamic_cast<CGSResWin*>(platform::Window::Active())) return r;
    Settle(100);
  }
  return nullptr;
}

// Adds the result window's picture and writes the new clip's PNG; false when no clip came.
bool AddAndSave(CGSResWin& w, const std::string& png) {
  const size_t before = SnapquilModule::gData.size();
  ClickIn(w, *w.PushButton1, 40, 10);
  if (!WaitFor([&] { return SnapquilModule::gData.size() == before + 1 && !SnapquilModule::AddsPending(); }, 5000))
    return false;
  const auto& clip = SnapquilModule::gData.front();
  if (clip->mFileType != "PNGf") return false;
  std::ofstream(png, std::ios::binary) << clip->mStrPic;
  return true;
}

// ImageMagick's reading of a PNG.
std::string Size(const std::string& png) { return Sh("identify -format '%wx%h' '" + png + "'"); }
std::string Alpha(const std::string& png, int x, int y) {
  return Sh("convert '" + png + "' -format '%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) +
            "}.a+0.5)]' info:");
}
// The bounding box ("WxH+X+Y") of the opaque pixels of one colour.
std::string ColourBox(const std::string& png, const std::string& rrggbb) {
  return Sh("convert '" + png + "' -background black -alpha remove -fill black +opaque '#" + rrggbb +
            "' -bordercolor black -border 1 -format '%@' info: | awk -F'[x+]' '{print $1\"x\"$2\"+\"$3-1\"+\"$4-1}'");
}
// The pixels of one colour.
long ColourCount(const std::string& png, const std::string& rrggbb) {
  return std::stol(Sh("convert '" + png + "' -alpha off -fill black +opaque '#" + rrggbb + "' -fill white -opaque '#" +
                      rrggbb + "' -format '%[fx:int(mean*w*h+0.5)]' info:"));
}
// Differing pixels of the same rectangle of two pictures (compare -metric AE), alpha left out.
long SameRect(const std::string& a, int ax, int ay, const std::string& b, int bx, int by, int w, int h,
              const std::string& dir) {
  auto crop = [&](const std::string& in, int x, int y, const std::string& out) {
    return std::system(("convert '" + in + "' -crop " + std::to_string(w) + "x" + std::to_string(h) + "+" +
                        std::to_string(x) + "+" + std::to_string(y) + " +repage -alpha off '" + out + "'").c_str()) == 0;
  };
  if (!crop(a, ax, ay, dir + "/ca.png") || !crop(b, bx, by, dir + "/cb.png")) return -1;
  return windowtest::DifferingPixels(dir + "/ca.png", dir + "/cb.png");
}

std::string NetActiveWindow() { return Sh("xprop -root _NET_ACTIVE_WINDOW"); }

class ShotChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::OnXDisplay());
    ASSERT_EQ(std::system("hsetroot -solid '#204060' >/dev/null 2>&1"), 0) << "hsetroot is missing";
    plugins::SetWindowServerMBS(plugins::NewX11WindowServerMBS());
    SnapquilModule::ResetState();
    dir = testsupport::ScratchDir("shot_checks");
  }
  void TearDown() override {
    if (compositor > 0) {
      kill(compositor, SIGTERM);
      waitpid(compositor, nullptr, 0);
    }
    platform::SetSelectColorChooser(nullptr);
    ScreenShotModule::ResetForTests();
    ScreenShotModule::SetShutterRecorder(nullptr);
    plugins::SetWindowServerMBS(nullptr);
    SnapquilModule::ResetState();
  }
  // Starts a shot and waits for its result window.
  CGSResWin* Shoot(int mode) {
    ScreenShotModule::DoStartScreenShot(mode, 1);
    if (!WaitFor([] { return ScreenShotModule::ResultWindowCount() == 1; }, 15000)) return nullptr;
    Settle(300);
    return OpenResult();
  }
  std::string dir;
  pid_t compositor = 0;
};

// ----- two monitors, the full shot, the shutter on a sound server ----------------------------------

// Run by the next test on a display whose left 800 x 600 is a monitor of its own beside the
// 1024 x 768 main one, with PULSE_SERVER naming a null sink.
TEST_F(ShotChecks, DISABLED_FullShotOfTwoScreens) {
  ASSERT_EQ(platform::ScreenCount(), 2);
  EXPECT_EQ((platform::ScreenBounds{platform::Screen(0).Left(), platform::Screen(0).Top(), platform::Screen(0).Width(),
                                    platform::Screen(0).Height()}),
            (platform::ScreenBounds{0, 0, 1024, 768}));
  EXPECT_EQ((platform::ScreenBounds{platform::Screen(1).Left(), platform::Screen(1).Top(), platform::Screen(1).Width(),
                                    platform::Screen(1).Height()}),
            (platform::ScreenBounds{-800, 0, 800, 600}));

  OtherProgram other;
  ASSERT_TRUE(other.Started());
  // X screen places: the left monitor is 0 to 800, the main one from 800.
  ASSERT_NE(other.Window("A", 1000, 300, 200, 150, "CC2222"), 0u);
  ASSERT_NE(other.Window("B", 200, 200, 200, 150, "22CC22"), 0u);
  Settle(300);
  ASSERT_EQ(windowtest::ScreenPixel(1100, 350), "#CC2222");

  // The shutter plays whatever the sound setting; the server announces its stream (watched from
  // before the shot, since the stream lasts only as long as the sound).
  SnapquilModule::gPlaySound = false;
  SnapquilModule::gAutoSend = true;
  const std::string events = dir + "/pa-events";
  ASSERT_EQ(std::system(("pactl subscribe >'" + events + "' 2>&1 & echo $! >'" + dir + "/sub.pid'").c_str()), 0);
  Settle(300);
  MoveToDesktop(600, 500);  // the pointer on the main screen, away from the windows
  ASSERT_EQ(std::system(("import -window root '" + dir + "/root.png'").c_str()), 0);
  ScreenShotModule::DoStartScreenShot(2, 1);
  const bool shown = WaitFor([] { return ScreenShotModule::ResultWindowCount() == 1; }, 15000);
  const bool heard = WaitFor([&] { return Sh("grep -c \"'new' on sink-input\" '" + events + "'") != "0"; }, 10000);
  std::system(("kill $(cat '" + dir + "/sub.pid') 2>/dev/null").c_str());
  ASSERT_TRUE(shown);
  EXPECT_TRUE(heard) << Sh("cat '" + events + "'");
  Settle(300);
  CGSResWin* full = OpenResult();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->Title(), "FullScreen");
  ASSERT_EQ(full->dlb->ListCount(), 2);
  EXPECT_EQ(full->dlb->Cell(0, 0), "Screen 1");
  EXPECT_EQ(full->dlb->Cell(1, 0), "Screen 0");
  EXPECT_TRUE(full->dlb->CellCheck(0, 0) && full->dlb->CellCheck(1, 0));
  EXPECT_EQ(full->dlb->ListIndex(), 0);

  // Add: the whole desktop, as the X server shows it inside the windows, transparent elsewhere.
  const std::string both = dir + "/both.png";
  ASSERT_TRUE(AddAndSave(*full, both));
  EXPECT_EQ(Size(both), "1824x768");
  EXPECT_EQ(SameRect(both, 1000, 300, dir + "/root.png", 1000, 300, 200, 150, dir), 0);
  EXPECT_EQ(SameRect(both, 200, 200, dir + "/root.png", 200, 200, 200, 150, dir), 0);
  EXPECT_EQ(Alpha(both, 1700, 700), "0");
  EXPECT_EQ(Alpha(both, 100, 100), "0");
  // The countdown's own colour is in no shot.
  EXPECT_EQ(ColourCount(both, "DFFFEA"), 0);
  // The cursor's picture sits at the pointer less 4 pixels.
  if (!ScreenShotModule::gCursor.empty()) {
    const auto& cursor = ScreenShotModule::gCursor.front();
    int cx = -1, cy = -1;
    for (int y = 0; y < cursor->Height() && cx < 0; ++y)
      for (int x = 0; x < cursor->Width() && cx < 0; ++x)
        if (platform::ColorRed(cursor->Mask()->RGBSurface()->Pixel(x, y)) == 0) cx = x, cy = y;
    ASSERT_GE(cx, 0);
    EXPECT_EQ(Alpha(both, 800 + 600 - 4 + cx, 500 - 4 + cy), "255");
    EXPECT_EQ(Alpha(both, 800 + 600 - 6, 500 - 6), "0");
  }
  SnapquilModule::gData.clear();

  // "Screen 1" unchecked: the left screen is cropped away.
  ClickRowCheck(*full, 0);
  ASSERT_TRUE(WaitFor([&] { return full->sscc->mOrg && full->sscc->mOrg->Width() == 1024; }, 5000));
  const std::string main = dir + "/main.png";
  ASSERT_TRUE(AddAndSave(*full, main));
  EXPECT_EQ(Size(main), "1024x768");
  EXPECT_EQ(SameRect(main, 200, 300, dir + "/root.png", 1000, 300, 200, 150, dir), 0);
  EXPECT_EQ(Alpha(main, 900, 700), "0");

  // "Back" with a colour: opaque everywhere, the colour where no window is.
  platform::SetSelectColorChooser([](platform::Color& c, const std::string&) {
    c = 0x3366CC;
    return true;
  });
  ClickIn(*full, *full->BackCB, 8, 10);
  ASSERT_TRUE(WaitFor([&] { return full->BackCB->Value(); }, 5000));
  ClickIn(*full, *full->ColorRT, 17, 9);
  ASSERT_TRUE(WaitFor([&] { return full->mData->mBackColor == 0x3366CCu; }, 5000));
  Settle(300);
  const std::string back = dir + "/back.png";
  ASSERT_TRUE(AddAndSave(*full, back));
  EXPECT_EQ(Sh("identify -format '%[opaque]' '" + back + "' | tr A-Z a-z"), "true");
  EXPECT_EQ(Sh("convert '" + back + "' -crop 1x1+900+700 -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\\{6\\}'"),
            "#3366CC");
  EXPECT_EQ(SameRect(back, 200, 300, dir + "/root.png", 1000, 300, 200, 150, dir), 0);
}

TEST_F(ShotChecks, FullShotOfTwoScreens) {
  ASSERT_EQ(std::system("command -v xrandr >/dev/null && command -v pulseaudio >/dev/null && "
                        "command -v pactl >/dev/null"), 0)
      << "xrandr or PulseAudio is missing (scripts/install-deps.sh installs them)";
  // X cannot place a monitor left of its screen's 0,0: the main monitor lies right of the left
  // one, and the desktop frame (main screen at 0,0) puts the left one at -800.
  ASSERT_EQ(std::system("xrandr --setmonitor SHOTLEFT 800/211x600/158+0+0 none >/dev/null && "
                        "xrandr --setmonitor SHOTMAIN 1024/270x768/203+800+0 screen >/dev/null && "
                        "xrandr --output screen --primary"), 0);
  std::string out;
  bool up = false;
  {
    testsupport::PrivateSoundServer sound(dir);
    up = sound.Up();
    if (up) {
      const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
      out = ShellOutput(sound.Env() + "'" + self + "' --gtest_also_run_disabled_tests "
                        "--gtest_filter=ShotChecks.DISABLED_FullShotOfTwoScreens 2>&1; echo \"exit $?\"");
    }
    if (!up) ADD_FAILURE() << "PulseAudio did not start:\n" << sound.Log();
  }
  std::system("xrandr --delmonitor SHOTLEFT >/dev/null 2>&1; xrandr --delmonitor SHOTMAIN >/dev/null 2>&1");
  ASSERT_TRUE(up);
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  EXPECT_NE(out.find("exit 0"), std::string::npos) << out;
}

// ----- the menu shot -----------------------------------------------------------------------------

// Another program's menu, mapped as Qt maps one (override-redirect, typed "normal"), and a menu
// of our own (the status item's), each held open through the countdown.
TEST_F(ShotChecks, MenuShotWithAndWithoutTheMenuBar) {
  OtherProgram other;
  ASSERT_TRUE(other.Started());
  plugins::NSStatusItemMBS item;
  auto rows = platform::MenuItem::New();
  for (const char* caption : {"First", "Second", "Third"}) rows->Append(platform::MenuItem::New(caption, caption));
  item.SetMenu(rows);
  // An open menu: its X window and its frame on the desktop.
  struct Open {
    unsigned long id = 0;
    platform::ScreenBounds at;
  };
  struct Menu {
    const char* whose;
    // Opens the menu with its top-left corner at 100,22 of the desktop.
    std::function<Open()> open;
    std::function<void()> close;
    const char* type;  // the first window type it carries
  };
  const Menu menus[] = {
      {"another program's",
       [&] { return Open{other.Id(other.Ask("menu 100 22"), "menu"), {100, 22, 200, 300}}; },
       [&] { other.Ask("closemenu"); }, "_NET_WM_WINDOW_TYPE_NORMAL"},
      {"our own",
       [&] {
         MoveToDesktop(100, 22);
         item.PopUpMenu();
         QWidget* shown = nullptr;
         if (!WaitFor([&] { return (shown = QApplication::activePopupWidget()) && shown->isVisible(); }, 5000))
           return Open{};
         Settle(300);
         int ox = 0, oy = 0;
         platform::DesktopOrigin(ox, oy);
         const QRect g = shown->geometry();
         return Open{static_cast<unsigned long>(shown->winId()), {g.x() - ox, g.y() - oy, g.width(), g.height()}};
       },
       [] {
         if (QWidget* shown = QApplication::activePopupWidget()) shown->close();
       },
       "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
  };
  for (const Menu& m : menus) {
    SCOPED_TRACE(m.whose);
    const Open opened = m.open();
    const platform::ScreenBounds at = opened.at;
    ASSERT_NE(opened.id, 0u) << "the menu did not open";
    EXPECT_EQ(Sh("xprop -notype -id " + std::to_string(opened.id) + " _NET_WM_WINDOW_TYPE | sed 's/.*= //; s/,.*//'"),
              m.type);
    ASSERT_EQ(std::system(("import -window root '" + dir + "/root.png'").c_str()), 0);
    MoveToDesktop(900, 600);
    ScreenShotModule::Init();
    ScreenShotModule::gShotTimer->mData->mShowShadow = false;
    ScreenShotModule::gShotTimer->mData->mShowCursor = false;
    CGSResWin* menu = Shoot(3);
    m.close();
    ASSERT_NE(menu, nullptr) << "the shot found no menu";
    EXPECT_EQ(menu->Title(), "Menu");
    ASSERT_EQ(menu->dlb->ListCount(), 2);
    EXPECT_EQ(menu->dlb->Cell(0, 0), "Menu Bar");
    ASSERT_TRUE(menu->RowWindow(1));
    EXPECT_EQ(menu->RowWindow(1)->mLeft, at.left);
    EXPECT_EQ(menu->RowWindow(1)->mTop, at.top);
    EXPECT_EQ(menu->RowWindow(1)->mWidth, at.width);
    EXPECT_EQ(menu->RowWindow(1)->mHeight, at.height);

    // With the bar: from the strip's left of the menu less 30 to the menu's bottom and 30 more.
    const std::string withBar = dir + "/bar.png";
    ASSERT_TRUE(AddAndSave(*menu, withBar));
    EXPECT_EQ(Size(withBar), std::to_string(at.width + 60) + "x" + std::to_string(at.top + at.height + 30));
    EXPECT_EQ(SameRect(withBar, 0, 0, dir + "/root.png", at.left - 30, 0, at.width + 60, at.top, dir), 0);
    EXPECT_EQ(SameRect(withBar, 30, at.top, dir + "/root.png", at.left, at.top, at.width, at.height, dir), 0);

    // Without it: exactly the menu.
    ClickRowCheck(*menu, 0);
    ASSERT_TRUE(WaitFor([&] { return menu->sscc->mOrg && menu->sscc->mOrg->Width() == at.width; }, 5000));
    const std::string alone = dir + "/menu.png";
    ASSERT_TRUE(AddAndSave(*menu, alone));
    EXPECT_EQ(Size(alone), std::to_string(at.width) + "x" + std::to_string(at.height));
    EXPECT_EQ(SameRect(alone, 0, 0, dir + "/root.png", at.left, at.top, at.width, at.height, dir), 0);
    ScreenShotModule::ResetForTests();
    Settle(300);
  }
}

// ----- the countdown under real clicks -----------------------------------------------------------

TEST_F(ShotChecks, CountdownTakesNoFocusAndItsButtonsWork) {
  int shutters = 0;
  ScreenShotModule::SetShutterRecorder([&] { ++shutters; });
  OtherProgram other;
  ASSERT_TRUE(other.Started());
  ASSERT_NE(other.Window("P", 300, 150, 300, 200, "CC2222"), 0u);
  ASSERT_NE(other.Id(other.Ask("menu 100 22"), "menu"), 0u);
  const std::string active = NetActiveWindow();

  ScreenShotModule::DoStartScreenShot(0, 8);
  ASSERT_TRUE(WaitFor([] { return CountWin::Existing() && CountWin::Existing()->Visible(); }, 5000));
  Settle(500);
  CountWin& count = *CountWin::Existing();
  ASSERT_EQ(ScreenShotModule::gShotTimer->mData->mShotMode, 0);

  // Pause: the count stands; the other program keeps the focus and its menu.
  ClickIn(count, *count.pauseBtn, 12, 12);
  ASSERT_TRUE(WaitFor([] { return ScreenShotModule::gShotTimer->mPause; }, 5000));
  const std::string shown = count.TimerText->Text();
  Settle(1500);
  EXPECT_EQ(count.TimerText->Text(), shown);
  EXPECT_EQ(NetActiveWindow(), active);
  EXPECT_EQ(other.Ask("state"), "menu open");
  // Restart, then the shutter button: the shot follows at once.
  ClickIn(count, *count.pauseBtn, 12, 12);
  ASSERT_TRUE(WaitFor([] { return !ScreenShotModule::gShotTimer->mPause; }, 5000));
  EXPECT_EQ(other.Ask("state"), "menu open");
  EXPECT_EQ(shutters, 0);
  ClickIn(count, *count.shatterBtn, 12, 12);
  ASSERT_TRUE(WaitFor([] { return ScreenShotModule::ResultWindowCount() == 1; }, 5000));
  EXPECT_EQ(shutters, 1);
  EXPECT_EQ(CountWin::Existing(), nullptr);
  ScreenShotModule::ResetForTests();
  ScreenShotModule::SetShutterRecorder([&] { ++shutters; });
  Settle(300);

  // The close button and the close box: no shot, no window; it opens again where it was moved.
  struct Case {
    const char* how;
    bool closeBox;
  };
  int movedLeft = 0, movedTop = 0;
  for (Case c : {Case{"close button", false}, Case{"close box", true}}) {
    SCOPED_TRACE(c.how);
    ScreenShotModule::DoStartScreenShot(0, 2);
    ASSERT_TRUE(WaitFor([] { return CountWin::Existing() && CountWin::Existing()->Visible(); }, 5000));
    Settle(300);
    CountWin& w = *CountWin::Existing();
    if (movedLeft != 0) {
      EXPECT_EQ(w.Left(), movedLeft);
      EXPECT_EQ(w.Top(), movedTop);
    }
    const unsigned long id = windowtest::WindowId(w);
    const int oldLeft = w.Left();
    windowtest::Xdo("windowmove " + std::to_string(id) + " " + std::to_string(oldLeft > 600 ? 500 : 700) + " 120");
    ASSERT_TRUE(WaitFor([&] { return w.Left() != oldLeft && ScreenShotModule::gCountWinLeft == w.Left(); }, 5000));
    Settle(300);
    movedLeft = w.Left();
    movedTop = w.Top();
    if (c.closeBox) {
      ASSERT_EQ(std::system(("wmctrl -i -c " + std::to_string(id)).c_str()), 0) << "wmctrl is missing";
    } else {
      ClickIn(w, *w.closeBtn, 12, 12);
    }
    ASSERT_TRUE(WaitFor([] { return CountWin::Existing() == nullptr; }, 5000));
    Settle(2500);  // past the time the shot was due
    EXPECT_EQ(shutters, 1);
    EXPECT_EQ(ScreenShotModule::ResultWindowCount(), 0);
  }
  ScreenShotModule::DoStartScreenShot(0, 8);
  ASSERT_TRUE(WaitFor([] { return CountWin::Existing() && CountWin::Existing()->Visible(); }, 5000));
  Settle(300);
  EXPECT_EQ(CountWin::Existing()->Left(), movedLeft);
  EXPECT_EQ(CountWin::Existing()->Top(), movedTop);
}

// ----- the result window under real clicks -------------------------------------------------------

TEST_F(ShotChecks, TheResultWindowsListAndViewUnderRealClicks) {
  // A compositor keeps every window's covered part, so a window brought to the front shows whole.
  ASSERT_EQ(std::system("command -v xcompmgr >/dev/null"), 0) << "xcompmgr is missing";
  compositor = fork();
  if (compositor == 0) {
    execlp("xcompmgr", "xcompmgr", static_cast<char*>(nullptr));
    _exit(127);
  }
  Settle(800);
  OtherProgram other;
  ASSERT_TRUE(other.Started());
  // P, Q, R overlapping, R frontmost.
  const unsigned long p = other.Window("P", 100, 100, 240, 160, "CC2222");
  const unsigned long q = other.Window("Q", 180, 150, 240, 160, "22CC22");
  const unsigned long r = other.Window("R", 260, 200, 240, 160, "2222CC");
  ASSERT_TRUE(p && q && r);
  MoveToDesktop(1500, 700);
  ScreenShotModule::Init();
  ScreenShotModule::gShotTimer->mData->mShowCursor = false;
  CGSResWin* shot = Shoot(0);
  ASSERT_NE(shot, nullptr);
  ASSERT_EQ(shot->dlb->ListCount(), 3);
  auto handles = [&] {
    std::vector<unsigned long> out;
    for (int i = 0; i < shot->dlb->ListCount(); ++i)
      out.push_back(shot->RowWindow(i) ? static_cast<unsigned long>(shot->RowWindow(i)->mHandle) : 0);
    return out;
  };
  ASSERT_EQ(handles(), (std::vector<unsigned long>{r, q, p}));
  auto colourAtOverlap = [&] {
    // A point of every window's client area: its place in the composition, which starts at P's
    // frame, the leftmost and topmost.
    int left = 99999, top = 99999;
    for (int i = 0; i < shot->dlb->ListCount(); ++i) {
      left = std::min(left, static_cast<int>(shot->RowWindow(i)->mLeft));
      top = std::min(top, static_cast<int>(shot->RowWindow(i)->mTop));
    }
    const int x = 300 - left, y = 230 - top;
    return shot->sscc->mOrg ? shot->sscc->mOrg->RGBSurface()->Pixel(x, y) : 0u;
  };
  EXPECT_EQ(colourAtOverlap(), 0x2222CCu);

  // P's row dragged to the top: P is frontmost in the next composition.
  // Each step is given time to arrive: on a busy machine motion that comes in one burst after the
  // press reads as a click.
  MoveToIn(*shot, *shot->dlb, PreviewX(*shot), RowY(2));
  Settle(100);
  windowtest::Press();
  Settle(100);
  for (int i = 1; i <= 6; ++i) {
    MoveToIn(*shot, *shot->dlb, PreviewX(*shot), RowY(2) + (kHeading + 2 - RowY(2)) * i / 6);
    Settle(40);
  }
  Settle(100);
  windowtest::Release();
  ASSERT_TRUE(WaitFor([&] { return handles() == std::vector<unsigned long>{p, r, q}; }, 5000));
  EXPECT_TRUE(WaitFor([&] { return colourAtOverlap() == 0xCC2222u; }, 5000)) << std::hex << colourAtOverlap();

  // A double click leaves its row alone checked.
  MoveToIn(*shot, *shot->dlb, PreviewX(*shot), RowY(1));
  windowtest::Xdo("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WaitFor([&] {
    return !shot->dlb->CellCheck(0, 0) && shot->dlb->CellCheck(1, 0) && !shot->dlb->CellCheck(2, 0);
  }, 5000));
  Settle(400);
  // None checked: the view is empty and Add adds nothing.
  ClickRowCheck(*shot, 1);
  ASSERT_TRUE(WaitFor([&] { return !shot->dlb->CellCheck(1, 0); }, 5000));
  ASSERT_TRUE(WaitFor([&] { return !shot->mHasPicture; }, 5000));
  ClickIn(*shot, *shot->PushButton1, 40, 10);
  Settle(600);
  EXPECT_TRUE(SnapquilModule::gData.empty());

  // At zoom 0.5 a drag of 10 pixels moves the selected window by 20 in the next picture.
  ClickRowCheck(*shot, 0);  // P
  ClickRowCheck(*shot, 1);  // R
  ASSERT_TRUE(WaitFor([&] { return shot->mHasPicture; }, 5000));
  for (int i = 0; i < 12 && shot->sscc->Ratio() > 0.5; ++i) {
    ClickIn(*shot, *shot->ZoomOutBtn, 12, 11);
    Settle(150);
  }
  ASSERT_DOUBLE_EQ(shot->sscc->Ratio(), 0.5) << "zoom out at " << shot->ZoomOutBtn->Left() << "," << shot->ZoomOutBtn->Top()
      << " of " << shot->Width() << "x" << shot->Height() << ", Add at " << shot->PushButton1->Left() << ", enabled " << shot->ZoomOutBtn->Enabled();
  const std::string before = dir + "/before.png", after = dir + "/after.png";
  ASSERT_TRUE(AddAndSave(*shot, before));
  MoveToIn(*shot, *shot->dlb, PreviewX(*shot), RowY(0));  // select P
  windowtest::Xdo("click 1");
  ASSERT_TRUE(WaitFor([&] { return shot->dlb->ListIndex() == 0; }, 5000));
  const int vx = shot->sscc->Width() / 2, vy = shot->sscc->Height() / 2;
  MoveToIn(*shot, *shot->sscc, vx, vy);
  windowtest::Press();
  for (int i = 1; i <= 5; ++i) MoveToIn(*shot, *shot->sscc, vx + 2 * i, vy);
  Settle(100);
  windowtest::Release();
  Settle(400);
  ASSERT_TRUE(AddAndSave(*shot, after));
  // P's place against R's, from the pictures alone.
  auto offset = [&](const std::string& png) {
    const std::string pb = ColourBox(png, "CC2222"), rb = ColourBox(png, "2222CC");
    int pw, ph, px, py, rw, rh, rx, ry;
    if (std::sscanf(pb.c_str(), "%dx%d+%d+%d", &pw, &ph, &px, &py) != 4 ||
        std::sscanf(rb.c_str(), "%dx%d+%d+%d", &rw, &rh, &rx, &ry) != 4)
      return -9999;
    return (rx + rw) - px;  // R's right edge is never covered; P's left edge neither
  };
  EXPECT_EQ(offset(before) - offset(after), 20) << ColourBox(before, "CC2222") << " " << ColourBox(after, "CC2222");
}

// ----- windows that go while the capture runs ----------------------------------------------------

// The X11 window server, with the other program's desktop window and one of its windows destroyed
// right after they were listed: the capture then finds them gone.
class VanishingServer : public plugins::WindowServerMBS {
 public:
  VanishingServer(std::shared_ptr<plugins::WindowServerMBS> inner, OtherProgram& other)
      : mInner(std::move(inner)), mOther(other) {}
  std::vector<plugins::ServerProcess> Processes() override { return mInner->Processes(); }
  bool OnScreenWindows(std::int32_t pid, std::vector<plugins::ServerWindow>& windows) override {
    const bool found = mInner->OnScreenWindows(pid, windows);
    if (pid == plugins::kDesktopProcessID && !mDesktopGone) {
      mDesktopGone = mOther.Ask("closedesktop") == "ok";
    } else if (pid == static_cast<std::int32_t>(mOtherPid) && !mWindowGone) {
      mWindowGone = mOther.Ask("close Q") == "ok";
    }
    return found;
  }
  bool WindowInfo(std::int32_t handle, plugins::ServerWindow& window) override {
    return mInner->WindowInfo(handle, window);
  }
  platform::PicturePtr WindowListImage(double left, double top, double width, double height, int listOption,
                                       std::int32_t window, int imageOption) override {
    return mInner->WindowListImage(left, top, width, height, listOption, window, imageOption);
  }
  void BeginCapture() override { mInner->BeginCapture(); }
  void EndCapture() override { mInner->EndCapture(); }

  long mOtherPid = 0;
  bool mDesktopGone = false, mWindowGone = false;

 private:
  std::shared_ptr<plugins::WindowServerMBS> mInner;
  OtherProgram& mOther;
};

TEST_F(ShotChecks, WindowsThatGoDuringTheCaptureLeaveAShot) {
  OtherProgram other;
  ASSERT_TRUE(other.Started());
  ASSERT_NE(other.Id(other.Ask("desktop 0 0 1824 768 336699"), "desktop"), 0u);
  const unsigned long p = other.Window("P", 100, 100, 240, 160, "CC2222");
  ASSERT_NE(other.Window("Q", 180, 150, 240, 160, "22CC22"), 0u);
  ASSERT_NE(p, 0u);
  auto server = std::make_shared<VanishingServer>(plugins::NewX11WindowServerMBS(), other);
  server->mOtherPid = std::stol(Sh("xprop -id " + std::to_string(p) + " _NET_WM_PID | awk '{print $3}'"));
  plugins::SetWindowServerMBS(server);
  ScreenShotModule::Init();
  ScreenShotModule::gShotTimer->mData->mShowDesktopPic = true;

  CGSResWin* shot = Shoot(0);
  ASSERT_NE(shot, nullptr);
  EXPECT_TRUE(server->mDesktopGone);
  EXPECT_TRUE(server->mWindowGone);
  bool pListed = false;
  for (int i = 0; i < shot->dlb->ListCount(); ++i)
    if (shot->RowWindow(i) && static_cast<unsigned long>(shot->RowWindow(i)->mHandle) == p) pListed = true;
  EXPECT_TRUE(pListed);
  EXPECT_TRUE(shot->mHasPicture);
  // The options still recompose with the desktop gone.
  ClickIn(*shot, *shot->DesktopCB, 8, 10);
  ClickIn(*shot, *shot->DesktopCB, 8, 10);
  Settle(400);
  EXPECT_TRUE(shot->mHasPicture);
  EXPECT_EQ(ScreenShotModule::ResultWindowCount(), 1);
}

}  // namespace
