// The catalogue of clip lists: its lines, damaged catalogues, file names, new lists and switching.
#include <gtest/gtest.h>

#include <optional>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "platform/date.h"
#include "platform/streams.h"
#include "tests/core_store/store_test_support.h"

using namespace ClipDataModule;
using storetest::BE32;

namespace {
std::shared_ptr<DataClass> TextClip(const std::string& text) {
  return std::make_shared<DataClass>(DataValue(text), "", "", "", "", "");
}
// Eight lines per list: file, name, count and five empty ones. With the two header lines, the
// current list's file and name, a catalogue of three lists has 2 + 3 * 8 = 26 lines.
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
  // An empty clip list is a file of two 32-bit numbers, 1 and 0.
  EXPECT_EQ(storetest::ReadFile(Path("clipdata001")), BE32(1) + BE32(0));

  // The header names the third list as the current one, Clipdata002 has no clip file, and its
  // count is x. That count is read as 0 and so comes back as 0 when the catalogue is written.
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
    bool damaged;
  };
  // Of the four entries in the second case only Clipdata004 stays. A file listed twice keeps one
  // entry. Letter case alone is no damage: those names stay as they are spelled.
  const Case cases[] = {
      {"header only", "clipdata001\nClipboard\n", {"clipdata001"}, true},
      {"foreign names", "../../x\nEvil\n" + Entry("../../x", "Evil", "1") + Entry("info.txt", "I", "1") +
                            Entry("/etc/passwd", "P", "1") + Entry("Clipdata004", "Ok", "3"),
       {"Clipdata004"}, true},
      {"listed twice", "Clipdata002\nA\n" + Entry("Clipdata002", "A", "1") + Entry("Clipdata002", "B", "1"),
       {"Clipdata002"}, true},
      {"our names in another letter case", "clipdata002\nWork\n" + Entry("clipdata001", "Clipboard", "0") +
                                              Entry("clipdata002", "Work", "1") + Entry("CLIPDATA003", "Old", "2"),
       {"clipdata001", "clipdata002", "CLIPDATA003"}, false},
  };
  for (const Case& c : cases) {
    ResetState();
    mLog.clear();
    for (const auto& e : std::filesystem::directory_iterator(mDir)) std::filesystem::remove(e.path());
    // On a case-sensitive file system clipdata002 and Clipdata002 are two files, so the file is
    // made in the spelling the catalogue uses.
    if (!c.damaged) storetest::WriteFile(Path("clipdata002"), storetest::BE32(1) + storetest::BE32(1));  // its file is there
    storetest::WriteFile(Path("ClipdataFileInfo.txt"), c.text);
    SnapquilClipdataFileRead();
    std::vector<std::string> files;
    for (const auto& e : gClipDataFile) files.push_back(e->mFileName);
    EXPECT_EQ(files, c.files) << c.what;
    // Also where the header named ../../x, the current list must end up under a clip file name.
    EXPECT_TRUE(IsClipFileName(gTargetClipdataFileName)) << c.what;
    EXPECT_EQ(Logged("damaged catalogue"), c.damaged) << c.what;
    if (!c.damaged) {
      EXPECT_EQ(gTargetClipdataFileName, "clipdata002");
      EXPECT_EQ(storetest::ReadFile(Path("ClipdataFileInfo.txt")), c.text);
    }
  }
  // The name ../../x, taken from the clip folder, would have been made here.
  EXPECT_FALSE(std::filesystem::exists(mHome + "/x"));
}

TEST_F(Catalogue, NewListsTakeTheLowestFreeNumber) {
  SnapquilClipdataFileRead();
  // Clipdata002 and Clipdata004 are on disk but in no catalogue; they still count as taken. With
  // clipdata001 listed, the lowest free number is 3.
  storetest::WriteFile(Path("Clipdata002"), BE32(1) + BE32(0));
  storetest::WriteFile(Path("Clipdata004"), BE32(1) + BE32(0));
  ClipdataFileNew("Untitled001");
  EXPECT_EQ(gClipDataFile.back()->mFileName, "Clipdata003");
  EXPECT_EQ(storetest::ReadFile(Path("Clipdata003")), BE32(1) + BE32(0));
  // A listed list whose file went missing keeps its number.
  std::filesystem::remove(Path("Clipdata003"));
  // Now 1 is listed, 2 and 4 are on disk and 3 is listed without its file, so 5 is next. The line
  // break in the name must not reach the catalogue, where it would shift the lines after it; the
  // line count below shows that.
  ClipdataFileNew("Untitled002\nwith a break");
  EXPECT_EQ(gClipDataFile.back()->mFileName, "Clipdata005");
  EXPECT_EQ(storetest::Lines(storetest::ReadFile(Path("ClipdataFileInfo.txt"))).size(), 2u + 8 * 3);
  // Three digits are the least, not the limit.
  EXPECT_EQ(ClipFileNameOf(1000), "Clipdata1000");
}

