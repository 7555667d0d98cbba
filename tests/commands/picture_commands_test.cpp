// The picture commands off the event loop: each decodes its clip's picture aside, in the line of
// clip commands, while the event loop turns; its result is right whether the clip stays, leaves
// the store or the main window closes meanwhile. The pictures are ImageMagick's, and so is the
// reading of the results.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "clip/picture_cache.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "imaging/processing_module.h"
#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/menu.h"
#include "platform/picture.h"
#include "platform/timer.h"
#include "sync/group_message.h"
#include "tests/commands/commands_fixture.h"
#include "ui/commands/command_line.h"
#include "web/tweet_win.h"

namespace commandstest {
namespace {

using namespace SnapquilModule;
using testsupport::WaitFor;

// Each clip command is run three times: undisturbed, with its clip removed during the decode, and
// with the main window closed during the decode. A table pairs a function that starts the command
// with one that checks its result, and one loop drives every pair. A decode hook holds the worker
// until the loop has seen timers fire and has made its disturbance, so the disturbance falls
// inside the decode and not before or after it. The fixture supplies two small two-coloured
// pictures, whose corner pixels show how a result was turned, flipped or scaled.
enum class Meanwhile { Nothing, ClipLeaves, WindowCloses };

class PictureCommands : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    // The test sets the budget to 0, so the value found here is kept for TearDown to put back.
    mBudget = clip_pictures::Budget();
    // Left red (or green), right blue.
    for (const char* left : {"red", "lime"}) {
      const std::string file = scratch + "/source.png";
      EXPECT_EQ(testsupport::ShellOutput("convert -size 24x10 xc:" + std::string(left) +
                                         " -fill blue -draw 'rectangle 12,0 23,9' png24:'" + file + "' && echo ok"),
                "ok\n");
      // The first pass finds source empty and fills it with the red picture; the second fills
      // other with the lime one. Columns 0 to 11 hold the left colour and 12 to 23 the blue.
      std::ifstream in(file, std::ios::binary);
      (source.empty() ? source : other) = std::string(std::istreambuf_iterator<char>(in), {});
    }
    platform::SetFileDialogTestResponder([this](const std::string&, const std::string&, const std::string&) {
      return scratch + "/exported.png";
    });
  }
  void TearDown() override {
    // The hook and the budget outlive a single test, so both are put back even when an assertion
    // ended the test early.
    clip_pictures::SetDecodeHookForTests({});
    clip_pictures::SetBudget(mBudget);
    if (TweetWin* t = TweetWin::Existing()) t->Close();
    CommandsTest::TearDown();
  }

  // What ImageMagick reads from picture bytes, in its -format.
  std::string Read(const std::string& bytes, const std::string& format) {
    const std::string file = scratch + "/read";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // convert opens the file. The name has no extension, which leaves ImageMagick to tell the
    // format from the content.
    std::ofstream(file, std::ios::binary) << bytes;
    return testsupport::ShellOutput("convert '" + file + "' -format '" + format + "' info:");
  }

  std::string source, other;

 private:
  int64_t mBudget = 0;
};

// The chosen item of the clip menu on row 0, dispatched as a contextual press does; it returns as
// soon as the command has taken its place in the line.
void ChooseAtOnce(SyncWin& w, const std::string& caption) {
  platform::MenuItem::SetTestResponder([caption](const platform::MenuItem& menu) { return FindLeaf(menu, caption); });
  w.mSelListIndex = 0;
  w.ShowListContextMenu();
  platform::MenuItem::SetTestResponder({});
}

