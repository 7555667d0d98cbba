// Saving the history as it changes: which routines count as changes, one write for a burst, a
// steady stream that cannot hold the write off, failed writes that keep the good file, and a
// program that writes nothing while nothing changes.
#include <gtest/gtest.h>

#include <functional>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/core_init.h"
#include "core/data_add.h"
#include "platform/streams.h"
#include "tests/core_store/store_test_support.h"
#include "tests/support/test_support.h"

using namespace SnapquilModule;
using platform::test_hooks::WriteStep;

namespace {

std::shared_ptr<DataClass> TextClip(const std::string& text) {
  return std::make_shared<DataClass>(DataValue(text), "", "", "", "", "");
}

class DataSaving : public storetest::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    ClipDataModule::gTargetClipdataFileName = "Clipdata002";
    // Counts the clip file's writes; failing selects the step that fails.
    platform::test_hooks::SetWriteFaultHook([this](WriteStep step) {
      if (step == WriteStep::CreateTemporary) ++mWrites;
      return mFailing && step == WriteStep::Rename;
    });
    ASSERT_TRUE(SnapquilDataWrite());  // the file holds the empty store
    mWrites = 0;
  }
  void TearDown() override {
    StopDataSaving();
    platform::test_hooks::SetWriteFaultHook({});
    StoreTest::TearDown();
  }
  std::vector<std::string> FileLines() { return storetest::ClipFileLines(Path("Clipdata002")); }

  int mWrites = 0;
  bool mFailing = false;
};

}  // namespace

TEST_F(DataSaving, EveryChangeOfTheStoredClipsCounts) {
  struct Case {
    const char* what;
    std::function<void()> change;
    bool changes;
  };
  const std::vector<Case> cases = {
      {"forced add", [] { DataAddList(TextClip("new"), true); }, true},
      {"add of an equal text (removal and insertion)", [] { DataAddList(TextClip("b"), true); }, true},
      {"add without force while Clip (always) is off", [] {
         gClipCheck = false;
         DataAddList(TextClip("new"), false);
       }, false},
      {"add of an empty text", [] { DataAddList(TextClip(""), true); }, false},
      {"undo swap", [] {
         gData[0]->SetUndo();
         ASSERT_TRUE(DoUndo());
       }, true},
      {"undo of a deleted clip", [] {
         gData[0]->SetUndo();
         gData.erase(gData.begin());
         ASSERT_TRUE(SnapquilDataWrite());
         ASSERT_FALSE(DoUndo());
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gData = {TextClip("a"), TextClip("b")};
    gClipCheck = true;
    ASSERT_TRUE(SnapquilDataWrite());
    ASSERT_FALSE(SnapquilDataUnsaved());
    c.change();
    EXPECT_EQ(SnapquilDataUnsaved(), c.changes);
  }

  // Reads: a sound file is the store; clips taken over from the older file and the readable part
  // of a damaged file are not in the current file yet.
  ASSERT_TRUE(SnapquilDataWrite());
  SnapquilDataRead();
  EXPECT_FALSE(SnapquilDataUnsaved());
  const std::string good = storetest::ReadFile(Path("Clipdata002"));
  storetest::WriteFile(Path("Clipdata002"), good.substr(0, good.size() - 1));
  SnapquilDataRead();
  EXPECT_TRUE(SnapquilDataUnsaved()) << "damaged";
  std::filesystem::remove(Path("Clipdata002"));
  storetest::WriteFile(Path("clipdata"), good);
  SnapquilDataRead();
  EXPECT_TRUE(SnapquilDataUnsaved()) << "older file";
}

TEST_F(DataSaving, ABurstIsWrittenOnceAndNothingMoreWhileNothingChanges) {
  StartDataSaving(300);
  for (int i = 0; i < 100; ++i) DataAddList(TextClip("clip " + std::to_string(i)), true);
  EXPECT_EQ(mWrites, 0);  // not at the change itself
  ASSERT_TRUE(testsupport::WaitFor([] { return !SnapquilDataUnsaved(); }, 10000));
  EXPECT_EQ(mWrites, 1);
  auto lines = FileLines();
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[0], "1 100");
  EXPECT_EQ(lines[1], "0 TEXT 'clip 99'");
  testsupport::Settle(700);
  EXPECT_EQ(mWrites, 1);
}

TEST_F(DataSaving, AStreamOfChangesCannotHoldTheWriteOff) {
  StartDataSaving(100);
  // One add every 50 ms for 1.5 s: were every change to start the delay over, nothing would be
  // written before the stream ends.
  for (int i = 0; i < 30; ++i) {
    DataAddList(TextClip("stream " + std::to_string(i)), true);
    testsupport::Settle(50);
  }
  EXPECT_GE(mWrites, 2);
  ASSERT_TRUE(testsupport::WaitFor([] { return !SnapquilDataUnsaved(); }, 10000));
  EXPECT_EQ(FileLines()[0], "1 30");
}

TEST_F(DataSaving, AFailedWriteKeepsTheGoodFileAndIsTriedAgainAtTheNextChange) {
  gData = {TextClip("kept")};
  ASSERT_TRUE(SnapquilDataWrite());
  const std::string good = storetest::ReadFile(Path("Clipdata002"));
  mWrites = 0;
  StartDataSaving(50);
  mFailing = true;
  DataAddList(TextClip("first"), true);
  ASSERT_TRUE(testsupport::WaitFor([this] { return mWrites == 1; }, 10000));
  EXPECT_TRUE(Logged("SnapquilDataWrite"));
  EXPECT_EQ(storetest::ReadFile(Path("Clipdata002")), good);
  EXPECT_TRUE(SnapquilDataUnsaved());
  testsupport::Settle(300);
  EXPECT_EQ(mWrites, 1) << "retried without a change";

  mFailing = false;
  DataAddList(TextClip("second"), true);
  ASSERT_TRUE(testsupport::WaitFor([] { return !SnapquilDataUnsaved(); }, 10000));
  EXPECT_EQ(mWrites, 2);
  auto lines = FileLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "0 TEXT 'second'");
  EXPECT_EQ(lines[3], "0 TEXT 'kept'");
}

TEST_F(DataSaving, WritesElsewhereCountAndChangesBeforeTheStartAreWrittenAfterIt) {
  DataAddList(TextClip("before the start"), true);
  ASSERT_TRUE(SnapquilDataUnsaved());
  testsupport::Settle(200);
  EXPECT_EQ(mWrites, 0);  // not started: only counted
  StartDataSaving(50);
  ASSERT_TRUE(testsupport::WaitFor([] { return !SnapquilDataUnsaved(); }, 10000));
  EXPECT_EQ(mWrites, 1);

  // A write of its own (a list switch, the way out) takes the pending one's place.
  StartDataSaving(300);
  DataAddList(TextClip("then"), true);
  ASSERT_TRUE(SnapquilDataWrite());
  testsupport::Settle(600);
  EXPECT_EQ(mWrites, 2);
}

TEST_F(DataSaving, AWayOutBeforeTheStartHasReadTheFilesWritesNothing) {
  // A quit signal can end the event loop before Open: the start values must not replace the files.
  gData = {TextClip("start value")};
  const std::string before = storetest::ReadFile(Path("Clipdata002"));
  ResetSaveForQuit();
  SaveForQuit();
  EXPECT_EQ(storetest::ReadFile(Path("Clipdata002")), before);
  EXPECT_FALSE(std::filesystem::exists(Path("info.txt")));
}
