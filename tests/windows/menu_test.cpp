// Pop-up menus at the mouse, answered with real keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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
