// Pop-up menus at the mouse, answered with real keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using platform::MenuItem;
namespace wt = windowtest;

TEST(PopUpMenu, KeysChooseAnItemAndEscapeChoosesNothing) {
  platform::Window w;
  w.SetBounds(100, 100, 300, 300);
  wt::ShowAndWait(w);
  wt::MoveTo(w, 50, 50);

  auto menu = MenuItem::New();
  menu->Append(MenuItem::New("-", "dash"));  // a row of text, not a separator
  menu->Append(MenuItem::Separator());
  menu->Append(MenuItem::New("A&B", "amp"));
  auto sub = MenuItem::New("More");
  sub->Append(MenuItem::New("Deep", "deep"));
  menu->Append(sub);

  struct Case {
    const char* keys;
    const char* wantTag;  // nullptr: nothing chosen
  };
  const Case cases[] = {
      {"Down Return", "dash"},
      {"Down Down Return", "amp"},  // the separator is skipped
      {"Down Down Down Right Return", "deep"},
      {"Escape", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // The keys come from outside while PopUp waits; a timer meanwhile shows the loop goes on.
    std::system(("(sleep 0.6; xdotool key --delay 80 " + std::string(c.keys) + ") &").c_str());
    int ticks = 0;
    platform::Timer t([&] { ++ticks; });
    t.SetPeriod(50);
    t.SetMode(platform::Timer::ModeMultiple);
    platform::MenuItemPtr chosen = menu->PopUp();
    t.SetMode(platform::Timer::ModeOff);
    EXPECT_GT(ticks, 5);
    if (c.wantTag) {
      ASSERT_NE(chosen, nullptr);
      EXPECT_EQ(chosen->Tag, c.wantTag);
    } else {
      EXPECT_EQ(chosen, nullptr);
    }
    testsupport::Settle(200);
  }
}

TEST(PopUpMenu, TheTestResponderAnswersWithoutShowingAnything) {
  auto menu = MenuItem::New();
  menu->Append(MenuItem::New("One", "1"));
  menu->Append(MenuItem::New("Two", "2"));
  MenuItem::SetTestResponder([](const MenuItem& m) { return m.Item(1); });
  auto chosen = menu->PopUp();
  MenuItem::SetTestResponder({});
  ASSERT_NE(chosen, nullptr);
  EXPECT_EQ(chosen->Tag, "2");
}

}  // namespace

// A press whose MouseDown shows a menu and claims the press: the release goes to the menu, so the
// press ends when the handler returns, and the next press reaches the control again.
TEST(PopUpMenu, APressThatOpenedAMenuEndsWithIt) {
  platform::Window w;
  w.SetBounds(100, 100, 300, 300);
  auto& c = w.Add<platform::Canvas>("Button", 0, 0, 100, 100);
  int downs = 0, ups = 0;
  c.OnMouseDown = [&](int, int) {
    if (++downs == 1) {
      auto menu = MenuItem::New();
      menu->Append(MenuItem::New("Item", "item"));
      std::system("(sleep 0.6; xdotool mouseup 1; sleep 0.3; xdotool key Escape) &");
      menu->PopUp();
    }
    return true;
  };
  c.OnMouseUp = [&](int, int) { ++ups; };
  wt::ShowAndWait(w);
  wt::MoveTo(w, 50, 50);
  wt::Press(1);
  ASSERT_TRUE(testsupport::WaitFor([&] { return ups == 1; }, 5000)) << "downs " << downs;
  testsupport::Settle(200);
  wt::Press(1);
  wt::Release(1);
  EXPECT_TRUE(testsupport::WaitFor([&] { return downs == 2 && ups == 2; }, 5000))
      << "downs " << downs << " ups " << ups;
}
