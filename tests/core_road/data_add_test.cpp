// The add road: the duplicate rule, the add rule, adds in start order, undo.
#include <gtest/gtest.h>

#include <vector>

#include "core/text_constants.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/random.h"
#include "plugins/picture_plugins.h"
#include "tests/core_road/road_support.h"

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
  platform::SetLogSink([&](const std::string& s) { log.push_back(s); });
  gData = {TextClip("x", "x")};
  DataAddMem(nullptr);
  platform::SetLogSink({});
  EXPECT_EQ(log, std::vector<std::string>{"DataAddList"});
  EXPECT_EQ(Titles(), std::vector<std::string>{"x"});
}
