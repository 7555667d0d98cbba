// Menu-bar items as shortcuts of every window: the active window first, then the fallback; a
// focused text field keeps the keys it uses itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using platform::MenuBar;
using testsupport::Settle;
namespace wt = windowtest;

TEST(MenuBar, ShortcutsGoToTheActiveWindowFirstThenToTheFallback) {
  std::vector<std::string> calls;
  MenuBar::AddItem("EditCopy", "Cmd+C");
  MenuBar::SetFallback([&](const std::string& item) {
    calls.push_back("app " + item);
    return true;
  });
  platform::Window a, b;
  a.SetBounds(100, 100, 200, 150);
  b.SetBounds(400, 100, 200, 150);
  bool bHandles = true;
  a.OnMenuAction = [&](const std::string& item) {
    calls.push_back("a " + item);
    return true;
  };
  b.OnEnableMenuItems = [&] { calls.push_back("b enable"); };
  b.OnMenuAction = [&](const std::string& item) {
    calls.push_back("b " + item);
    return bHandles;
  };
  wt::ShowAndWait(a);
  wt::ShowAndWait(b);
  ASSERT_EQ(platform::Window::Active(), &b);

  wt::Xdo("key ctrl+c");
  Settle(200);
  EXPECT_EQ(calls, (std::vector<std::string>{"b enable", "b EditCopy"}));

  calls.clear();
  bHandles = false;
  wt::Xdo("key ctrl+c");
  Settle(200);
  EXPECT_EQ(calls, (std::vector<std::string>{"b enable", "b EditCopy", "app EditCopy"}));

  // A disabled item reaches nobody (EnableMenuItems still asks).
  calls.clear();
  b.OnEnableMenuItems = [&] {
    calls.push_back("b enable");
    MenuBar::SetEnabled("EditCopy", false);
  };
  wt::Xdo("key ctrl+c");
  Settle(200);
  EXPECT_EQ(calls, (std::vector<std::string>{"b enable"}));
  MenuBar::SetEnabled("EditCopy", true);
  b.OnEnableMenuItems = nullptr;

  // A focused text field uses the key itself.
  calls.clear();
  auto& field = b.Add<platform::TextField>("Field", 10, 10, 150, 26);
  field.SetText("selected");
  Settle(100);
  wt::MoveTo(b, 60, 23);
  wt::Xdo("click 1");
  wt::Xdo("key ctrl+a ctrl+c");
  Settle(200);
  EXPECT_EQ(calls, std::vector<std::string>{});

  MenuBar::RemoveAll();
}

}  // namespace
