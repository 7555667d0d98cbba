// The catalogue of clip lists: its lines, damaged catalogues, file names, new lists and switching.
#include <gtest/gtest.h>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "tests/core_store/store_test_support.h"

using namespace ClipDataModule;
using storetest::BE32;

namespace {
std::string Entry(const std::string& file, const std::string& name, const std::string& count) {
  return file + "\n" + name + "\n" + count + "\n\n\n\n\n\n";
}
}  // namespace

class Catalogue : public storetest::StoreTest {};

TEST_F(Catalogue, FirstStartAndRoundTrip) {
  SnapquilClipdataFileRead();
  const std::string first = "clipdata001\nClipboard\n" + Entry("clipdata001", "Clipboard", "0");
  EXPECT_EQ(storetest::ReadFile(Path("ClipdataFileInfo.txt")), first);
  ASSERT_EQ(gClipDataFile.size(), 1u);
  EXPECT_EQ(storetest::ReadFile(Path("clipdata001")), BE32(1) + BE32(0));

  const std::string three = "Clipdata003\nWork\n" + Entry("clipdata001", "Clipboard", "6") +
                            Entry("Clipdata002", "Untitled001", "x") + Entry("Clipdata003", "Work", "12");
  storetest::WriteFile(Path("ClipdataFileInfo.txt"), three);
  SnapquilClipdataFileRead();
  ASSERT_EQ(gClipDataFile.size(), 3u);
  EXPECT_EQ(gClipDataFile[1]->mCount, 0);  // no number
  EXPECT_EQ(gTargetClipdataFileName, "Clipdata003");
  EXPECT_TRUE(std::filesystem::exists(Path("Clipdata002")));  // made empty when missing
  ASSERT_TRUE(SnapquilClipdataFileWrite());
  auto lines = storetest::Lines(storetest::ReadFile(Path("ClipdataFileInfo.txt")));
  EXPECT_EQ(lines.size(), 26u);
  EXPECT_EQ(storetest::ReadFile(Path("ClipdataFileInfo.txt")),
            "Clipdata003\nWork\n" + Entry("clipdata001", "Clipboard", "6") + Entry("Clipdata002", "Untitled001", "0") +
                Entry("Clipdata003", "Work", "12"));
}

TEST_F(Catalogue, DamagedCataloguesNeverNameForeignPaths) {
  MakeDir();
  struct Case {
    std::string what, text;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"header only", "clipdata001\nClipboard\n", {"clipdata001"}},
      {"foreign names", "../../x\nEvil\n" + Entry("../../x", "Evil", "1") + Entry("info.txt", "I", "1") +
                            Entry("/etc/passwd", "P", "1") + Entry("Clipdata004", "Ok", "3"),
       {"Clipdata004"}},
      {"listed twice", "Clipdata002\nA\n" + Entry("Clipdata002", "A", "1") + Entry("Clipdata002", "B", "1"),
       {"Clipdata002"}},
  };
  for (const Case& c : cases) {
    ResetState();
    storetest::WriteFile(Path("ClipdataFileInfo.txt"), c.text);
    SnapquilClipdataFileRead();
    std::vector<std::string> files;
    for (const auto& e : gClipDataFile) files.push_back(e->mFileName);
    EXPECT_EQ(files, c.files) << c.what;
    EXPECT_TRUE(IsClipFileName(gTargetClipdataFileName)) << c.what;
  }
  EXPECT_FALSE(std::filesystem::exists(mHome + "/x"));
}

TEST_F(Catalogue, NewListsTakeTheLowestFreeNumber) {
  SnapquilClipdataFileRead();
  storetest::WriteFile(Path("Clipdata002"), BE32(1) + BE32(0));
  storetest::WriteFile(Path("Clipdata004"), BE32(1) + BE32(0));
  ClipdataFileNew("Untitled001");
  EXPECT_EQ(gClipDataFile.back()->mFileName, "Clipdata003");
  EXPECT_EQ(storetest::ReadFile(Path("Clipdata003")), BE32(1) + BE32(0));
  // A listed list whose file went missing keeps its number.
  std::filesystem::remove(Path("Clipdata003"));
  ClipdataFileNew("Untitled002\nwith a break");
  EXPECT_EQ(gClipDataFile.back()->mFileName, "Clipdata005");
  EXPECT_EQ(storetest::Lines(storetest::ReadFile(Path("ClipdataFileInfo.txt"))).size(), 2u + 8 * 3);
  EXPECT_EQ(ClipFileNameOf(1000), "Clipdata1000");
}

TEST_F(Catalogue, SwitchingWritesTheListBeingLeft) {
  SnapquilClipdataFileRead();
  SnapquilModule::SnapquilDataRead();  // welcome clips
  ClipdataFileNew("Work");
  SnapquilModule::gData.insert(SnapquilModule::gData.begin(),
                               std::make_shared<DataClass>(std::string("taken meanwhile"), "", "", "", "", ""));
  ClipdataFileChg("work");  // letter case ignored
  EXPECT_EQ(gTargetClipdataFileName, "Clipdata002");
  EXPECT_TRUE(SnapquilModule::gData.empty());
  EXPECT_EQ(gClipDataFile[0]->mCount, 7);
  ClipdataFileChg("Clipboard");
  ASSERT_EQ(SnapquilModule::gData.size(), 7u);
  EXPECT_EQ(std::get<std::string>(SnapquilModule::gData[0]->mData), "taken meanwhile");

  // An unknown name changes nothing; an unchanged count does not rewrite the catalogue.
  std::filesystem::remove(Path("ClipdataFileInfo.txt"));
  ClipdataFileChg("nobody");
  EXPECT_EQ(gTargetClipdataFileName, "clipdata001");
  SetClipdataFileDataCount("Clipboard", 7);
  EXPECT_FALSE(std::filesystem::exists(Path("ClipdataFileInfo.txt")));
  SetClipdataFileDataCount("Clipboard", 8);
  EXPECT_TRUE(std::filesystem::exists(Path("ClipdataFileInfo.txt")));
}
