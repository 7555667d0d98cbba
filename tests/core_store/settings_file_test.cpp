// "info.txt": line layout, hand-written files of older versions, repairs, damaged files, and names from the
// network that must not break the layout.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/settings_file.h"
#include "platform/date.h"
#include "statusitem/specific_folder.h"
#include "tests/core_store/store_test_support.h"

using namespace SnapquilModule;

namespace {
// A version-4 file (or another version by its C1 line), all sections, written by hand.
std::string InfoFile(const std::string& version) {
  return "client\nclient-id\nserver\nserver-id\n\n"
         "1\n\nempty-name-id\nother\nother-id\n" +                      // B: one nameless entry
         version + "\n1\nyes\nTRUE\nfalse\nfalse\n12\n-7\n\n"           // C1..C9
         "0\nclient\nclient-id\n"                                       // C10, D
         "1\ntrue\n\n\n\n\n\n\n\n"                                      // E1, E2, E3..E9
         "99\nfalse\ntrue\ntrue\nfalse\n\n\n\n\n\n"                     // E10..E19
         "0\n/no/such/folder\n2020-01-01\n\n\n"                         // E20, F, closing line
         "true\nfalse\n2\n\n\n\n";                                      // G1..G6
}
}  // namespace

class SettingsFile : public storetest::StoreTest {};

