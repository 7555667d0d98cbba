// What the window manager does to a window reaches it as events: activation, minimizing, the close
// box; a floating window takes no focus; one window per class through its accessor.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <string>

#include "platform/controls.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using platform::Window;
using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

unsigned long ActiveWindow() {
  const std::string id = ShellOutput("xdotool getactivewindow");
  return id.find_first_of("0123456789") == std::string::npos ? 0 : std::stoul(id);
}

TEST(WindowEvents, ActivationAndMinimizingAsTheWindowManagerReportsThem) {
  Window w;
  w.SetBounds(100, 100, 230, 200);
  int activations = 0, minimizes = 0, restores = 0;
  w.OnActivate = [&] { ++activations; };
  w.OnMinimize = [&] { ++minimizes; };
  w.OnRestore = [&] { ++restores; };
  wt::ShowAndWait(w);
  EXPECT_GE(activations, 1);
  // The window manager names the active window once it has given it the focus.
  EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == wt::WindowId(w); }, 5000))
      << "active: " << ActiveWindow() << ", ours: " << wt::WindowId(w);

  w.Minimize();
  ASSERT_TRUE(WaitFor([&] { return minimizes == 1; }, 5000));
  EXPECT_TRUE(w.IsMinimized());
  const std::string state = "xprop -id " + std::to_string(wt::WindowId(w)) + " _NET_WM_STATE";
  EXPECT_TRUE(WaitFor([&] { return ShellOutput(state).find("_NET_WM_STATE_HIDDEN") != std::string::npos; }, 5000))
      << ShellOutput(state);
  w.Restore();
  EXPECT_TRUE(WaitFor([&] { return restores == 1; }, 5000));
  EXPECT_FALSE(w.IsMinimized());
}

TEST(WindowEvents, AFloatingWindowTakesNoFocus) {
  Window doc;
  doc.SetBounds(100, 100, 230, 200);
  wt::ShowAndWait(doc);
  Window floating(Window::Frame::FloatingNoFocus);
  floating.SetBounds(400, 100, 100, 60);
  floating.Show();
  Settle(500);
  EXPECT_TRUE(floating.Visible());
  EXPECT_EQ(ActiveWindow(), wt::WindowId(doc));
}

TEST(WindowEvents, TheCloseBoxAsksCancelCloseFirst) {
  for (bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "closed");
    Window w;
    w.SetBounds(100, 100, 230, 200);
    w.SetTitle("Closing");
    int closes = 0;
    w.OnCancelClose = [&] { return cancel; };
    w.OnClose = [&] { ++closes; };
    wt::ShowAndWait(w);
    // As the user's click on the close box: the window manager asks the window to close.
    ShellOutput("wmctrl -i -c " + std::to_string(wt::WindowId(w)));
    Settle(600);
    EXPECT_EQ(closes, cancel ? 0 : 1);
    EXPECT_EQ(w.Visible(), cancel);
    EXPECT_EQ(w.IsClosed(), !cancel);
  }
}

class Palette : public Window {
 public:
  Palette() { OnOpen = [] { ++opens; }; }
  static int opens;
};
int Palette::opens = 0;

TEST(WindowEvents, OneWindowPerClassAndNeverAClosingOne) {
  using Accessor = platform::SingleWindow<Palette>;
  EXPECT_EQ(Accessor::Existing(), nullptr);
  Palette& first = Accessor::Get();
  EXPECT_EQ(&Accessor::Get(), &first);
  first.SetBounds(100, 100, 120, 80);
  wt::ShowAndWait(first);
  Palette* seenWhileClosing = &first;
  first.OnClose = [&] { seenWhileClosing = Accessor::Existing(); };
  first.Close();
  EXPECT_EQ(seenWhileClosing, nullptr);
  EXPECT_EQ(Accessor::Existing(), nullptr);
  Palette& second = Accessor::Get();
  second.SetBounds(100, 100, 120, 80);
  wt::ShowAndWait(second);
  EXPECT_EQ(Palette::opens, 2);
  EXPECT_FALSE(second.IsClosed());
  second.Close();
}

class Tracked : public Window {
 public:
  ~Tracked() override {
    if (gone) *gone = true;
  }
  bool* gone = nullptr;
};

TEST(WindowEvents, AReleasedWindowOutlivesALoopNestedAfterItsRelease) {
  // Released from a handler of the running loop, then a modal window's loop runs longer than the
  // release waits: the window is taken apart only once that loop is done, never inside it.
  using Accessor = platform::SingleWindow<Tracked>;
  bool gone = false, goneInNested = true;
  QEventLoop running;
  QTimer::singleShot(0, [&] {
    Tracked& w = Accessor::Get();
    w.gone = &gone;
    w.SetBounds(100, 100, 120, 80);
    w.Show();
    w.Close();
    EXPECT_EQ(Accessor::Existing(), nullptr);
    QEventLoop nested;
    QTimer::singleShot(1000, &nested, &QEventLoop::quit);
    nested.exec();
    goneInNested = gone;
    QTimer::singleShot(1000, &running, &QEventLoop::quit);
  });
  running.exec();
  EXPECT_FALSE(goneInNested);
  EXPECT_TRUE(gone) << "the released window was never taken apart";
}

}  // namespace
