// The add road: the duplicate rule, the add rule, adds in start order, undo.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <thread>
#include <vector>

#include "clip/picture_cache.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/core_init.h"
#include "core/resources.h"
#include "core/text_constants.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"
#include "platform/streams.h"
#include "platform/random.h"
#include "plugins/picture_plugins.h"
#include "tests/core_road/road_support.h"
#include "tests/support/test_support.h"

using namespace SnapquilModule;
using roadtest::TextClip;
using roadtest::TextOf;

namespace {

platform::PicturePtr Solid(int w, int h, platform::Color c) {
  auto p = platform::Picture::New(w, h);
  auto g = p->Graphics();
  g->ForeColor = c;
  g->FillRect(0, 0, w, h);
  return p;
}

std::shared_ptr<DataClass> PictureClip(const platform::PicturePtr& p, const std::string& title) {
  return std::make_shared<DataClass>(DataValue(p), "", "", title, "", "");
}

std::vector<std::string> Titles() {
  std::vector<std::string> out;
  for (auto& c : gData) out.push_back(c->mTitle);
  return out;
}

class DataAdd : public ::testing::Test {
 protected:
  void SetUp() override { ResetState(); }
  void TearDown() override { ResetState(); }
};

// An add job that keeps its place at the front of the line until released.
class HeldAdd : public DataAddThread {
 public:
  HeldAdd(std::shared_ptr<DataClass> clip, const bool* release) : DataAddThread(std::move(clip), false), mRelease(release) {}

 protected:
  void Run() override {
    while (!*mRelease) platform::YieldNow();
    DataAddThread::Run();
  }

 private:
  const bool* mRelease;
};

void RunEventsFor(int ms) { testsupport::Settle(ms); }

}  // namespace

