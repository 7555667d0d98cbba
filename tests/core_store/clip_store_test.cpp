// The clip store file: welcome clips, round trips checked by an independent reader, the older
// single file, damaged files and failed writes.
#include <gtest/gtest.h>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "platform/streams.h"
#include "sync/clip_message.h"
#include "tests/core_store/store_test_support.h"

using namespace SnapquilModule;
using storetest::BE32;
using storetest::Str;

namespace {

// Gives a clip's text, or a marker no test expects, so a picture clip shows up as a failed
// comparison and not as a null dereference. The pointer itself must not be null.
std::string Text(const std::shared_ptr<DataClass>& c) {
  const auto* s = std::get_if<std::string>(&c->Value());
  return s ? *s : "<no text>";
}
}  // namespace

class ClipStore : public storetest::StoreTest {};

// The same empty list is treated in two ways: the default list is refilled with the six welcome
// clips, while a list under another file name stays empty.
TEST_F(ClipStore, WelcomeClipsWheneverTheDefaultListIsEmpty) {
  SnapquilDataRead();
  ASSERT_EQ(gData.size(), 6u);
  EXPECT_EQ(Text(gData[0]), kDefaultTextDataVaxil());
  EXPECT_EQ(gData[1]->mFileType, "PNGf");
  EXPECT_EQ(Text(gData[2]).rfind("Snapquil\r", 0), 0u);
  EXPECT_EQ(Text(gData[5]).rfind("QuickTime\r", 0), 0u);
  EXPECT_EQ(gDataStack.size(), 1u);
  EXPECT_EQ(gDataStack[0], gData[0]);

  ASSERT_TRUE(SnapquilDataWrite());
  auto lines = storetest::ClipFileLines(Path("clipdata001"));
  // One header line and one line per clip, 1 + 6 = 7.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "1 6");
  // In memory this text is joined by a carriage return, but the reader shows a line feed. The
  // doubled backslash matches the escape in Python's repr.
  EXPECT_EQ(lines[1], "0 TEXT 'Snapquil Vaxil\\nhttps://snapquilvaxil.example.org/en/'");
  EXPECT_EQ(lines[2].rfind("1 PNGf picture:", 0), 0u);
  EXPECT_EQ(ClipDataModule::gTargetClipdataCount, 6);

  // Emptied and read again: welcome clips again; another empty list stays empty.
  gData.clear();
  ASSERT_TRUE(SnapquilDataWrite());
  SnapquilDataRead();
  EXPECT_EQ(gData.size(), 6u);
  ClipDataModule::gTargetClipdataFileName = "Clipdata002";
  // Eight bytes, version 1 and count 0, make a complete file without clips.
  storetest::WriteFile(Path("Clipdata002"), BE32(1) + BE32(0));
  SnapquilDataRead();
  EXPECT_TRUE(gData.empty());
}

TEST_F(ClipStore, AWelcomePictureThatDoesNotLoadIsLeftOut) {
  const std::string empty = mHome + "/no-resources";
  std::filesystem::create_directories(empty);
  SetResourcesFolderOverride(platform::FolderItem::FromPath(empty));
  // The caches are dropped before the read so that a picture loaded earlier cannot stand in for
  // the absent one, and again after it so that the failed load is not remembered.
  ResetResourceCaches();
  SnapquilDataRead();
  ResetResourceCaches();
  // Six clips less the picture at index 1; the texts behind it move up, so the one starting with
  // "Snapquil" goes from 2 to 1.
  ASSERT_EQ(gData.size(), 5u);
  for (const auto& clip : gData) EXPECT_TRUE(std::holds_alternative<std::string>(clip->mData)) << clip->mFileType;
  EXPECT_EQ(Text(gData[0]), kDefaultTextDataVaxil());
  EXPECT_EQ(Text(gData[1]).rfind("Snapquil\r", 0), 0u);
  EXPECT_EQ(gDataStack[0], gData[0]);
}

