// The clipboard watcher's pass (self-paste marks, text filter) and the paste queue's timer, on the
// in-process clipboard of the offscreen platform.
#include <gtest/gtest.h>

#include "core/clip_paste.h"
#include "sync/receive_analysis.h"
#include "core/clipboard_watcher.h"
#include "platform/clipboard.h"
#include "platform/regex.h"
#include "sync/clip_message.h"
#include "sync/group_message.h"
#include "tests/core_road/road_support.h"

using namespace SnapquilModule;
using roadtest::TextOf;

namespace {

void SetBoard(const std::string& text) {
  platform::Clipboard c;
  c.SetText(text);
}

// One pass, then the jobs it started.
void Pass() {
  ClipboardCheckPass();
  ASSERT_TRUE(roadtest::PumpUntilIdle());
}

class Watcher : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    gRegEx = std::make_shared<platform::RegEx>();
    gRegEx->SearchPattern = kDefaultClipTextRegEx;
    gAutoSend = false;
    SetBoard("start");
    Pass();  // takes what was there
    gData.clear();
  }
  void TearDown() override { ResetState(); }
};

}  // namespace

TEST_F(Watcher, TakesChangesAndNotItsOwnWrites) {
  Pass();
  EXPECT_TRUE(gData.empty()) << "no change, no clip";

  SetBoard("copied by the user");
  Pass();
  ASSERT_EQ(gData.size(), 1u);
  EXPECT_EQ(TextOf(gData[0]), "copied by the user");
  EXPECT_EQ(ClipboardModule::gPrevText, "copied by the user");

  // Our own write: recorded, no clip, mark cleared.
  SetBoard("pasted by us");
  MarkSelfClipping();
  Pass();
  EXPECT_EQ(gData.size(), 1u);
  EXPECT_EQ(ClipboardModule::gPrevText, "pasted by us");
  EXPECT_FALSE(gSelfClipping);

  // A user's copy right after our write is not swallowed by the mark of that write.
  SetBoard("ours again");
  MarkSelfClipping();
  SetBoard("the user's right after");
  Pass();
  ASSERT_EQ(gData.size(), 2u);
  EXPECT_EQ(TextOf(gData[0]), "the user's right after");
  EXPECT_FALSE(gSelfClipping);

  // A mark of a write newer than what a pass read survives that pass.
  gSelfClipping = true;
  gSelfClippingHandle = gPrevClipboardHandle + 1;
  Pass();
  EXPECT_TRUE(gSelfClipping);
  gSelfClipping = false;
  gSelfClippingHandle = 0;
  // A bare flag (no mark) still stands for the next change, and is cleared by any pass.
  SetBoard("flagged the old way");
  gSelfClipping = true;
  Pass();
  EXPECT_EQ(gData.size(), 2u);
  EXPECT_FALSE(gSelfClipping);
}

TEST_F(Watcher, TextFilterWhileNotConnected) {
  struct Case {
    int32_t type;
    const char* text;
    bool taken;
  };
  const Case cases[] = {
      {0, "just words", true},     {1, "mail me@x.org", false}, {2, "just words", false},
      {2, "mail me@x.org", true},  {2, "see ftp://host", true}, {2, "HTTPS://caps", true},
      {7, "mail me@x.org", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + c.text);
    gData.clear();
    gDataStack.assign(1, nullptr);
    gClipTextType = c.type;
    SetBoard(c.text);
    Pass();
    EXPECT_EQ(!gData.empty(), c.taken);
    EXPECT_EQ(gDataStack[0] != nullptr, c.taken);  // a filtered text is not even pending
    EXPECT_EQ(ClipboardModule::gPrevText, c.text);
  }
}

TEST_F(Watcher, ShiftJISBytesBecomeUTF8) {
  // "日本語" in Shift_JIS, then in EUC-JP; valid UTF-8 and plain bytes stay as they are.
  EXPECT_EQ(ToUTF8("\x93\xfa\x96\x7b\x8c\xea"), "日本語");
  EXPECT_EQ(ToUTF8("\xc6\xfc\xcb\xdc\xb8\xec"), "日本語");
  EXPECT_EQ(ToUTF8("日本語 ok"), "日本語 ok");
  EXPECT_EQ(ToUTF8(""), "");
}

TEST_F(Watcher, PasteQueueRunsOneJobAtATimeAndMarksItsWrites) {
  gClipPasteTimer = std::make_shared<ClipPasteTimer>();
  // A group of two texts in one message: the analysis queues one job per item, the second one
  // starting on a new line.
  AnalizeSnapquilRecieveData(CreateSnapquilBindDataRaw({0, 0}, {"first\r\nline", "second"}, "", "", "t"));
  ASSERT_EQ(gCpt.size(), 2u);
  EXPECT_EQ(gClipPasteTimer->Mode(), platform::Timer::ModeMultiple);
  std::vector<std::string> seen;
  ASSERT_TRUE(roadtest::WaitFor([&] {
    if (seen.empty() || seen.back() != ClipboardModule::gPrevText) seen.push_back(ClipboardModule::gPrevText);
    return gClipPasteTimer->Mode() == platform::Timer::ModeOff;
  }));
  EXPECT_TRUE(gCpt.empty());
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[seen.size() - 2], "first\nline");  // line endings made the platform's
  EXPECT_EQ(seen.back(), "\nsecond");
  // The watcher records the job's write and takes no clip; the message's own add job gave one.
  ClipboardCheckPass();
  ASSERT_TRUE(roadtest::PumpUntilIdle());
  ASSERT_EQ(gData.size(), 1u);
  EXPECT_EQ(TextOf(gData[0]), "first\nline");
  EXPECT_FALSE(gSelfClipping);
  gClipPasteTimer.reset();
}
