// The Edit menu's items on the translation window's page, as the menu bar hands them out: with the
// viewer focused they run the page's own actions (the page reports its text to the local server,
// the clipboard is read with xclip); without the focus the window declines them.
#include <gtest/gtest.h>

#include <string>

#include "core/installation_settings.h"
#include "platform/menu.h"
#include "tests/support/desktop_support.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "tests/translate_windows/translate_env.h"
#include "web/google_translate.h"

namespace {

using testsupport::Settle;
using testsupport::WaitFor;
using translatetest::HexOf;

class EditActions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.ok) << env.why;
    // Not enabled automatically, as the application's Edit items: the window enables them.
    for (const char* item : {"EditClear", "EditCopy", "EditCut", "EditPaste", "EditSelectAll"})
      platform::MenuBar::AddItem(item, "", false);
  }
  void TearDown() override {
    if (GoogleTransWin* w = GoogleTransWin::Existing()) w->Close();
    Settle(100);
    platform::MenuBar::RemoveAll();
  }

  // Waits until the page reports that text in its area.
  bool AreaHolds(const std::string& text) {
    return WaitFor([&] {
      auto reports = env.Lines("report");
      return !reports.empty() && reports.back().size() == 5 && reports.back()[4] == HexOf(text);
    }, 10000);
  }

  // Waits until the page reports that many characters selected.
  bool SelectionHolds(size_t count) {
    return WaitFor([&] {
      auto reports = env.Lines("report");
      return !reports.empty() && reports.back().size() == 5 && reports.back()[1] == std::to_string(count);
    }, 10000);
  }

  translatetest::TranslateEnv env;
};

TEST_F(EditActions, TheFocusedViewerTakesTheEditItemsAndRunsThePagesActions) {
  GoogleTransWin& w = GoogleTransWin::Get();
  w.SetBounds(100, 100, 780, 440);
  windowtest::ShowAndWait(w);
  EXPECT_FALSE(w.hv->PageMade());
  EXPECT_FALSE(platform::MenuBar::Invoke("EditSelectAll")) << "taken before there is a page";

  w.hv->LoadURL(env.Base() + "/edit");
  ASSERT_TRUE(AreaHolds("hello world"));
  windowtest::MoveTo(w, 300, 100);  // into the text area
  windowtest::Press();
  windowtest::Release();
  ASSERT_TRUE(WaitFor([&] { return w.hv->HasFocus(); }, 5000));

  EXPECT_TRUE(platform::MenuBar::Invoke("EditSelectAll"));
  EXPECT_TRUE(platform::MenuBar::Invoke("EditCopy"));
  EXPECT_TRUE(WaitFor([] { return testsupport::XclipOut() == "hello world"; }, 5000));
  EXPECT_TRUE(platform::MenuBar::Invoke("EditCut"));
  EXPECT_TRUE(AreaHolds(""));
  EXPECT_TRUE(platform::MenuBar::Invoke("EditPaste"));
  EXPECT_TRUE(AreaHolds("hello world"));
  EXPECT_TRUE(platform::MenuBar::Invoke("EditPaste"));
  EXPECT_TRUE(AreaHolds("hello worldhello world"));
  EXPECT_TRUE(platform::MenuBar::Invoke("EditSelectAll"));
  // Clear runs through the page's script, which may overtake the selection: the user sees the
  // selection before choosing Clear, and so does the test.
  EXPECT_TRUE(SelectionHolds(22));
  EXPECT_TRUE(platform::MenuBar::Invoke("EditClear"));
  EXPECT_TRUE(AreaHolds(""));
  EXPECT_FALSE(platform::MenuBar::Invoke("EditUndo")) << "not one of the viewer's items";
}

}  // namespace