TEST_F(ClipStore, RoundTripKeepsOrderAndValues) {
  ClipDataModule::gTargetClipdataFileName = "Clipdata002";
  // Each clip goes in at the front, so the list ends up newest, middle, oldest. The middle text
  // has multi-byte UTF-8 characters, where byte and character counts differ.
  for (const char* t : {"oldest", "middle \xE6\x97\xA5\xE6\x9C\xAC", "newest"})
    gData.insert(gData.begin(), std::make_shared<DataClass>(std::string(t), "", "", "", "", ""));
  // A clip with picture bytes and no value. No type is passed in, so the GIFf expected below has
  // to come from the bytes, which must survive even though they are no real picture.
  auto bytesOnly = std::make_shared<DataClass>(DataValue(), "GIF89a-but-not-really", "", "", "", "");
  gData.push_back(bytesOnly);
  ASSERT_TRUE(SnapquilDataWrite());
  gData.clear();
  SnapquilDataRead();
  ASSERT_EQ(gData.size(), 4u);
  EXPECT_EQ(Text(gData[0]), "newest");
  EXPECT_EQ(Text(gData[1]), "middle \xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(Text(gData[2]), "oldest");
  EXPECT_EQ(gData[3]->mStrPic, "GIF89a-but-not-really");
  EXPECT_EQ(gData[3]->mFileType, "GIFf");
  EXPECT_EQ(storetest::ClipFileLines(Path("Clipdata002"))[0], "1 4");
}

TEST_F(ClipStore, OlderSingleFileIsTakenOver) {
  MakeDir();
  std::string raw = CreateSnapquilRecieveBplistData(0, "with message", "", "", "");
  // Version 0, two clips, then for each an integer and four counted strings, the last one the
  // text. Only the second clip carries a raw message, and its creation date is checked below.
  storetest::WriteFile(Path("clipdata"), BE32(0) + BE32(2) +                                  //
                                             BE32(0) + Str("TEXT") + Str("t1") + Str("") + Str("first") +  //
                                             BE32(0) + Str("TEXT") + Str("t2") + Str(raw) + Str("second"));
  SnapquilDataRead();
  ASSERT_EQ(gData.size(), 2u);
  EXPECT_EQ(Text(gData[0]), "first");
  EXPECT_EQ(Text(gData[1]), "second");
  EXPECT_EQ(gData[1]->mCreationDate.size(), 19u);
  // The older file goes away only with a successful write of the new one; the next test holds the
  // other half of this rule.
  ASSERT_TRUE(SnapquilDataWrite());
  EXPECT_FALSE(std::filesystem::exists(Path("clipdata")));
  EXPECT_EQ(storetest::ClipFileLines(Path("clipdata001"))[0], "1 2");
}

TEST_F(ClipStore, FailedWriteKeepsEverything) {
  MakeDir();
  storetest::WriteFile(Path("clipdata"), BE32(0) + BE32(1) + BE32(0) + Str("TEXT") + Str("") + Str("") + Str("old"));
  SnapquilDataRead();
  ASSERT_EQ(gData.size(), 1u);
  ClipDataModule::gClipDataFile.push_back(std::make_shared<ClipDataFileClass>());
  ClipDataModule::gTargetClipdataName = "Clipboard";
  // Failing at the rename lets the earlier steps run, so the test shows that nothing is removed or
  // counted before the new file is in place.
  platform::test_hooks::SetWriteFaultHook([](auto step) { return step == platform::test_hooks::WriteStep::Rename; });
  EXPECT_FALSE(SnapquilDataWrite());
  // The hook is global and would fail the writes of later tests if it stayed set.
  platform::test_hooks::SetWriteFaultHook({});
  EXPECT_TRUE(Logged("SnapquilDataWrite"));
  EXPECT_TRUE(std::filesystem::exists(Path("clipdata")));
  EXPECT_FALSE(std::filesystem::exists(Path("clipdata001")));
  EXPECT_EQ(ClipDataModule::gClipDataFile[0]->mCount, 0);
  EXPECT_EQ(ClipDataModule::gTargetClipdataCount, 1);
}

TEST_F(ClipStore, DamagedFilesKeepWhatWasReadable) {
  ClipDataModule::gTargetClipdataFileName = "Clipdata002";
  for (const char* t : {"b", "a"}) gData.push_back(std::make_shared<DataClass>(std::string(t), "", "", "", "", ""));
  ASSERT_TRUE(SnapquilDataWrite());
  const std::string good = storetest::ReadFile(Path("Clipdata002"));
  // Where the first clip ends: 8 bytes of version and count, 4 for its integer, 8 for the counted
  // "TEXT", 4 for the raw length, then the raw bytes. A cut from here on leaves one whole clip.
  const std::size_t firstEnd = 8 + 4 + 8 + 4 + gData[0]->mRaw.size();

  struct Case {
    std::string what, bytes;
    std::size_t readable;
  };
  // Counts far beyond the bytes present must neither stop the whole clips from being read nor be
  // taken at their word. 0x80000000 is negative as a signed 32-bit number.
  std::vector<Case> cases = {
      {"huge count", BE32(1) + BE32(0x7FFFFFFF) + good.substr(8), 2},
      {"negative count", BE32(1) + BE32(0x80000000u), 0},
      {"huge string count", good.substr(0, firstEnd) + BE32(0) + BE32(0x7FFFFFF0u) + "TEXT", 1},
      {"unknown version", BE32(7) + BE32(1000000), 0},
      {"trailing bytes", good + "x", 2},
  };
  // Tries each shorter length from 0 up; the full length is left out because that is the sound
  // file.
  for (std::size_t cut = 0; cut < good.size(); ++cut)
    cases.push_back({"cut at " + std::to_string(cut), good.substr(0, cut), cut >= firstEnd ? 1u : 0u});

  for (const Case& c : cases) {
    // Clears the file kept aside by the previous case, so each case starts with its own damaged
    // file alone.
    std::filesystem::remove_all(mDir);
    MakeDir();
    storetest::WriteFile(Path("Clipdata002"), c.bytes);
    SnapquilDataRead();
    EXPECT_EQ(gData.size(), c.readable) << c.what;
    if (c.readable > 0) {
      EXPECT_EQ(Text(gData[0]), "b") << c.what;
    }
    bool damaged = c.what != "negative count";  // a count below 1 is an empty list
    if (!damaged) continue;
    ASSERT_FALSE(gDamagedClipFileName.empty()) << c.what;
    EXPECT_EQ(storetest::ReadFile(Path(gDamagedClipFileName)), c.bytes) << c.what;
    ASSERT_TRUE(SnapquilDataWrite()) << c.what;
    // Compared a second time because the write in between must not touch the copy kept aside.
    EXPECT_EQ(storetest::ReadFile(Path(gDamagedClipFileName)), c.bytes) << c.what;
  }
}

TEST_F(ClipStore, AClipFileThatCannotBeReadIsKeptAside) {
  ClipDataModule::gTargetClipdataFileName = "Clipdata002";
  std::filesystem::create_directories(Path("Clipdata002"));  // there, but no file to read
  storetest::WriteFile(Path("Clipdata002") + "/inside", "x");
  SnapquilDataRead();
  EXPECT_TRUE(gData.empty());
  ASSERT_FALSE(gDamagedClipFileName.empty());
  // The folder was moved as a whole, contents included, which frees the name for the write below.
  EXPECT_EQ(storetest::ReadFile(Path(gDamagedClipFileName) + "/inside"), "x");
  gData.push_back(std::make_shared<DataClass>(std::string("new"), "", "", "", "", ""));
  ASSERT_TRUE(SnapquilDataWrite());
  EXPECT_EQ(storetest::ClipFileLines(Path("Clipdata002"))[0], "1 1");
}
