// Controls locked to the window's edges, text areas, rectangles, arrows, the progress wheel and
// the live modifier keys, under real input.
#include <gtest/gtest.h>

#include <string>

#include "platform/controls.h"
#include "platform/keyboard.h"
#include "platform/listbox.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

TEST(Locks, ControlsLockedToTheEdgesFollowAResize) {
  platform::Window w;
  w.SetBounds(100, 100, 230, 200);
  auto& list = w.Add<platform::Listbox>("ListD", 0, 40, 230, 160);
  list.LockRight = list.LockBottom = true;
  auto& corner = w.Add<platform::Rectangle>("Corner", 200, 5, 24, 22);
  corner.LockLeft = false;
  corner.LockRight = true;
  corner.SetFillColor(0x2080F0);
  corner.SetBorderWidth(0);
  auto& still = w.Add<platform::Rectangle>("Still", 5, 5, 20, 20);
  int resizes = 0;
  w.OnResized = [&] { ++resizes; };
  wt::ShowAndWait(w);
  // As the user's drag of the frame: the window manager resizes the client window.
  ShellOutput("xdotool windowsize " + std::to_string(wt::WindowId(w)) + " 300 260");
  ASSERT_TRUE(WaitFor([&] { return w.Width() == 300 && w.Height() == 260; }, 5000));
  Settle(200);
  EXPECT_GE(resizes, 1);
  EXPECT_EQ(list.Width(), 300);
  EXPECT_EQ(list.Height(), 220);
  EXPECT_EQ(list.Top(), 40);
  EXPECT_EQ(corner.Left(), 270);
  EXPECT_EQ(corner.Width(), 24);
  EXPECT_EQ(still.Left(), 5);
  EXPECT_EQ(wt::WindowPixel(w, 280, 10), "#2080F0");
}

TEST(MoreControls, TextAreaArrowsAndRectangle) {
  platform::Window w;
  w.SetBounds(100, 100, 300, 200);
  auto& area = w.Add<platform::TextArea>("PreviewEF", 10, 10, 200, 100);
  auto& arrows = w.Add<platform::UpDownArrows>("ListDAD", 220, 10, 13, 23);
  auto& rect = w.Add<platform::Rectangle>("Frame", 220, 120, 40, 30);
  rect.SetFillColor(0xF0E000);
  rect.SetBorderColor(0x102030);
  rect.SetBorderWidth(2);
  int changes = 0, ups = 0, downs = 0;
  area.OnTextChange = [&] { ++changes; };
  arrows.OnUp = [&] { ++ups; };
  arrows.OnDown = [&] { ++downs; };
  wt::ShowAndWait(w);

  wt::MoveTo(w, 50, 50);
  wt::Xdo("click 1");
  wt::Xdo("type --delay 30 ab");
  // The arrows take no focus: typing goes on in the text area.
  wt::MoveTo(w, 226, 14);
  wt::Xdo("click 1");
  wt::MoveTo(w, 226, 29);
  wt::Xdo("click --repeat 2 --delay 300 1");
  wt::Xdo("key Return");
  wt::Xdo("type c");
  Settle(200);
  EXPECT_EQ(area.Text(), "ab\nc");
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(downs, 2);
  area.SetText("ab\nc");
  EXPECT_EQ(changes, 4);

  EXPECT_EQ(wt::WindowPixel(w, 240, 135), "#F0E000");
  EXPECT_EQ(wt::WindowPixel(w, 221, 135), "#102030");
}

TEST(MoreControls, TheProgressWheelTurnsWhileShownAndStopsWhenHidden) {
  const std::string dir = testsupport::ScratchDir("wheel");
  platform::Window w;
  w.SetBounds(100, 100, 100, 100);
  auto& wheel = w.Add<platform::ProgressWheel>("WaitPW", 30, 30, 32, 32);
  wt::ShowAndWait(w);
  auto differs = [&] {
    wt::CaptureWindow(w, 30, 30, 32, 32, dir + "/a.png");
    Settle(250);
    wt::CaptureWindow(w, 30, 30, 32, 32, dir + "/b.png");
    return wt::DifferingPixels(dir + "/a.png", dir + "/b.png");
  };
  EXPECT_GT(differs(), 0);
  wheel.SetVisible(false);
  Settle(100);
  EXPECT_EQ(differs(), 0);
}

TEST(Keyboard, ModifierKeysAreReadLiveAndTicksCountSixtyASecond) {
  platform::Window w;
  w.SetBounds(100, 100, 100, 100);
  wt::ShowAndWait(w);
  struct Case {
    const char* key;
    bool (*down)();
  };
  for (Case c : {Case{"shift", platform::AsyncShiftKeyDown}, Case{"alt", platform::AsyncOptionKeyDown},
                 Case{"ctrl", platform::AsyncCommandKeyDown}}) {
    SCOPED_TRACE(c.key);
    EXPECT_FALSE(c.down());
    // No event is processed between the key and the question.
    ShellOutput(std::string("xdotool keydown ") + c.key);
    EXPECT_TRUE(c.down());
    ShellOutput(std::string("xdotool keyup ") + c.key);
    EXPECT_FALSE(c.down());
  }
  const auto t0 = platform::Ticks();
  Settle(500);
  const auto elapsed = platform::Ticks() - t0;
  EXPECT_GE(elapsed, 29);
  EXPECT_LE(elapsed, 40);
}

}  // namespace