TEST_F(PictureCommands, EachDecodesAsideWhileTheEventLoopTurns) {
  struct Case {
    const char* name;
    bool group;  // the clip is a group of two pictures
    std::function<void(SyncWin&, const std::shared_ptr<DataClass>&)> start;
    std::function<void(Meanwhile, const std::shared_ptr<DataClass>&)> check;
  };
  auto menu = [](const char* caption) {
    return [caption](SyncWin& w, const std::shared_ptr<DataClass>&) { ChooseAtOnce(w, caption); };
  };
  // The one clip left in the store (a transform's result in place of its source, or at the top
  // once the source has left).
  auto only = [] {
    // An EXPECT, since ASSERT cannot be used in a lambda that returns a value; an empty store
    // gives an empty string, and the caller's comparison then fails too.
    EXPECT_EQ(gData.size(), 1u);
    return gData.empty() ? std::string() : gData[0]->mStrPic.str();
  };
  auto onClipboard = [](const char* flavour) {
    platform::Clipboard c;
    auto picture = c.Picture();
    // A failed ASSERT leaves only this lambda; the calling check goes on to its store assertions.
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 24);
    EXPECT_EQ(picture->RGBSurface()->Pixel(0, 0), platform::RGB(255, 0, 0));
    EXPECT_EQ(c.RawData("MyCp"), flavour);
  };
  const std::vector<Case> cases = {
      {"copy", false, menu("Copy"),
       [&](Meanwhile m, const std::shared_ptr<DataClass>& clip) {
         onClipboard("Copy");
         // Copy leaves the store alone, so it is empty only if the test itself removed the clip.
         ASSERT_EQ(gData.size(), m == Meanwhile::ClipLeaves ? 0u : 1u);
         if (!gData.empty()) {
           EXPECT_EQ(gData[0], clip);
         }
       }},
      {"cut", false, menu("Cut"),
       [&](Meanwhile, const std::shared_ptr<DataClass>&) {
         onClipboard("Cut");
         EXPECT_TRUE(gData.empty());
       }},
      {"rotate 90", false, menu("Rotate 90"),
       [&](Meanwhile, const std::shared_ptr<DataClass>& clip) {
         // A clockwise quarter turn makes 24x10 into 10x24 and brings the red left edge to the
         // top, so row 0 is red and row 23 blue.
         EXPECT_EQ(Read(only(), "%w %h %[hex:p{0,0}] %[hex:p{0,23}]"), "10 24 FF0000 0000FF");
         EXPECT_EQ(gUndoDataClass, clip);
       }},
      {"flip horizontal", false, menu("Flip Horizontal"),
       [&](Meanwhile, const std::shared_ptr<DataClass>&) {
         EXPECT_EQ(Read(only(), "%w %h %[hex:p{0,0}]"), "24 10 0000FF");
       }},
      {"grey", false, menu("Grayscale"),
       [&](Meanwhile, const std::shared_ptr<DataClass>&) { EXPECT_EQ(Read(only(), "%w %h %[type]"), "24 10 Grayscale"); }},
      {"to TIFF", false, menu("TIFF"),
       [&](Meanwhile, const std::shared_ptr<DataClass>&) {
         EXPECT_EQ(Read(only(), "%m %w %h %[hex:p{0,0}] %[hex:p{23,0}]"), "TIFF 24 10 FF0000 0000FF");
       }},
      {"scale", false,
       [](SyncWin& w, const std::shared_ptr<DataClass>&) {
         // Stands in for the scale dialog: it sets half of 24x10 and returns 1 to accept. The last
         // pixel of the result is then (11,4), which must be blue.
         ProcessingModule::TheDialogs().DoSizeScale = [](int32_t, int32_t) {
           ProcessingModule::gSx = 12, ProcessingModule::gSy = 5;
           return 1;
         };
         ChooseAtOnce(w, "Scale...");
       },
       [&](Meanwhile, const std::shared_ptr<DataClass>&) {
         EXPECT_EQ(Read(only(), "%w %h %[hex:p{0,0}] %[hex:p{11,4}]"), "12 5 FF0000 0000FF");
       }},
      {"export", false, menu("Export..."),
       [&](Meanwhile, const std::shared_ptr<DataClass>&) {
         EXPECT_EQ(testsupport::ShellOutput("identify -format '%m %wx%h' '" + scratch + "/exported.png'"), "PNG 24x10");
       }},
      {"ungroup", true, menu("Ungroup"),
       [&](Meanwhile, const std::shared_ptr<DataClass>&) {
         ASSERT_EQ(gData.size(), 2u);
         // Both pictures are blue at the right edge, so the same check fits either one, whatever
         // their order.
         for (const auto& item : gData) EXPECT_EQ(Read(item->mStrPic.str(), "%w %h %[hex:p{23,0}]"), "24 10 0000FF");
       }},
      {"post", false, menu("Post to Twitter..."),
       [&](Meanwhile, const std::shared_ptr<DataClass>&) {
         TweetWin* t = TweetWin::Existing();
         ASSERT_TRUE(t && t->mPicFilePic);
         EXPECT_EQ(t->mPicFilePic->Width(), 24);
       }},
      {"preview", false,
       [](SyncWin& w, const std::shared_ptr<DataClass>& clip) {
         w.ListD->SetCell(0, 0, "Showing");
         w.mShowDataNum = 0;
         w.ShowPreview(clip, 0);
       },
       [&](Meanwhile m, const std::shared_ptr<DataClass>& clip) {
         SyncWin* w = SyncWin::Existing();
         // The preview belongs to the window, so closing it leaves nothing to show; the other
         // commands must still deliver their result.
         if (m == Meanwhile::WindowCloses) {
           EXPECT_EQ(w, nullptr);
           return;
         }
         ASSERT_TRUE(w && w->mShowDataPic);
         EXPECT_EQ(w->PreviewPanel->Value(), 1);
         EXPECT_EQ(w->mShowDataPic->Width(), 24);
         EXPECT_EQ(w->mShownClip, clip);
       }},
  };
  for (const Case& c : cases) {
    for (Meanwhile m : {Meanwhile::Nothing, Meanwhile::ClipLeaves, Meanwhile::WindowCloses}) {
      SCOPED_TRACE(std::string(c.name) + (m == Meanwhile::Nothing      ? ""
                                          : m == Meanwhile::ClipLeaves ? ", the clip leaving meanwhile"
                                                                       : ", the window closing meanwhile"));
      gData.clear();
      gUndoDataClass.reset();
      // Fetched anew each round, because the round before may have closed the window.
      SyncWin& w = SyncWin::Get();
      w.ListD->DeleteAllRows();
      // An export left by an earlier round would otherwise satisfy this round's check.
      std::remove((scratch + "/exported.png").c_str());
      auto clip = c.group ? CreateSnapquilBindData({PictureClip(source), PictureClip(other)}, "two")
                          : PictureClip(source);
      Seed({clip});
      // Nothing holds the pictures decoded: the command decodes.
      clip_pictures::SetBudget(0);
      // The hook holds its own references to both flags, so they stay valid however long a decode
      // keeps the hook. They are atomic because the decoding thread and the event loop both touch
      // them.
      auto entered = std::make_shared<std::atomic<int>>(0);
      auto release = std::make_shared<std::atomic<bool>>(false);
      // Were a decode to run on the event loop, it would wait here for a release that only the
      // code further down gives, and the test would hang.
      clip_pictures::SetDecodeHookForTests([entered, release] {
        ++*entered;
        while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      c.start(w, clip);
      // More than 0 rather than exactly 1, as a group has two pictures to decode.
      ASSERT_TRUE(WaitFor([&] { return *entered > 0; }, 5000)) << "no decode aside";
      int beats = 0;
      {
        platform::Timer probe([&] { ++beats; });
        probe.SetPeriod(10);
        probe.SetMode(platform::Timer::ModeMultiple);
        // Five beats at 10 ms can come only from a turning event loop, as the decode is still
        // held.
        EXPECT_TRUE(WaitFor([&] { return beats >= 5; }, 5000)) << "the event loop stood still";
      }
      if (m == Meanwhile::ClipLeaves) {
        // The row is looked up by clip, and the removal happens while the command still waits for
        // its picture.
        w.RemoveClipRow(SyncWin::FindClipRow(clip));
      } else if (m == Meanwhile::WindowCloses) {
        w.Close();
        // Lets the event loop finish the closing before the decode goes on; w is not used after
        // this.
        testsupport::Settle(50);
      }
      *release = true;
      // Both conditions are needed: the line of commands may be empty while a resulting clip is
      // still being added to the store.
      ASSERT_TRUE(WaitFor([] { return !clip_commands::Busy() && !AddsPending(); }, 10000));
      clip_pictures::SetDecodeHookForTests({});
      c.check(m, clip);
      EXPECT_TRUE(log.empty()) << testing::PrintToString(log);
      // Emptied so that one round's messages do not fail the rounds after it.
      log.clear();
    }
  }
}

}  // namespace
}  // namespace commandstest
