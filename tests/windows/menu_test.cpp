// Pop-up menus at the mouse, answered with real keys.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/menu_qt.h"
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

// The rows of a menu as Qt shows them (its own and the tray's): captions as written on one line,
// whatever marks they hold; separators, submenus, disabled and checked rows; every row that can be
// chosen handed over in order.
TEST(PopUpMenu, FilledRowsShowTheirCaptionsAsWritten) {
  auto root = MenuItem::New();
  root->Append(MenuItem::New("Fish & Chips", "amp"));
  root->Append(MenuItem::Separator());
  root->Append(MenuItem::New("-", "dash"));
  auto off = MenuItem::New("Off", "off");
  off->Enabled = false;
  root->Append(off);
  auto sub = MenuItem::New("Sub&menu");
  sub->Enabled = false;
  auto checked = MenuItem::New("a\tname\nfrom outside", "deep");
  checked->Checked = true;
  sub->Append(checked);
  root->Append(sub);

  QMenu menu;
  std::vector<std::string> tags;
  std::vector<QAction*> rows;
  platform::FillMenu(menu, *root, [&](QAction* a, const platform::MenuItemPtr& row) {
    rows.push_back(a);
    tags.push_back(row->Tag);
  });
  EXPECT_EQ(tags, (std::vector<std::string>{"amp", "dash", "off", "deep"}));
  ASSERT_EQ(rows.size(), 4u);
  // iconText is the caption without its mnemonic markers: what the row reads.
  EXPECT_EQ(rows[0]->iconText(), "Fish & Chips");
  EXPECT_EQ(rows[1]->iconText(), "-");
  EXPECT_FALSE(rows[1]->isSeparator());
  EXPECT_FALSE(rows[2]->isEnabled());
  EXPECT_EQ(rows[3]->iconText(), "a name from outside");
  EXPECT_TRUE(rows[3]->isChecked());
  const QList<QAction*> top = menu.actions();
  ASSERT_EQ(top.size(), 5);
  EXPECT_TRUE(top[1]->isSeparator());
  ASSERT_NE(top[4]->menu(), nullptr);
  EXPECT_EQ(top[4]->iconText(), "Sub&menu");
  EXPECT_FALSE(top[4]->isEnabled());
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