TEST_F(DataAdd, DuplicateRule) {
  auto red = Solid(4, 3, 0xC81E1E);
  struct Case {
    const char* name;
    std::vector<std::shared_ptr<DataClass>> store;  // newest first
    std::shared_ptr<DataClass> added;
    std::vector<std::string> titles;  // store afterwards, newest first
  };
  auto group = TextClip("a", "group-new");
  group->mItemCount = 3;
  auto storedGroup = TextClip("a", "group-old");
  storedGroup->mItemCount = 3;
  // A picture without bytes is compared by pixels, and the clip already stored stays.
  auto byteless = PictureClip(red, "new-byteless");
  byteless->mStrPic.clear();
  std::vector<Case> cases = {
      {"every equal text goes, the new clip on top",
       {TextClip("x", "x1"), TextClip("y", "y"), TextClip("x", "x2"), TextClip("x", "x3")}, TextClip("x", "new"),
       {"new", "y"}},
      {"letter case counts", {TextClip("hello", "lower")}, TextClip("Hello", "upper"), {"upper", "lower"}},
      {"empty text is not added", {TextClip("x", "x")}, TextClip("", "empty"), {"x"}},
      {"groups are never compared", {storedGroup, TextClip("a", "single")}, group,
       {"group-new", "group-old", "single"}},
      {"a text never equals a picture", {PictureClip(red, "pic")}, TextClip("x", "text"), {"text", "pic"}},
      {"same picture bytes", {PictureClip(red, "old"), TextClip("x", "x")}, PictureClip(red->Clone(), "new"),
       {"new", "x"}},
      {"other size is another picture", {PictureClip(Solid(3, 4, 0xC81E1E), "tall")}, PictureClip(red, "wide"),
       {"wide", "tall"}},
      {"pixels match: the stored clip moves up", {TextClip("x", "x"), PictureClip(red, "stored")}, byteless,
       {"stored", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gData = c.store;
    DataAddList(c.added, false);
    EXPECT_EQ(Titles(), c.titles);
    EXPECT_EQ(gDataStack.size(), 1u);
    EXPECT_EQ(gDataStack[0], c.added);  // the pending clip, added or not
  }
}

TEST_F(DataAdd, WithoutClipAlwaysOnlyForcedClipsEnter) {
  gClipCheck = false;
  auto held = TextClip("held", "held");
  DataAddList(held, false);
  EXPECT_TRUE(gData.empty());
  EXPECT_EQ(gDataStack[0], held);
  DataAddList(TextClip("forced", "forced"), true);
  EXPECT_EQ(Titles(), std::vector<std::string>{"forced"});
}

TEST_F(DataAdd, JobsAddInTheOrderTheyWereStarted) {
  // The first job compares a large byteless picture by pixels against many stored ones, so its
  // scan gives way many times; the text job started after it must still land on top of it, and
  // the scan must remove exactly the equal clips.
  auto big = Solid(1500, 1500, 0x2040A0);
  for (int i = 0; i < 12; ++i) {
    auto other = big->Clone();  // differs in the last pixel only: each comparison reads it all
    other->RGBSurface()->SetPixel(1499, 1499, 0x000000 + i);
    gData.push_back(PictureClip(other, "other"));
  }
  gData.push_back(PictureClip(big, "same"));
  gData.push_back(TextClip("later", "old-later"));
  auto slow = PictureClip(big->Clone(), "slow");
  slow->mStrPic.clear();
  auto a = std::make_shared<DataAddThread>(slow, false);
  auto b = std::make_shared<DataAddThread>(TextClip("later", "new-later"), false);
  a->Start();
  b->Start();
  ASSERT_TRUE(roadtest::PumpUntilIdle());
  ASSERT_EQ(gData.size(), 14u);
  EXPECT_EQ(gData[0]->mTitle, "new-later");
  EXPECT_EQ(gData[1]->mTitle, "same");  // the stored object, moved up
  for (std::size_t i = 2; i < gData.size(); ++i) EXPECT_EQ(gData[i]->mTitle, "other");
}

TEST_F(DataAdd, UndoSwapsAndSwapsBack) {
  auto clip = TextClip("before", "t");
  gData = {TextClip("other"), clip};
  clip->SetUndo();
  clip->mData = std::string("after");
  ASSERT_TRUE(DoUndo());
  EXPECT_EQ(TextOf(gData[1]), "before");
  EXPECT_EQ(gUndoMessage, kRedo());
  ASSERT_TRUE(DoUndo());
  EXPECT_EQ(TextOf(gData[1]), "after");
  EXPECT_EQ(gUndoMessage, kUndo());

  gData.erase(gData.begin() + 1);  // the clip is gone: undo is dropped, caption kept
  EXPECT_FALSE(DoUndo());
  EXPECT_FALSE(gUndoDataClass);
  EXPECT_EQ(gUndoMessage, kUndo());
  EXPECT_FALSE(DoUndo());
}

TEST_F(DataAdd, FailedScanIsLoggedAndAddsNothing) {
  std::vector<std::string> log;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { log.push_back(s); });
  gData = {TextClip("x", "x")};
  DataAddMem(nullptr);
  logSink.End();
  EXPECT_EQ(log, std::vector<std::string>{"DataAddList"});
  EXPECT_EQ(Titles(), std::vector<std::string>{"x"});
}

TEST_F(DataAdd, ARestartedJobTakesANewPlaceInLine) {
  auto first = std::make_shared<DataAddThread>(TextClip("one", "one"), false);
  first->Start();
  ASSERT_TRUE(roadtest::PumpUntilIdle());
  // Started again through the base class, behind a job that is already waiting.
  auto second = std::make_shared<DataAddThread>(TextClip("two", "two"), false);
  second->Start();
  first->mData = TextClip("three", "three");
  platform::Thread& base = *first;
  base.Start();
  ASSERT_TRUE(roadtest::PumpUntilIdle());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"three", "two", "one"}));
}

