// The countdown window on a display with a window manager: it stays above windows raised or
// activated after it, takes no focus, leaves an open menu open, and its option boxes use the
// small caption size.
#include <gtest/gtest.h>

#include <QMenu>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "screenshot/screenshot_module.h"
#include "screenshot/shot_timer.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

// The client windows as the window manager stacks them, lowest first.
std::vector<unsigned long> Stacking() {
  std::istringstream in(testsupport::ShellOutput("xprop -root -notype _NET_CLIENT_LIST_STACKING"));
  std::vector<unsigned long> ids;
  std::string word;
  while (in >> word) {
    if (!word.empty() && word.back() == ',') word.pop_back();
    if (word.rfind("0x", 0) == 0) ids.push_back(std::stoul(word, nullptr, 16));
  }
  return ids;
}

int StackPosition(unsigned long id) {
  const std::vector<unsigned long> ids = Stacking();
  for (size_t i = 0; i < ids.size(); ++i)
    if (ids[i] == id) return static_cast<int>(i);
  return -1;
}

std::string ActiveWindow() { return testsupport::ShellOutput("xdotool getactivewindow 2>/dev/null"); }

class CountdownWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::OnXDisplay());
    ScreenShotModule::SetShutterRecorder([] {});
  }
  void TearDown() override {
    ScreenShotModule::ResetForTests();
    ScreenShotModule::SetShutterRecorder(nullptr);
  }
  // Starts a long countdown and waits until its window shows.
  CountWin& StartCountdown() {
    ScreenShotModule::DoStartScreenShot(0, 60);
    EXPECT_TRUE(testsupport::WaitFor([] { return CountWin::Existing() && CountWin::Existing()->Visible(); }, 3000));
    testsupport::Settle(500);
    return *CountWin::Existing();
  }
};

TEST_F(CountdownWindow, StaysAboveWindowsRaisedAfterItAndTakesNoFocus) {
  // A normal window where the countdown will show, active before it opens.
  platform::Screen main(0);
  auto other = std::make_unique<platform::Window>();
  other->SetBounds(main.Width() / 2 - 300, main.Height() / 2, 600, main.Height() / 2 - 20);
  other->Add<platform::Canvas>("Back", 0, 0, 600, 400).SetBackdrop(windowtest::Solid(600, 400, 0x3050A0));
  windowtest::ShowAndWait(*other);
  const std::string otherId = std::to_string(windowtest::WindowId(*other));
  windowtest::Xdo("windowactivate --sync " + otherId);
  testsupport::Settle(300);
  const std::string active = ActiveWindow();
  ASSERT_EQ(active.substr(0, active.find('\n')), otherId);

  CountWin& count = StartCountdown();
  const unsigned long countId = windowtest::WindowId(count);
  EXPECT_EQ(ActiveWindow(), active) << "the countdown took the focus";
  // A point of its own background, right of the buttons and below the shadow box's caption.
  const int px = 190, py = 118;
  EXPECT_EQ(windowtest::WindowPixel(count, px, py), "#DFFFEA");

  for (const std::string how : {"windowraise ", "windowactivate --sync "}) {
    windowtest::Xdo(how + otherId);
    testsupport::Settle(400);
    EXPECT_GT(StackPosition(countId), StackPosition(windowtest::WindowId(*other))) << how;
    EXPECT_EQ(windowtest::ScreenPixel(count.Left() + px, count.Top() + py), "#DFFFEA") << how;
    EXPECT_EQ(ActiveWindow(), active) << how;
  }

  // The option boxes' captions are the small size.
  for (platform::CheckBox* box : {count.BackCB, count.CursorCB, count.DesktopCB, count.IconCB, count.ShadowCB})
    EXPECT_EQ(box->TextSize(), 10) << box->Caption();
  other->Close();
}

TEST_F(CountdownWindow, AnOpenMenuStaysOpenWhileItOpensAndCounts) {
  QMenu menu;
  for (const char* item : {"One", "Two", "Three"}) menu.addAction(item);
  menu.popup(QPoint(100, 100));
  ASSERT_TRUE(testsupport::WaitFor([&] { return menu.isVisible(); }, 3000));
  testsupport::Settle(300);

  StartCountdown();
  // Several ticks, each writing the seconds left.
  testsupport::Settle(1200);
  EXPECT_TRUE(menu.isVisible());
  menu.close();
}

}  // namespace
