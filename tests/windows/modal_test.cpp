// Modal runs and keys: timers and threads go on inside ShowModal; Return and Escape press only the
// default and the cancel button.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/controls.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using testsupport::Settle;
namespace wt = windowtest;

// The timer closes the window from inside the modal run: at 20 ms a tick, the tenth comes after
// about 200 ms. Until then ShowModal has not returned, so both counters can grow only if timers
// and threads are served within it.
TEST(ModalWindow, TimersAndThreadsGoOnAndCloseEndsTheRun) {
  platform::Window w(platform::Window::Frame::MovableModal);
  w.SetBounds(200, 200, 200, 100);
  int ticks = 0, steps = 0;
  platform::Timer timer([&] {
    if (++ticks == 10) w.Close();
  });
  timer.SetPeriod(20);
  timer.SetMode(platform::Timer::ModeMultiple);
  // The loop has no exit of its own; Kill at the end of the test stops it. It writes to the local
  // steps by reference, so it has to be stopped before the test returns.
  auto thread = std::make_shared<platform::FunctionThread>([&] {
    for (;;) {
      ++steps;
      platform::Thread::Sleep(10);
    }
  });
  thread->Start();
  bool closed = false;
  w.OnClose = [&] { closed = true; };
  w.ShowModal();
  EXPECT_TRUE(closed);
  // Exactly ten: the tenth tick calls Close, and an eleventh would mean that the run went on after
  // it.
  EXPECT_EQ(ticks, 10);
  EXPECT_GT(steps, 3);
  EXPECT_TRUE(w.IsClosed());
  EXPECT_FALSE(w.Visible());
  thread->Kill();
  timer.SetMode(platform::Timer::ModeOff);
}

TEST(ModalWindow, ShownFromAThreadItRunsOnTheMainContextWhileTheThreadWaits) {
  platform::Window w(platform::Window::Frame::MovableModal);
  w.SetBounds(200, 200, 200, 100);
  // returnedBeforeClose starts as true, so the test also fails if the closer never reaches its
  // fifth tick and overwrites it.
  bool openedOnMain = false, returned = false, returnedBeforeClose = true;
  w.OnOpen = [&] { openedOnMain = !platform::CurrentThreadIsFiber(); };
  // The modal run owns the event loop: what closes it runs inside, as a user's click would.
  int shownTicks = 0;
  platform::Timer closer([&] {
    // Only ticks with the window up are counted, so it stays shown for roughly 200 ms (5 x 40)
    // first. If ShowModal did not hold the thread, returned would already be true when it is
    // copied here.
    if (w.Visible() && ++shownTicks == 5) {
      returnedBeforeClose = returned;
      w.Close();
    }
  });
  closer.SetPeriod(40);
  closer.SetMode(platform::Timer::ModeMultiple);
  auto thread = std::make_shared<platform::FunctionThread>([&] {
    w.ShowModal();
    returned = true;
  });
  thread->Start();
  EXPECT_TRUE(testsupport::WaitFor([&] { return returned; }, 10000));
  closer.SetMode(platform::Timer::ModeOff);
  EXPECT_TRUE(openedOnMain);
  EXPECT_FALSE(returnedBeforeClose);
  EXPECT_TRUE(w.IsClosed());
}

TEST(ModalWindow, ReturnAndEscapePressOnlyTheDefaultAndCancelButtons) {
  struct Case {
    const char* key;
    bool withDefault, withCancel;
    int wantOk, wantCancel, wantOther;
  };
  const Case cases[] = {
      {"Return", true, true, 1, 0, 0},
      {"Escape", true, true, 0, 1, 0},
      {"Return", false, true, 0, 0, 0},
      {"Escape", true, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.withDefault ? " default" : "") + (c.withCancel ? " cancel" : ""));
    platform::Window w(platform::Window::Frame::MovableModal);
    w.SetBounds(200, 200, 260, 100);
    // This button has neither role and is added first, so a key that merely pressed the first
    // button would show up in nOther.
    auto& other = w.Add<platform::PushButton>("Other", 10, 60, 70, 24);
    auto& ok = w.Add<platform::PushButton>("OK", 180, 60, 70, 24);
    auto& cancel = w.Add<platform::PushButton>("Cancel", 100, 60, 70, 24);
    other.SetCaption("A&B");
    ok.SetCaption("OK");
    cancel.SetCaption("Cancel");
    ok.SetDefault(c.withDefault);
    cancel.SetCancel(c.withCancel);
    int nOk = 0, nCancel = 0, nOther = 0;
    ok.OnAction = [&] { ++nOk; };
    cancel.OnAction = [&] { ++nCancel; };
    other.OnAction = [&] { ++nOther; };
    // Shown without a modal run, so that the test itself goes on to send the key and read the
    // counters.
    wt::ShowAndWait(w);
    wt::Xdo(std::string("key ") + c.key);
    Settle(200);
    EXPECT_EQ(nOk, c.wantOk);
    EXPECT_EQ(nCancel, c.wantCancel);
    EXPECT_EQ(nOther, c.wantOther);
    EXPECT_EQ(other.Caption(), "A&B");
    w.Close();
  }
}

TEST(Label, ASize11LabelInA20PixelBoxLeavesNoGlyphPixelOutsideIt) {
  const std::string dir = testsupport::ScratchDir("label11");
  platform::Window w;
  w.SetBounds(200, 200, 200, 80);
  auto back = platform::Picture::New(200, 80);  // white
  w.SetBackdrop(back);
  auto& label = w.Add<platform::Label>("Title", 20, 30, 160, 20);
  // Descenders and accented capitals reach for the lower and upper edges of the box, where a glyph
  // would spill over first.
  label.SetText("Tqgjy|ÅÉ Ég");
  label.SetTextSize(11);
  label.SetBold(true);
  wt::ShowAndWait(w);
  const std::string shot = dir + "/shot.png";
  wt::CaptureWindow(w, 0, 0, 200, 80, shot);
  // Outside the box everything is white; inside, the text left dark pixels.
  std::string outside = testsupport::ShellOutput(
      "convert " + shot + " -fill white -draw 'rectangle 20,30 179,49' -format '%[fx:minima.r*255]' info:");
  std::string inside = testsupport::ShellOutput("convert " + shot +
                                                " -crop 160x20+20+30 +repage -format '%[fx:minima.r*255]' info:");
  // The white rectangle covers just the label's box, corners included (20 + 160 - 1 = 179, 30 + 20
  // - 1 = 49), so the darkest red value left is that of the surroundings; one darker pixel there
  // brings it below 255.
  EXPECT_EQ(outside, "255");
  // Guards the check above: a label that drew nothing would also leave the outside white.
  EXPECT_LT(std::atof(inside.c_str()), 100);
}

}  // namespace
