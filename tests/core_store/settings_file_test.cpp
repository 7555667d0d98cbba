// "info.txt": line layout, hand-written files of older versions, repairs, and names from the
// network that must not break the layout.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/settings_file.h"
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
