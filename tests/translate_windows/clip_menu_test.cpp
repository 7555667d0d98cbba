// A translation chosen in the clip menu of the main window: a right click on the clip's row opens
// the menu, which is walked with real keys (xdotool); the translation window opens on the stand-in page, which
// reports the languages and the text it read and paints itself in the target's colour.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/installation_settings.h"
#include "link/activation.h"
#include "platform/localized.h"
#include "platform/menu.h"
#include "platform/message_dialog.h"
#include "platform/thread.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "tests/translate_windows/translate_env.h"
#include "ui/main/sync_win.h"
#include "web/google_translate.h"

namespace {

namespace gtm = GoogleTranslateModule;
using testsupport::Settle;
using testsupport::WaitFor;

// The presses of Down that reach an entry of a menu: separators and disabled entries are skipped,
// and the first press selects the first entry.
int DownsTo(const platform::MenuItem& menu, const platform::MenuItemPtr& entry) {
  int downs = 0;
  for (int i = 0; i < menu.Count(); ++i) {
    auto item = menu.Item(i);
    if (item->IsSeparator() || !item->Enabled) continue;
    ++downs;
    if (item == entry) return downs;
  }
  return -1;
}

// The submenu of the menu that holds the entry.
platform::MenuItemPtr Holding(const platform::MenuItem& menu, const platform::MenuItemPtr& entry) {
  for (int i = 0; i < menu.Count(); ++i)
    for (int j = 0; j < menu.Item(i)->Count(); ++j)
      if (menu.Item(i)->Item(j) == entry) return menu.Item(i);
  return nullptr;
}

TEST(TranslateFromClipMenu, APresetOfTheTextMenuOpensTheTranslationPageOnTheClip) {
  translatetest::TranslateEnv env;
  ASSERT_TRUE(env.ok) << env.why;
  using namespace SnapquilModule;
  ResetState();
  gPlaySound = false;
  platform::ClearLocalizedStrings();
  SetInstallationSetting("TranslatePageUrl", env.Base());
  gtm::ResetForTests();
  gtm::Init();
  const std::string text = "a/b #c \xC3\xBC";
  gData = {std::make_shared<DataClass>(DataValue(text), "", "", "", "", "")};

  SyncWin& w = SyncWin::Get();
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  ASSERT_TRUE(WaitFor([&] { return w.Visible(); }));
  Settle(500);
  w.mSelListIndex = 0;  // the row the press below makes current, for the menu built here

  // Where the preset sits: the text menu in the clip menu, the translation menu in it, the preset.
  const auto menu = w.MakeListContextMenu();
  ASSERT_TRUE(menu);
  const auto textMenu = Holding(*menu, gtm::gLangMenu);
  ASSERT_TRUE(textMenu) << "the clip menu holds no translation menu";
  const auto preset = gtm::gLangMenu->Item(1);
  ASSERT_EQ(preset->Text, "JAPANESE > ENGLISH");
  const int downs[3] = {DownsTo(*menu, textMenu), DownsTo(*textMenu, gtm::gLangMenu) - 1, DownsTo(*gtm::gLangMenu, preset) - 1};

  bool walked = false;
  auto hands = std::make_shared<platform::FunctionThread>([&] {
    for (int i = 0; i < 200 && !QApplication::activePopupWidget(); ++i) platform::Thread::Sleep(50);
    platform::Thread::Sleep(400);
    auto keys = [](const std::string& key, int times) {
      for (int i = 0; i < times; ++i) {
        windowtest::Xdo("key " + key);
        platform::Thread::Sleep(120);
      }
    };
    keys("Down", downs[0]);
    keys("Right", 1);
    keys("Down", downs[1]);
    keys("Right", 1);
    keys("Down", downs[2]);
    keys("Return", 1);
    walked = true;
  });
  hands->Start();
  // A contextual press on the clip's row opens the clip menu; it runs until the choice is made,
  // which opens the translation window.
  ASSERT_TRUE(w.ListD->Visible());
  windowtest::MoveTo(w, w.ListD->Left() + 60, w.ListD->Top() + 12);
  windowtest::Press(3);
  windowtest::Release(3);
  EXPECT_TRUE(WaitFor([&] { return walked && GoogleTransWin::Existing(); }, 20000));

  GoogleTransWin* tw = GoogleTransWin::Existing();
  ASSERT_NE(tw, nullptr) << "no translation window";
  EXPECT_TRUE(tw->Visible());
  EXPECT_EQ(tw->Title(), "Translation");
  EXPECT_EQ(gtm::gLangOriginal + ">" + gtm::gLangTranslation, "ja>en");
  const std::string hash = "#ja/en/" + translatetest::PythonQuote(text);
  std::vector<std::string> report;
  EXPECT_TRUE(WaitFor([&] {
    for (const auto& r : env.Lines("report"))
      if (!r.empty() && r[0] == hash) report = r;
    return !report.empty();
  }, 30000)) << "the page never reported " << hash;
  if (report.size() == 5) {
    EXPECT_EQ(report[2], "ja");
    EXPECT_EQ(report[3], "en");
    EXPECT_EQ(report[4], translatetest::HexOf(text));
  }
  // Placed beside the main window; moved where the whole of it is on the screen.
  tw->SetLeft(50);
  tw->SetTop(50);
  EXPECT_TRUE(WaitFor([&] { return windowtest::WindowPixel(*tw, 700, 400) == "#00C800"; }, 10000))
      << "the page did not draw in the window";

  tw->Close();
  platform::MessageDialog::SetTestResponder(
      [](const platform::MessageDialog&) { return platform::MessageDialog::CancelChosen; });
  w.Close();
  Settle(200);
  platform::MessageDialog::SetTestResponder({});
  platform::MenuBar::RemoveAll();
  ResetInstallationSettings();
  ResetState();
}

}  // namespace
