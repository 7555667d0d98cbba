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

// A line that is not a number reads as 0, as before; a file whose layout does not hold would put
// every later line into another field, so nothing of it is taken: it is kept aside, logged, and
// every setting keeps its start value.
TEST_F(SettingsFile, DamagedLayoutIsKeptAsideAndTheSettingsStartFromTheirDefaults) {
  MakeDir();
  const std::vector<std::string> good = storetest::Lines(InfoFile("6"));
  auto with = [&](std::size_t line, const std::string& value) {
    std::vector<std::string> lines = good;
    lines.at(line) = value;
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    return text;
  };
  std::string garbage;
  for (int i = 0; i < 600; ++i) garbage += static_cast<char>((i * 37) & 0xFF);
  std::string cut;
  for (std::size_t i = 0; i < 20; ++i) cut += good[i] + "\n";
  struct Case {
    const char* what;
    std::string text;
    const char* logged;  // empty: the file reads
  };
  const Case cases[] = {
      {"server count", with(5, "many"), "line 6, the server count, is \"many\""},
      {"negative server count", with(5, "-5"), "line 6, the server count, is \"-5\""},
      {"client count", with(19, "x"), "line 20, the client count, is \"x\""},
      {"folder count", with(41, "two"), "line 42, the folder count, is \"two\""},
      {"server count past the end", with(5, "2000000000"), "lines missing from line 53"},
      {"cut after 20 lines", cut, "lines missing from line 21"},
      {"a line too many", InfoFile("6") + "more\n", "more lines than its fields from line 53"},
      {"not text", garbage, "not text"},
      {"a window position that is no number", with(16, "left"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetState();
    mLog.clear();
    for (const auto& e : std::filesystem::directory_iterator(mDir)) std::filesystem::remove(e.path());
    storetest::WriteFile(Path("info.txt"), c.text);
    SnapquilInfoRead();
    EXPECT_FALSE(gUseFirstTime);
    EXPECT_TRUE(gShowScrollIndicator);
    EXPECT_EQ(gClipTextRegEx, "@|http://|https://|ftp://");
    if (!*c.logged) {
      EXPECT_EQ(gSyncWinPosX, 0);
      EXPECT_EQ(gServerName, "server");
      EXPECT_EQ(gEvernotePasteKeyCharcode, 99);
      EXPECT_EQ(storetest::ReadFile(Path("info.txt")), c.text);
      EXPECT_TRUE(mLog.empty());
      continue;
    }
    // The start values: nothing paired, clipboard watching on, the paste key "v".
    EXPECT_EQ(gServerName, "");
    EXPECT_TRUE(gRegServerName.empty() && gRegClientName.empty());
    EXPECT_EQ(gMode, 0);
    EXPECT_TRUE(gClipCheck && gPlaySound);
    EXPECT_EQ(gEvernotePasteKeyCharcode, 118);
    EXPECT_EQ(gClipTextType, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("info.txt")));
    const std::string aside = "info.txt.damaged-" + platform::Date().SQLDate();
    EXPECT_EQ(storetest::ReadFile(Path(aside)), c.text);
    ASSERT_EQ(mLog.size(), 1u);
    EXPECT_NE(mLog[0].find(std::string("info.txt is damaged (") + c.logged), std::string::npos) << mLog[0];
    EXPECT_NE(mLog[0].find("kept as " + aside), std::string::npos) << mLog[0];
  }
}