TEST_F(Catalogue, SwitchingWritesTheListBeingLeft) {
  SnapquilClipdataFileRead();
  SnapquilModule::SnapquilDataRead();  // welcome clips
  ClipdataFileNew("Work");
  // Goes into memory only; the switch below has to write it to the list being left.
  SnapquilModule::gData.insert(SnapquilModule::gData.begin(),
                               std::make_shared<DataClass>(std::string("taken meanwhile"), "", "", "", "", ""));
  ClipdataFileChg("work");  // letter case ignored
  EXPECT_EQ(gTargetClipdataFileName, "Clipdata002");
  EXPECT_TRUE(SnapquilModule::gData.empty());
  // The six welcome clips and the one put in above.
  EXPECT_EQ(gClipDataFile[0]->mCount, 7);
  ClipdataFileChg("Clipboard");
  ASSERT_EQ(SnapquilModule::gData.size(), 7u);
  EXPECT_EQ(std::get<std::string>(SnapquilModule::gData[0]->Value()), "taken meanwhile");

  // An unknown name changes nothing; an unchanged count does not rewrite the catalogue.
  std::filesystem::remove(Path("ClipdataFileInfo.txt"));
  ClipdataFileChg("nobody");
  EXPECT_EQ(gTargetClipdataFileName, "clipdata001");
  // The catalogue was removed above, so its existence tells whether a call wrote it: the same
  // count of 7 does not, the new count of 8 does.
  SetClipdataFileDataCount("Clipboard", 7);
  EXPECT_FALSE(std::filesystem::exists(Path("ClipdataFileInfo.txt")));
  SetClipdataFileDataCount("Clipboard", 8);
  EXPECT_TRUE(std::filesystem::exists(Path("ClipdataFileInfo.txt")));
}

