// The translation viewer against the stand-in JSON service of a local server: what the request
// carries (as Python's query parser reads it), what each shape of reply gives, and the main
// window's hidden viewer, which makes no page until it is asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/installation_settings.h"
#include "link/activation.h"
#include "platform/menu.h"
#include "platform/message_dialog.h"
#include "platform/window.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "tests/translate_windows/translate_env.h"
#include "ui/main/sync_win.h"
#include "web/google_trans_hv.h"
#include "web/google_translate.h"

namespace {

namespace gtm = GoogleTranslateModule;
using testsupport::Settle;
using testsupport::WaitFor;
using translatetest::HexOf;

// The viewer reads its languages and its address from globals, so a test sets those first and then
// calls Ask. The path of the address names the shape of reply wanted.
class TransViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.ok) << env.why;
    gtm::ResetForTests();
    gtm::Init();
  }
  // Runs while the server is still up, since env is destroyed only after it; the next test does
  // not inherit this server's address.
  void TearDown() override { SnapquilModule::ResetInstallationSettings(); }

  // Asks the viewer and waits for its answer; the answers raised meanwhile (and for a second
  // more, so that a second raise would show).
  std::vector<std::string> Ask(GoogleTransHV& v, const std::string& kind, const std::string& text) {
    SnapquilModule::SetInstallationSetting("TranslateJsonUrl", env.Base() + "/" + kind);
    std::vector<std::string> got;
    v.OnTranslated = [&](const std::string& t) { got.push_back(t); };
    // 7 and 1 differ from each other and from the zeros a new viewer holds, so swapped or dropped
    // values show up in mTagNum and mType.
    v.DoTranslation(text, 7, 1);
    WaitFor([&] { return !got.empty(); }, 30000);
    Settle(1000);
    // The callback holds a reference to the local list, so it must go before the list does.
    v.OnTranslated = nullptr;
    return got;
  }

  translatetest::TranslateEnv env;
};

TEST_F(TransViewer, EveryCompletedReplyRaisesTranslatedOnceWithWhatItHolds) {
  platform::Window w;
  w.SetBounds(100, 100, 300, 100);
  auto& v = w.Add<GoogleTransHV>("gthv", 0, 0, 300, 60);
  v.SetVisible(false);
  windowtest::ShowAndWait(w);
  EXPECT_FALSE(v.PageMade());

  struct Case {
    std::string kind, source, target, result;
  };
  // One viewer serves all the cases in turn: "second" expects an empty result right after "first"
  // gave a text, so a stale result would fail. The last case puts "#" and "|" inside the codes,
  // which must arrive whole as "ja#x|e|n".
  const std::vector<Case> cases = {
      {"first", "", "ja", "caf\xC3\xA9 \"x\" & <b>"},
      {"second", "en", "ja", ""},
      {"missing", "ja", "zh-TW", ""},
      {"nonjson", "", "en", ""},
      {"empty", "", "en", ""},
      {"first", "ja#x", "e|n", "caf\xC3\xA9 \"x\" & <b>"},
  };
  // Characters with a meaning in a query: a bare "&" would cut the text after "a", and a bare "+"
  // would be read as a space.
  const std::string text = "a&b=c+d %e \xC3\xBC/#";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.source + "|" + c.target);
    gtm::gLangOriginal = c.source;
    gtm::gLangTranslation = c.target;
    // The log grows over the cases, so the count taken here shows that one Ask sends exactly one
    // request.
    const auto requests = env.Lines("request").size();
    const std::vector<std::string> got = Ask(v, c.kind, text);
    // A reply without a translation still raises one answer, an empty string, which is not the
    // same as no answer.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.result);
    EXPECT_EQ(v.mResult, c.result);
    EXPECT_EQ(v.mOriginal, text);
    EXPECT_EQ(v.mTagNum, 7);
    EXPECT_EQ(v.mType, 1);

    const auto lines = env.Lines("request");
    ASSERT_EQ(lines.size(), requests + 1);
    ASSERT_EQ(lines.back().size(), 3u);
    EXPECT_EQ(lines.back()[0], c.kind);
    EXPECT_EQ(lines.back()[1], HexOf(text)) << "the text did not arrive as it was";
    EXPECT_EQ(lines.back()[2], c.source + "|" + c.target);
  }
  EXPECT_TRUE(v.PageMade());
}

TEST_F(TransViewer, TheMainWindowsViewerIsHiddenAndMakesNoPageUntilAsked) {
  using namespace SnapquilModule;
  ResetState();
  gPlaySound = false;
  SyncWin& w = SyncWin::Get();
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  ASSERT_TRUE(WaitFor([&] { return w.Visible(); }));
  Settle(300);
  ASSERT_NE(w.gthv, nullptr);
  EXPECT_FALSE(w.gthv->Visible());
  EXPECT_FALSE(w.gthv->PageMade()) << "opening the window started the web engine";
  EXPECT_EQ(w.gthv->mTagNum, 0);
  EXPECT_EQ(w.gthv->mType, 0);

  gtm::gLangOriginal = "";
  gtm::gLangTranslation = "fr";
  const std::vector<std::string> got = Ask(*w.gthv, "first", "hello");
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], "caf\xC3\xA9 \"x\" & <b>");
  // With no source language nothing stands before the bar.
  EXPECT_EQ(env.Lines("request").back()[2], "|fr");

  // Answers Cancel to a message dialog raised while the window closes, and stays set until the
  // events have settled.
  platform::MessageDialog::SetTestResponder(
      [](const platform::MessageDialog&) { return platform::MessageDialog::CancelChosen; });
  w.Close();
  Settle(200);
  platform::MessageDialog::SetTestResponder({});
  platform::MenuBar::RemoveAll();
  ResetState();
}

}  // namespace