TEST_F(SettingsFile, NoFileIsFirstUse) {
  SnapquilInfoRead();
  EXPECT_TRUE(gUseFirstTime);
  EXPECT_EQ(gEvernotePasteKeyCharcode, 118);
  EXPECT_TRUE(gShowScrollIndicator);
  EXPECT_TRUE(gClipTextRegEx.empty());
  EXPECT_FALSE(gRegEx);
  struct stat st {};
  ASSERT_EQ(::stat(mDir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((mHome + "/Ravelo Utilities").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SettingsFile, LayoutAndRoundTrip) {
  ASSERT_TRUE(SnapquilInfoWrite());
  auto lines = storetest::Lines(storetest::ReadFile(Path("info.txt")));
  ASSERT_EQ(lines.size(), 43u);
  EXPECT_EQ(lines[5], "-1");
  EXPECT_EQ(lines[6], "6");
  EXPECT_EQ(lines[15], "-1");
  EXPECT_EQ(lines[35], "-1");

  gServerName = "Phone\r\nX";  // from the network
  gServerService = "svc";
  gRegServerName = {"Phone\r\nX"};
  gRegServerService = {"svc"};
  gRegClientName = {"c1", "c2"};
  gRegClientService = {"s1", "s2"};
  gClientName = "c2";
  gClientService = "s2";
  gMode = 1;
  gSyncWinPosX = -40;
  gClipTextType = 2;
  gClipTextRegEx = "a|b";
  gSpecificFolder = {std::make_shared<SpecificFolderClass>(mHome, 0),
                     std::make_shared<SpecificFolderClass>("/gone/away", 0)};
  ASSERT_TRUE(SnapquilInfoWrite());
  lines = storetest::Lines(storetest::ReadFile(Path("info.txt")));
  EXPECT_EQ(lines.size(), 43u + 2 + 4 + 2 * 3);  // the folder not there now is kept
  EXPECT_EQ(lines[2], "PhoneX");

  ResetState();
  SnapquilInfoRead();
  EXPECT_FALSE(gUseFirstTime);
  EXPECT_EQ(gServerName, "PhoneX");
  EXPECT_EQ(gRegServerName, std::vector<std::string>{"PhoneX"});
  EXPECT_EQ(gRegClientService, (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(gClientName, "c2");
  EXPECT_EQ(gMode, 1);
  EXPECT_EQ(gSyncWinPosX, -40);
  EXPECT_EQ(gClipTextType, 2);
  EXPECT_EQ(gClipTextRegEx, "a|b");
  ASSERT_EQ(gSpecificFolder.size(), 2u);
  EXPECT_EQ(gSpecificFolder[0]->mPath, mHome);
  EXPECT_EQ(gSpecificFolder[1]->mPath, "/gone/away");
  ASSERT_TRUE(gRegEx);
  EXPECT_EQ(gRegEx->SearchPattern, "a|b");
}

TEST_F(SettingsFile, OlderVersionsAndRepairs) {
  MakeDir();
  storetest::WriteFile(Path("info.txt"), InfoFile("4"));
  SnapquilInfoRead();
  EXPECT_EQ(storetest::ReadFile(Path("info.txt")), InfoFile("4"));  // not rewritten
  EXPECT_EQ(gClientName, "");
  EXPECT_TRUE(gRegClientName.empty());
  EXPECT_EQ(gRegServerName, (std::vector<std::string>{"other", "server"}));
  EXPECT_EQ(gRegServerService, (std::vector<std::string>{"other-id", "server-id"}));
  EXPECT_TRUE(gPlaySound == false && gShowList == false && gClipCheck == true);
  EXPECT_EQ(gSyncWinPosY, -7);
  EXPECT_EQ(gEvernotePasteKeyCharcode, 99);
  ASSERT_EQ(gSpecificFolder.size(), 1u);  // kept while it is not there
  EXPECT_EQ(gSpecificFolder[0]->mPath, "/no/such/folder");
  EXPECT_TRUE(gShowScrollIndicator);
  EXPECT_EQ(gClipTextRegEx, "@|http://|https://|ftp://");

  ResetState();
  storetest::WriteFile(Path("info.txt"), InfoFile("1"));
  SnapquilInfoRead();
  auto lines = storetest::Lines(storetest::ReadFile(Path("info.txt")));
  EXPECT_EQ(lines[0], "");     // the client was dropped
  EXPECT_EQ(lines[5], "1");    // two servers left
  EXPECT_EQ(lines[10], "6");   // rewritten at once in the current version
}

TEST_F(SettingsFile, ShortAndHostileFilesStaySane) {
  MakeDir();
  const std::string cases[] = {"", "a\nb\nc\nd\n\n2000000000\n", "\n\n\n\n\n-5\n6\ntrue\n",
                               std::string(InfoFile("6")).substr(0, 150)};
  for (const std::string& text : cases) {
    ResetState();
    storetest::WriteFile(Path("info.txt"), text);
    SnapquilInfoRead();
    EXPECT_EQ(gRegServerName.size(), gRegServerService.size());
    for (const auto& n : gRegServerName) EXPECT_FALSE(n.empty());
    EXPECT_TRUE(gShowScrollIndicator);
  }
  // An empty file at start reads as version 0 and is rewritten at once.
  ResetState();
  storetest::WriteFile(Path("info.txt"), "");
  SnapquilInfoRead();
  EXPECT_EQ(storetest::Lines(storetest::ReadFile(Path("info.txt"))).size(), 43u);
}

// A file that ends early (a write cut short) is read up to where it ends: the fields after the
// end-of-file test that finds the end keep the values they had, those before it read from lines
// past the end as empty, and a copy is kept aside. A file whose lines do not stand where they belong
// would put later lines into other fields, so nothing of it is taken: it is kept aside, logged, and
// every setting keeps its start value.
TEST_F(SettingsFile, CutShortFilesKeepWhatTheyHoldAndDamagedOnesAreKeptAside) {
  MakeDir();
  // Paired in Sync mode with "Pad B"; every value differs from its start value.
  const std::vector<std::string> padB = {
      "", "", "Pad B", "pad-b-id", "", "0", "Pad B", "pad-b-id",                       // A1..A6, B: lines 1-8
      "6", "false", "true", "false", "true", "true", "40", "50", "", "-1",            // C1..C10: 9-18
      "1", "true", "", "", "", "", "", "", "", "86", "false", "false", "true", "true",  // E1..E14: 19-32
      "", "", "", "", "", "-1", "",                                                   // E15..E20, F: 33-39
      "true", "false", "2", "a|b", "", ""};                                           // G1..G6: 40-45
  auto text = [](const std::vector<std::string>& lines, std::size_t count) {
    std::string t;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) t += lines[i] + "\n";
    return t;
  };
  auto with = [&](std::size_t line, const std::string& value) {
    std::vector<std::string> lines = padB;
    lines.at(line - 1) = value;
    return text(lines, lines.size());
  };
  std::vector<std::string> lost = padB;
  lost.erase(lost.begin() + 8);  // C1
  // Two favourite folders, the first one's path lost.
  std::vector<std::string> lostPath = padB;
  lostPath[37] = "1";
  lostPath.insert(lostPath.begin() + 38, {"2020-01-01", "", "/b", "2020-01-02", ""});
  std::vector<std::string> noServers = padB;
  noServers.erase(noServers.begin() + 6, noServers.begin() + 8);
  noServers[5] = "-5";
  std::string garbage;
  for (int i = 0; i < 600; ++i) garbage += static_cast<char>((i * 37) & 0xFF);
  enum Kept { kNothing, kCopy, kMoved };
  struct Case {
    const char* what;
    std::string text;
    uint64_t sparse;     // the file's size, made sparse, in place of text
    Kept kept;           // what is kept aside
    bool rewritten;      // written again at once (a file of no version)
    const char* logged;  // empty: nothing
    bool paired, playSound, autoSend;
    int32_t keyCode, mode, clipTextType;
  };
  const Case cases[] = {
      {"cut after 6 lines", text(padB, 6), 0, kCopy, true, "info.txt ends after line 6, before its last field", true, true,
       true, 118, 0, 0},
      {"cut after 12 lines", text(padB, 12), 0, kCopy, false, "info.txt ends after line 12, before its last field", true,
       false, false, 118, 0, 0},
      {"cut after 30 lines", text(padB, 30), 0, kCopy, false, "info.txt ends after line 30, before its last field", true,
       false, true, 86, 1, 0},
      {"ends where an older version ended", text(padB, 10), 0, kNothing, false, "", true, false, true, 118, 0, 0},
      {"a negative server count", text(noServers, noServers.size()), 0, kNothing, false, "", true, false, true, 86, 1, 2},
      {"a window position that is no number", with(15, "left"), 0, kNothing, false, "", true, false, true, 86, 1, 2},
      {"server count", with(6, "many"), 0, kMoved, false, "info.txt is damaged (line 6, the server count, is \"many\")",
       false, true, true, 118, 0, 0},
      {"client count", with(18, "x"), 0, kMoved, false, "info.txt is damaged (line 18, the client count, is \"x\")", false,
       true, true, 118, 0, 0},
      {"folder count", with(38, "two"), 0, kMoved, false, "info.txt is damaged (line 38, the folder count, is \"two\")",
       false, true, true, 118, 0, 0},
      {"a line lost", text(lost, lost.size()), 0, kMoved, false,
       "info.txt is damaged (line 42, the folder count, is \"a|b\")", false, true, true, 118, 0, 0},
      {"a folder's line lost", text(lostPath, lostPath.size()), 0, kMoved, false,
       "info.txt is damaged (it ends after line 50, and line 41, always empty, holds text)", false, true, true, 118, 0,
       0},
      {"a line too many", text(padB, padB.size()) + "more\n", 0, kMoved, false,
       "info.txt is damaged (more lines than its fields from line 46)", false, true, true, 118, 0, 0},
      {"not text", garbage, 0, kMoved, false, "info.txt is damaged (not text)", false, true, true, 118, 0, 0},
      {"over 16 MB", "", 17u << 20, kMoved, false, "info.txt is damaged (17825792 bytes)", false, true, true, 118, 0, 0},
  };
  const std::string aside = "info.txt.damaged-" + platform::Date().SQLDate();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetState();
    mLog.clear();
    for (const auto& e : std::filesystem::directory_iterator(mDir)) std::filesystem::remove(e.path());
    storetest::WriteFile(Path("info.txt"), c.text);
    if (c.sparse) std::filesystem::resize_file(Path("info.txt"), c.sparse);
    SnapquilInfoRead();
    EXPECT_FALSE(gUseFirstTime);
    EXPECT_TRUE(gShowScrollIndicator);
    EXPECT_EQ(gClipTextRegEx, c.clipTextType ? "a|b" : "@|http://|https://|ftp://");
    EXPECT_EQ(gServerName, c.paired ? "Pad B" : "");
    EXPECT_EQ(gRegServerName, c.paired ? std::vector<std::string>{"Pad B"} : std::vector<std::string>{});
    EXPECT_EQ(gRegServerService, c.paired ? std::vector<std::string>{"pad-b-id"} : std::vector<std::string>{});
    EXPECT_EQ(gPlaySound, c.playSound);
    EXPECT_EQ(gAutoSend, c.autoSend);
    EXPECT_EQ(gEvernotePasteKeyCharcode, c.keyCode);
    EXPECT_EQ(gMode, c.mode);
    EXPECT_EQ(gClipTextType, c.clipTextType);
    if (*c.logged) {
      ASSERT_EQ(mLog.size(), 1u);
      EXPECT_NE(mLog[0].find(c.logged), std::string::npos) << mLog[0];
    } else {
      EXPECT_TRUE(mLog.empty());
    }
    const auto kept = [&] {
      return c.sparse ? std::to_string(std::filesystem::file_size(Path(aside))) : storetest::ReadFile(Path(aside));
    };
    switch (c.kept) {
      case kNothing:
        EXPECT_EQ(storetest::ReadFile(Path("info.txt")), c.text);
        EXPECT_FALSE(std::filesystem::exists(Path(aside)));
        break;
      case kCopy: {
        EXPECT_EQ(kept(), c.text);
        EXPECT_NE(mLog[0].find("a copy kept as " + aside), std::string::npos) << mLog[0];
        if (c.rewritten) {
          const auto lines = storetest::Lines(storetest::ReadFile(Path("info.txt")));
          ASSERT_EQ(lines.size(), 45u);
          EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 9),
                    (std::vector<std::string>{"Pad B", "pad-b-id", "", "0", "Pad B", "pad-b-id", "6"}));
        } else {
          EXPECT_EQ(storetest::ReadFile(Path("info.txt")), c.text);
        }
        break;
      }
      case kMoved:
        EXPECT_FALSE(std::filesystem::exists(Path("info.txt")));
        EXPECT_EQ(kept(), c.sparse ? std::to_string(c.sparse) : c.text);
        EXPECT_NE(mLog[0].find("kept as " + aside), std::string::npos) << mLog[0];
        break;
    }
  }
}

// A pipe under the name of "info.txt" or of the catalogue is not read: the start goes on at once.
TEST_F(SettingsFile, APipeUnderTheNameOfADataFileHoldsNothingUp) {
  MakeDir();
  for (const char* name : {"info.txt", "ClipdataFileInfo.txt"}) ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0);
  SnapquilInfoRead();
  EXPECT_FALSE(gUseFirstTime);
  EXPECT_TRUE(Logged("SnapquilInfoRead: not a plain file"));
  ClipDataModule::SnapquilClipdataFileRead();
  EXPECT_TRUE(ClipDataModule::gClipDataFile.empty());
  EXPECT_TRUE(Logged("SnapquilClipdataFileRead: not a plain file"));
}