// A catalogue that does not read cleanly is kept aside as it was, the lists whose clip files are
// there are found again (with their names where the damaged file still gives them, their counts
// from their files), and the log says what was dropped. No clip file is made or changed. The new
// catalogue is in place before the damaged one is gone: a write that fails (a full disk, a kill
// before the new file is in place) leaves the damaged one where it was, to be repaired at the next
// start, and a start that finds only the copy kept of a damaged one finds the lists again with it.
TEST_F(Catalogue, DamagedCataloguesAreKeptAsideAndTheListsFoundAgain) {
  using platform::test_hooks::WriteStep;
  MakeDir();
  // The counts match the clip files made for each case, two clips and three, so a count taken from
  // the file equals the one listed here.
  const std::string lists = Entry("clipdata001", "Clipboard", "2") + Entry("Clipdata002", "Work", "3");
  const std::string good = "Clipdata002\nWork\n" + lists;
  std::string many = "clipdata001\nClipboard\n" + lists;
  // Lists 3 to 200000 have no clip file, which makes 199998 to drop. The log names 20 of them and
  // sums up the other 199978.
  for (int n = 3; n <= 200000; ++n) many += Entry(ClipFileNameOf(n), "List" + std::to_string(n), "0");
  std::string garbage;
  // Fixed bytes, the same on each run: 131 is odd, so any 256 in a row hold every byte value once,
  // zero included.
  for (int i = 0; i < 4000; ++i) garbage += static_cast<char>((i * 131 + 7) & 0xFF);
  const std::string work = "Clipdata002\nWork\n";
  const std::string abc = work + Entry("clipdata001", "Clipboard", "2") + Entry("Clipdata002", "Work", "abc");
  // The last 12 bytes are Work, its line end, the 3 and six line ends. What stays is 2 + 8 + 1 =
  // 11 lines, ending with the file name Clipdata002.
  const std::string cut = good.substr(0, good.size() - 12);
  // The entry's name is lost, so the list is called after its file, in the header too, although
  // the damaged header still said Work. The 3 is counted from the clip file.
  const std::string foundCut =
      "Clipdata002\nClipdata002\n" + Entry("clipdata001", "Clipboard", "2") + Entry("Clipdata002", "Clipdata002", "3");
  const std::string aside = "ClipdataFileInfo.txt.damaged-" + platform::Date().SQLDate();
  struct Case {
    const char* what;
    std::string text;
    // 17 << 20 is 17825792 bytes, the number the log must give; a sparse file reaches it without
    // writing them.
    uint64_t sparse;                  // the catalogue's size, made sparse, in place of text
    std::optional<WriteStep> fails;   // the step at which every write of the first start fails
    bool keptOnly;                    // no catalogue; text is the copy an earlier start kept
    std::string catalogue;            // as written again
    std::vector<std::string> logged;  // in the log of the start that writes it
  };
  const Case cases[] = {
      {"cut by 12 bytes", cut, 0, {}, false, foundCut,
       {"(11 lines, where two and eight per list belong)", "lists found again: \"Clipboard\" (clipdata001), "
                                                            "\"Clipdata002\" (Clipdata002)"}},
      {"count abc", abc, 0, {}, false, good, {"(the count of \"Work\" (Clipdata002) is \"abc\")"}},
      {"count -5", work + Entry("clipdata001", "Clipboard", "-5") + Entry("Clipdata002", "Work", "3"), 0, {}, false,
       good, {"(the count of \"Clipboard\" (clipdata001) is \"-5\")"}},
      {"200,000 lists", many, 0, {}, false, "clipdata001\nClipboard\n" + lists,
       {"(200000 lists)", "dropped: \"List3\" (Clipdata003: no clip file), \"List4\" (Clipdata004: no clip file)",
        "and 199978 more"}},
      {"binary garbage", garbage, 0, {}, false,
       "clipdata001\nClipboard\n" + Entry("clipdata001", "Clipboard", "2") + Entry("Clipdata002", "Clipdata002", "3"),
       {"(not text)"}},
      {"over 16 MB", "", 17u << 20, {}, false,
       "clipdata001\nClipboard\n" + Entry("clipdata001", "Clipboard", "2") + Entry("Clipdata002", "Clipdata002", "3"),
       {"(17825792 bytes)"}},
      {"count abc, the disk full at the first start", abc, 0, WriteStep::WriteBytes, false, good,
       {"(the count of \"Work\" (Clipdata002) is \"abc\")"}},
      {"cut by 12 bytes, killed before the new catalogue is in place", cut, 0, WriteStep::Rename, false, foundCut,
       {"(11 lines, where two and eight per list belong)"}},
      {"no catalogue, but the copy kept of a damaged one", abc, 0, {}, true, good,
       {"no catalogue, but " + aside + " kept of a damaged one; lists found again: \"Clipboard\" (clipdata001), "
        "\"Work\" (Clipdata002)"}},
  };
  const std::vector<std::shared_ptr<DataClass>> two = {TextClip("a"), TextClip("b")};
  const std::vector<std::shared_ptr<DataClass>> three = {TextClip("c"), TextClip("d"), TextClip("e")};
  const auto kept = [&](const Case& c) {
    return c.sparse ? std::to_string(std::filesystem::file_size(Path(aside))) : storetest::ReadFile(Path(aside));
  };
  const auto listed = [] {
    std::vector<std::string> files;
    for (const auto& e : gClipDataFile) files.push_back(e->mFileName);
    return files;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetState();
    mLog.clear();
    for (const auto& e : std::filesystem::directory_iterator(mDir)) std::filesystem::remove(e.path());
    ASSERT_TRUE(SnapquilModule::WriteClipFile("clipdata001", two));
    ASSERT_TRUE(SnapquilModule::WriteClipFile("Clipdata002", three));
    // Taken before the start, to show at the end that finding the lists again leaves the clip
    // files byte for byte alone.
    const std::string clips1 = storetest::ReadFile(Path("clipdata001"));
    const std::string clips2 = storetest::ReadFile(Path("Clipdata002"));
    storetest::WriteFile(Path(c.keptOnly ? aside : "ClipdataFileInfo.txt"), c.text);
    if (c.sparse) std::filesystem::resize_file(Path("ClipdataFileInfo.txt"), c.sparse);
    if (c.fails) {
      // The hook stays on for the whole start, so a second try at that step would fail as well. It
      // is taken off before the checks and the next start.
      platform::test_hooks::SetWriteFaultHook([&c](WriteStep s) { return s == *c.fails; });
      SnapquilClipdataFileRead();
      platform::test_hooks::SetWriteFaultHook({});
      // The lists are usable in memory even though the catalogue could not be written.
      EXPECT_EQ(listed(), (std::vector<std::string>{"clipdata001", "Clipdata002"}));
      // The damaged catalogue is still in its place and the copy of it exists as well, so the next
      // start has something to repair.
      EXPECT_EQ(storetest::ReadFile(Path("ClipdataFileInfo.txt")), c.text);
      EXPECT_EQ(kept(c), c.text);
      EXPECT_TRUE(Logged("the new catalogue could not be written, the damaged one stays in its place"));
      // The next start, with room again.
      ResetState();
      // The check for a single log line below then counts the second start alone.
      mLog.clear();
    }
    SnapquilClipdataFileRead();
    EXPECT_EQ(listed(), (std::vector<std::string>{"clipdata001", "Clipdata002"}));
    EXPECT_EQ(storetest::ReadFile(Path("ClipdataFileInfo.txt")), c.catalogue);
    // After a failed first start this is still one copy with the same text; in the case with only
    // the copy, it is read and left as it was.
    EXPECT_EQ(kept(c), c.sparse ? std::to_string(c.sparse) : c.text);
    EXPECT_EQ(storetest::ReadFile(Path("clipdata001")), clips1);
    EXPECT_EQ(storetest::ReadFile(Path("Clipdata002")), clips2);
    // Two clip files, the catalogue and the kept copy: no second copy and no temporary file may be
    // left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir), std::filesystem::directory_iterator()), 4);
    ASSERT_EQ(mLog.size(), 1u);
    if (!c.keptOnly) {
      EXPECT_NE(mLog[0].find("damaged catalogue"), std::string::npos) << mLog[0];
      EXPECT_NE(mLog[0].find("kept as " + aside), std::string::npos) << mLog[0];
    }
    for (const std::string& part : c.logged) EXPECT_NE(mLog[0].find(part), std::string::npos) << mLog[0];
  }
}
