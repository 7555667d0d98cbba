// The preset dialog under real input (xdotool) on a display with a window manager: what it shows,
// what OK writes (read back with Python), what Cancel leaves, and the keys that press nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/localized.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "tests/translate_windows/translate_env.h"
#include "web/google_trans_set_win.h"
#include "web/google_translate.h"

namespace {

namespace fs = std::filesystem;
namespace gtm = GoogleTranslateModule;
namespace wt = windowtest;
using testsupport::ShellOutput;
using testsupport::WaitFor;

class PresetDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.ok) << env.why;
    platform::ClearLocalizedStrings();
    gtm::ResetForTests();
  }

  std::string PresetFile() const { return env.ConfigHome() + "/Ravelo Utilities/Google/TranslatePreset.txt"; }
  // The file's lines as Python's splitlines() gives them, as a Python list.
  std::string PythonLines() const {
    return ShellOutput("/usr/bin/python3 -c \"import sys; print(open(sys.argv[1], newline='').read().splitlines())\" '" +
                       PresetFile() + "'");
  }

  // Chooses "Translation preset" as the clip commands do; the script runs (in a thread, as the
  // user's hands) while the dialog is up and must end it. Gives DoTransLang's answer.
  bool WithDialog(const std::function<void(GoogleTransSetWin&)>& script) {
    bool ended = false;
    auto hands = std::make_shared<platform::FunctionThread>([&] {
      GoogleTransSetWin* w = nullptr;
      for (int i = 0; i < 200; ++i) {
        w = GoogleTransSetWin::Existing();
        if (w && w->Visible()) break;
        platform::Thread::Sleep(50);
      }
      if (!w) {
        ADD_FAILURE() << "the dialog never showed";
      } else {
        platform::Thread::Sleep(700);  // mapped, placed and painted
        script(*w);
      }
      ended = true;
    });
    hands->Start();
    // A script that leaves the dialog open fails, and the dialog goes.
    platform::Timer guard([] {
      if (GoogleTransSetWin* w = GoogleTransSetWin::Existing()) {
        ADD_FAILURE() << "the dialog was left open";
        w->Close();
      }
    });
    guard.SetPeriod(60000);
    guard.SetMode(platform::Timer::ModeSingle);
    const bool result = gtm::DoTransLang(gtm::gLangMenu->Item(gtm::gLangMenu->Count() - 1));
    EXPECT_TRUE(WaitFor([&] { return ended; }, 10000));
    return result;
  }

  // A click at a point of the dialog, then time for it to take effect.
  static void Click(GoogleTransSetWin& w, int x, int y) {
    wt::MoveTo(w, x, y);
    wt::Press();
    wt::Release();
    platform::Thread::Sleep(400);
  }
  // Opens the popup with a click and picks the row by typing its name.
  static void Pick(GoogleTransSetWin& w, platform::PopupMenu& pm, const std::string& name) {
    Click(w, pm.Left() + pm.Width() / 2, pm.Top() + pm.Height() / 2);
    wt::Xdo("type --delay 40 " + name);
    platform::Thread::Sleep(200);
    wt::Xdo("key Return");
    platform::Thread::Sleep(400);
  }
  static void Key(const std::string& key) {
    wt::Xdo("key " + key);
    platform::Thread::Sleep(300);
  }
  static std::vector<std::string> Rows(const GoogleTransSetWin& w) {
    std::vector<std::string> rows;
    for (int k = 0; k < GoogleTransSetWin::kRows; ++k) rows.push_back(w.SrcPM[k]->Text() + ">" + w.TransPM[k]->Text());
    return rows;
  }

  translatetest::TranslateEnv env;
};

TEST_F(PresetDialog, OkWritesTheRowsAndTheMenuShowsThemAtOnce) {
  gtm::Init();
  ASSERT_FALSE(fs::exists(PresetFile()));
  std::vector<std::string> shown, chosen;
  std::string title;
  EXPECT_FALSE(WithDialog([&](GoogleTransSetWin& w) {
    shown = Rows(w);
    title = w.Title();
    Pick(w, *w.SrcPM[2], "ENGLISH");
    Pick(w, *w.TransPM[2], "FRENCH");
    chosen = Rows(w);
    Click(w, w.Okbtn->Left() + 40, w.Okbtn->Top() + 10);
  }));
  EXPECT_EQ(title, "Translation preset");
  EXPECT_EQ(shown, (std::vector<std::string>{"Automatic>JAPANESE", "JAPANESE>ENGLISH", "Automatic>ITALIAN"}));
  EXPECT_EQ(chosen, (std::vector<std::string>{"Automatic>JAPANESE", "JAPANESE>ENGLISH", "ENGLISH>FRENCH"}));
  EXPECT_EQ(PythonLines(), "['', 'ja', 'ja', 'en', 'en', 'fr']\n");
  EXPECT_EQ(gtm::gLangMenu->Item(2)->Text, "ENGLISH > FRENCH");
  EXPECT_EQ(gtm::gLangMenu->Item(2)->Tag, "enfr");
  EXPECT_EQ(GoogleTransSetWin::Existing(), nullptr);
}

TEST_F(PresetDialog, CancelLeavesTheFileAndTheMenu) {
  fs::create_directories(fs::path(PresetFile()).parent_path());
  std::ofstream(PresetFile(), std::ios::binary) << "ja\nen\n\nit\ntl\nko\n";
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(PresetFile(), old);
  gtm::Init();
  const auto menu = gtm::gLangMenu;
  std::vector<std::string> shown;
  EXPECT_FALSE(WithDialog([&](GoogleTransSetWin& w) {
    shown = Rows(w);
    Pick(w, *w.SrcPM[0], "FRENCH");
    Click(w, w.Cancelbtn->Left() + 40, w.Cancelbtn->Top() + 10);
  }));
  // "tl" opens on its last row.
  EXPECT_EQ(shown, (std::vector<std::string>{"JAPANESE>ENGLISH", "Automatic>ITALIAN", "TAGALOG>KOREAN"}));
  EXPECT_EQ(translatetest::ReadAll(PresetFile()), "ja\nen\n\nit\ntl\nko\n");
  EXPECT_EQ(fs::last_write_time(PresetFile()), old);
  EXPECT_EQ(gtm::gLangMenu, menu);
  EXPECT_EQ(gtm::gLangMenu->Item(2)->Text, "FILIPINO > KOREAN");
}

TEST_F(PresetDialog, ReturnAndEscapePressNoButtonAndTabReachesOkLast) {
  gtm::Init();
  bool openAfterKeys = false, openAfterTabs = false;
  EXPECT_FALSE(WithDialog([&](GoogleTransSetWin& w) {
    Key("Return");
    Key("Escape");
    openAfterKeys = w.Visible() && !w.IsClosed();
    // The focus starts on the first target and moves through the other five popups to OK.
    for (int i = 0; i < 6; ++i) Key("Tab");
    Key("Return");
    Key("Escape");
    openAfterTabs = w.Visible() && !w.IsClosed();
    Key("space");
  }));
  EXPECT_TRUE(openAfterKeys);
  EXPECT_TRUE(openAfterTabs);
  EXPECT_EQ(PythonLines(), "['', 'ja', 'ja', 'en', '', 'it']\n") << "space on the focused OK did not store the rows";
}

}  // namespace
