// The preferences window: it opens on the stored values, OK writes back what differs ("info.txt"
// only when something did, the accounts file always), an empty key keeps the old code, a pattern
// that does not compile lets no text through and is logged, and Cancel changes nothing.
#include <gtest/gtest.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_init.h"
#include "core/core_state.h"
#include "core/settings_file.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "statusitem/prefer_win.h"
#include "statusitem/specific_folder.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"

namespace {

using namespace SnapquilModule;

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class Preferences : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mHome = testsupport::ScratchDir(std::string("prefs-") + info->name());
    mConfig.emplace("XDG_CONFIG_HOME", mHome);
    mInfo = mHome + "/Ravelo Utilities/Snapquil/info.txt";
    ResetState();
    gEvernotePasteKeyCharcode = 118;  // as the settings reader leaves it
    mLogSink.emplace([this](const std::string& line) { mLog.push_back(line); });
  }
  void TearDown() override {
    if (PreferWin* w = PreferWin::Existing()) w->Close();
    QApplication::processEvents();
    mLogSink.reset();
    std::filesystem::remove_all(mHome);
  }
  // The window as its opener makes it, shown (not modally: the test is the user).
  PreferWin& Open() {
    PreferWin& w = PreferWin::Get();
    w.Show();
    QApplication::processEvents();
    return w;
  }
  int Logged(const std::string& text) const {
    int n = 0;
    for (const auto& l : mLog) n += l.find(text) != std::string::npos;
    return n;
  }

  std::string mHome, mInfo;
  std::optional<testsupport::ScopedEnv> mConfig;
  std::vector<std::string> mLog;
  std::optional<testsupport::ScopedLogSink> mLogSink;
};

TEST_F(Preferences, OkWritesWhatChanged) {
  PreferWin& w = Open();
  EXPECT_EQ(w.EvKeyEF->Text(), "v");
  EXPECT_EQ(w.ClipTextPM->ListIndex(), 0);
  EXPECT_FALSE(w.LsScrIndCB->Visible());
  EXPECT_EQ(w.LsGrp->Height(), 60);
  w.EvKeyEF->SetText("V");
  w.ClipTextPM->SetListIndex(1);
  w.ClipTextRegEx->SetText("");
  w.OKBtn_Action();
  EXPECT_EQ(gEvernotePasteKeyCharcode, 86);
  EXPECT_EQ(gClipTextType, 1);
  EXPECT_EQ(gClipTextRegEx, "");
  const auto lines = Lines(mInfo);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "86"), lines.end());
  EXPECT_EQ(lines[lines.size() - 4], "1");  // the filter, then its (empty) pattern
  EXPECT_EQ(lines[lines.size() - 3], "");

  // Reopened: the window shows the stored values.
  PreferWin& again = Open();
  EXPECT_EQ(again.EvKeyEF->Text(), "V");
  EXPECT_EQ(again.ClipTextPM->ListIndex(), 1);
}

TEST_F(Preferences, OkUnchangedLeavesInfoAndKeepsAnEmptyKeysCode) {
  PreferWin& w = Open();
  w.OKBtn_Action();
  EXPECT_FALSE(std::filesystem::exists(mInfo));

  PreferWin& w2 = Open();
  w2.EvKeyEF->SetText("");
  w2.OKBtn_Action();
  EXPECT_EQ(gEvernotePasteKeyCharcode, 118);
  EXPECT_FALSE(std::filesystem::exists(mInfo));
}

TEST_F(Preferences, KeyIsTheCodeOfItsCharacter) {
  struct Case {
    const char* typed;
    int32_t stored;     // the code after OK (118 was there before)
    const char* shown;  // the field at the next opening
    int logged;
  };
  const Case cases[] = {
      {"\u00e9", 0xE9, "\u00e9", 0},  // one byte wide: its code, not its first UTF-8 byte
      {"\u20ac", 118, "v", 1},         // wider than a byte: the key stays, logged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    gEvernotePasteKeyCharcode = 118;
    mLog.clear();
    PreferWin& w = Open();
    w.EvKeyEF->SetText(c.typed);
    w.OKBtn_Action();
    EXPECT_EQ(gEvernotePasteKeyCharcode, c.stored);
    EXPECT_EQ(Logged("has no code of one byte"), c.logged);
    PreferWin& again = Open();
    EXPECT_EQ(again.EvKeyEF->Text(), c.shown);
    again.CancelBtn_Action();
  }
}

TEST_F(Preferences, APatternThatDoesNotCompileLetsNoTextThrough) {
  PreferWin& w = Open();
  w.ClipTextPM->SetListIndex(2);
  w.ClipTextRegEx->SetText("(");
  w.OKBtn_Action();
  EXPECT_EQ(gClipTextRegEx, "(");
  ASSERT_TRUE(gRegEx);
  EXPECT_EQ(gRegEx->Search("http://example.org"), nullptr);
  EXPECT_EQ(Logged("regular expression"), 1);
}

TEST_F(Preferences, CancelChangesNothing) {
  PreferWin& w = Open();
  w.GnSndCB->SetValue(!gPlaySound);
  w.EvKeyEF->SetText("Q");
  w.ClipTextPM->SetListIndex(2);
  const bool sound = gPlaySound;
  w.CancelBtn_Action();
  EXPECT_EQ(gPlaySound, sound);
  EXPECT_EQ(gEvernotePasteKeyCharcode, 118);
  EXPECT_EQ(gClipTextType, 0);
  EXPECT_FALSE(std::filesystem::exists(mInfo));
}


// A favourite folder that is not there (a drive not mounted, a folder gone while the window is
// open) is listed as missing and kept, in memory and in "info.txt".
TEST_F(Preferences, FavouriteFoldersNotThereAreKept) {
  const std::string here = mHome + "/here", gone = mHome + "/gone while open", unmounted = "/media/usb/photos";
  std::filesystem::create_directories(here);
  std::filesystem::create_directories(gone);
  gSpecificFolder = {std::make_shared<SpecificFolderClass>(here, 0),
                     std::make_shared<SpecificFolderClass>(gone, 0),
                     std::make_shared<SpecificFolderClass>(unmounted, 0)};
  PreferWin& w = Open();
  ASSERT_EQ(w.fvb->ListCount(), 3);
  const std::vector<std::pair<std::string, std::string>> rows = {{here, ""}, {gone, ""}, {unmounted, "(missing)"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w.fvb->Cell(i, 0), rows[static_cast<std::size_t>(i)].first);
    EXPECT_EQ(w.fvb->Cell(i, 1), rows[static_cast<std::size_t>(i)].second);
  }
  std::filesystem::remove(gone);
  w.GnSndCB->SetValue(!gPlaySound);  // a change, so that "info.txt" is written
  w.OKBtn_Action();
  std::vector<std::string> kept;
  for (const auto& f : gSpecificFolder) kept.push_back(f->mPath);
  EXPECT_EQ(kept, (std::vector<std::string>{here, gone, unmounted}));
  const auto lines = Lines(mInfo);
  for (const auto& path : kept) EXPECT_NE(std::find(lines.begin(), lines.end(), path), lines.end()) << path;
}

}  // namespace