TEST_F(DataAdd, AJobThatEndsEarlyLeavesTheLineToTheNext) {
  struct Case {
    const char* what;
    int victim;         // 0: the job at the front, 1: a job waiting behind it
    bool letItBegin;    // run the event loop before the job is ended
    bool destroy;       // destroyed rather than killed
  };
  const std::vector<Case> cases = {
      {"front killed while it works", 0, true, false},
      {"front destroyed while it works", 0, true, true},
      {"waiting job killed", 1, true, false},
      {"waiting job destroyed", 1, true, true},
      {"killed before it ever ran", 1, false, false},
      {"destroyed before it ever ran", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetState();
    bool release = false;
    std::vector<std::unique_ptr<DataAddThread>> jobs;
    jobs.push_back(std::make_unique<HeldAdd>(TextClip("front", "front"), &release));
    jobs.push_back(std::make_unique<DataAddThread>(TextClip("waiting", "waiting"), false));
    jobs.push_back(std::make_unique<DataAddThread>(TextClip("last", "last"), false));
    for (auto& j : jobs) j->Start();
    if (c.letItBegin) RunEventsFor(30);
    if (c.destroy) {
      jobs[c.victim].reset();
    } else {
      jobs[c.victim]->Kill();
    }
    release = true;
    ASSERT_TRUE(roadtest::PumpUntilIdle());
    std::vector<std::string> titles = {"last", "waiting", "front"};
    titles.erase(titles.end() - 1 - c.victim);
    EXPECT_EQ(Titles(), titles);
  }
}

namespace {

// A scratch settings folder, and a store read at start with one clip, for the save at quit.
struct QuitScratch {
  explicit QuitScratch(const char* name) : home(testsupport::ScratchDir(name)) {
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ClipDataModule::ResetState();
    SetResourcesFolderOverride(platform::FolderItem::FromPath(std::string(SNAPQUIL_BINARY_DIR) + "/Resources"));
    gData = {TextClip("stored", "stored")};
    ResetSaveForQuit(true);
  }
  ~QuitScratch() {
    ResetSaveForQuit();
    SetResourcesFolderOverride(nullptr);
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(home);
  }
  std::string home;
};

}  // namespace

TEST_F(DataAdd, AddsStillInLineAtQuitAreInTheSavedStore) {
  QuitScratch scratch("adds-at-quit");
  // Received just before the quit: none of them has run yet.
  for (const char* text : {"late 1", "late 2", "stored"}) StartDataAdd(TextClip(text, text), false);
  SaveForQuit();
  EXPECT_FALSE(AddsPending());
  gData.clear();
  SnapquilDataRead();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"stored", "late 2", "late 1"}));

  // A job that cannot finish holds the quit up only for the given time, then ends, its clip kept.
  std::vector<std::string> log;
  testsupport::ScopedLogSink logSink([&](const std::string& line) { log.push_back(line); });
  bool release = false;
  auto held = std::make_shared<HeldAdd>(TextClip("held", "held"), &release);
  held->Start();
  auto start = std::chrono::steady_clock::now();
  FinishWaitingAdds(200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(AddsPending());
  EXPECT_EQ(TextOf(gData.at(0)), "held");
  logSink.End();
  EXPECT_EQ(log, std::vector<std::string>{"FinishWaitingAdds"});
  release = true;
  ASSERT_TRUE(roadtest::PumpUntilIdle());
}

// Adds that cannot finish by the quit, one waiting for its decode and the others behind it, are in
// the clip file all the same, in line order: a picture as the clip of its bytes, never decoded.
TEST_F(DataAdd, AddsLeftWaitingAtQuitAreInTheClipFileAsTheirBytes) {
  QuitScratch scratch("adds-left-at-quit");
  const std::string& home = scratch.home;
  gClipCheck = true;
  auto entered = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  clip_pictures::SetDecodeHookForTests([entered, release] {
    *entered = true;
    while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  const std::string first = platform::EncodePicture(*Solid(5, 4, 0x204080), platform::PictureFormat::PNG);
  const std::string second = platform::EncodePicture(*Solid(7, 3, 0x802040), platform::PictureFormat::PNG);
  // As read from a clip file: never decoded, so its duplicate scan decodes it first.
  const std::string record = home + "/record";
  {
    auto out = platform::BinaryStream::Create(platform::FolderItem::FromPath(record));
    std::make_shared<DataClass>(DataValue(), first, "", "first", "", "")->Write(*out);
    out->Close();
  }
  std::ifstream bytes(record, std::ios::binary);
  auto in = platform::BinaryStream::FromBytes(std::string(std::istreambuf_iterator<char>(bytes), {}));
  auto read = std::make_shared<DataClass>(*in, 1);
  ASSERT_TRUE(read->PictureDeferred());
  StartDataAdd(read, true);
  StartDataAdd(TextClip("after", "after"), false);
  StartDataAdd(std::make_shared<DataClass>(DataValue(), second, "", "second", "", ""), false);
  ASSERT_TRUE(testsupport::WaitFor([&] { return entered->load(); }, 5000));

  std::vector<std::string> log;
  platform::SetLogSink([&](const std::string& line) { log.push_back(line); });
  FinishWaitingAdds(300);
  platform::SetLogSink({});
  EXPECT_EQ(log, std::vector<std::string>{"FinishWaitingAdds"});
  ASSERT_TRUE(SnapquilDataWrite());
  const std::string file = home + "/Ravelo Utilities/Snapquil/clipdata001";
  const std::string want = "1 4\n1 PNGf picture:" + std::to_string(second.size()) + "\n0 TEXT 'after'\n1 PNGf picture:" +
                           std::to_string(first.size()) + "\n0 TEXT 'stored'\n";
  EXPECT_EQ(testsupport::ShellOutput("/usr/bin/python3 '" + std::string(SNAPQUIL_SOURCE_DIR) +
                                     "/tests/support/clip_file.py' '" + file + "'"),
            want);

  // The jobs that run on after all add nothing twice.
  *release = true;
  ASSERT_TRUE(roadtest::PumpUntilIdle());
  EXPECT_EQ(Titles(), (std::vector<std::string>{"second", "after", "first", "stored"}));
  clip_pictures::SetDecodeHookForTests({});
}
