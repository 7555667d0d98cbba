// Menu-bar items as shortcuts of every window: the active window first, then the fallback; a
// focused text field keeps the keys it uses itself; what is enabled; the quit item.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/menu.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/support/desktop_support.h"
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

// Control+C by a real key: an item not enabled automatically reaches a window only through a handler
// bound to it; a focused text control does Copy on its selection itself, read-only or not (the
// clipboard read back with xclip), and leaves the key to the window without one.
TEST(MenuBar, BoundHandlersAndTheFocusedTextDecideWhereCopyGoes) {
  MenuBar::AddItem("EditCopy", "Cmd+C", false);
  platform::Window w;
  w.SetBounds(150, 150, 320, 200);
  auto& area = w.Add<platform::TextArea>("Area", 10, 10, 300, 80);
  auto& field = w.Add<platform::TextField>("Field", 10, 100, 300, 26);
  auto& other = w.Add<platform::PushButton>("Other", 10, 140, 100, 24);
  other.SetCaption("Other");
  area.SetText("read-only area");
  area.SetReadOnly(true);
  field.SetText("editable field");
  int bound = 0, unbound = 0;
  w.OnMenuAction = [&](const std::string&) {
    ++unbound;
    return true;
  };
  wt::ShowAndWait(w);
  struct Case {
    const char* name;
    bool bind;
    platform::Control* focus;
    int selected;  // characters selected in the focused text from its start
    const char* clipboard;  // what the clipboard holds afterwards ("" : as before)
    int boundCalls, unboundCalls;
  };
  const Case cases[] = {
      {"nothing bound: the item is off", false, &other, 0, "", 0, 0},
      {"bound: the window's handler", true, &other, 0, "", 1, 0},
      {"a read-only text with a selection", true, &area, 9, "read-only", 0, 0},
      {"a read-only text without one", true, &area, 0, "", 1, 0},
      {"an editable field with a selection", true, &field, 8, "editable", 0, 0},
  };
  bool boundYet = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bind && !boundYet) {
      w.AddMenuHandler("EditCopy", [&] {
        ++bound;
        return true;
      });
      boundYet = true;
    }
    testsupport::XclipServer before({"-selection", "clipboard"}, "before");
    Settle(200);
    bound = unbound = 0;
    c.focus->SetFocus();
    if (c.focus == &area) {
      area.SetSelStart(0);
      area.SetSelLength(c.selected);
    } else if (c.focus == &field) {
      wt::Xdo("key Home");
      for (int i = 0; i < c.selected; ++i) wt::Xdo("key shift+Right");
    }
    Settle(100);
    wt::Xdo("key ctrl+c");
    Settle(300);
    EXPECT_EQ(testsupport::XclipOut().toStdString(), *c.clipboard ? c.clipboard : "before");
    EXPECT_EQ(bound, c.boundCalls);
    EXPECT_EQ(unbound, c.unboundCalls);
  }
  MenuBar::RemoveAll();
}

// The quit item by its key, with a modal window up over a document window and one never shown: the
// modal one closes first, every Close event runs and the run ends; a window that refuses to close
// stops the quit (the ones closed stay closed).
TEST(MenuBar, TheQuitItemClosesEveryWindowThenEndsTheRun) {
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "a window refuses" : "all close");
    struct QuitApp : platform::Application {
      std::function<void()> onOpen;
      bool closed = false;
      void Open() override { onOpen(); }
      void Close() override { closed = true; }
    } app;
    MenuBar::AddItem("FileQuit", "Cmd+Q");
    MenuBar::SetQuitItem("FileQuit");
    std::vector<std::string> closes;
    platform::Window doc, unseen, modal(platform::Window::Frame::MovableModal);
    doc.SetBounds(100, 100, 240, 160);
    modal.SetBounds(200, 160, 200, 100);
    doc.OnClose = [&] { closes.push_back("document"); };
    doc.OnCancelClose = [&] { return refused; };
    unseen.OnOpen = [&] { closes.push_back("unseen opened"); };
    modal.OnClose = [&] { closes.push_back("modal"); };
    // Once the modal window is up, the key; later, a quit of the test's own ends a run still going.
    bool pressed = false;
    platform::Timer press([&] {
      if (pressed || !modal.Visible()) return;
      pressed = true;
      Settle(200);  // the window manager has focused it
      wt::Xdo("key ctrl+q");
    });
    press.SetPeriod(100);
    press.SetMode(platform::Timer::ModeMultiple);
    platform::Timer stop([&] { app.Quit(7); });
    stop.SetPeriod(4000);
    stop.SetMode(platform::Timer::ModeSingle);
    app.onOpen = [&] {
      wt::ShowAndWait(doc);
      modal.ShowModal();
    };
    EXPECT_EQ(app.Run(), refused ? 7 : 0);
    EXPECT_EQ(closes, refused ? (std::vector<std::string>{"modal"}) : (std::vector<std::string>{"modal", "document"}));
    EXPECT_TRUE(modal.IsClosed());
    EXPECT_EQ(doc.IsClosed(), !refused);
    if (!refused) {
      EXPECT_TRUE(unseen.IsClosed());
    }
    EXPECT_TRUE(app.closed);
    press.SetMode(platform::Timer::ModeOff);
    stop.SetMode(platform::Timer::ModeOff);
    MenuBar::RemoveAll();
  }
}

}  // namespace
