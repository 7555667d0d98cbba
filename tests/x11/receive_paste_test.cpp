// A message received from the device goes the whole way on the desktop: its items are put on the
// clipboard and pasted with Control+V into the focused field of another program, one after the
// other, and the history gains the message as one clip, never a second one from the watcher.
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/clip_paste.h"
#include "core/clipboard_watcher.h"
#include "core/core_init.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/thread.h"
#include "sync/bplist_encoding.h"
#include "sync/clip_message.h"
#include "sync/group_message.h"
#include "sync/receive_analysis.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/desktop_support.h"
#include "tests/support/test_support.h"

using namespace SnapquilModule;

namespace {

std::string ReadFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// The program's watcher and paste queue, as the core's start makes them.
struct RunningCore {
  RunningCore() {
    ResetState();
    gAutoSend = false;
    gPlaySound = false;
    gClipPasteTimer = std::make_shared<ClipPasteTimer>();
    gCbt = std::make_shared<ClipboardCheckThread>();
    gClipboardTimer = std::make_shared<ClipboardTimer>();
    gClipboardTimer->SetPeriod(700);
    gClipboardTimer->SetMode(platform::Timer::ModeMultiple);
  }
  ~RunningCore() {
    ReleaseStartObjects();
    ResetState();
  }
};

std::string TextOf(const std::shared_ptr<DataClass>& c) {
  const auto* s = c ? std::get_if<std::string>(&c->mData) : nullptr;
  return s ? *s : "<not a text>";
}

}  // namespace

TEST(ReceivedPaste, DISABLED_Target) { testsupport::RunPasteTarget(); }

TEST(ReceivedPaste, ItemsArePastedIntoAnotherProgramAndTheMessageBecomesOneClip) {
  ASSERT_TRUE(testsupport::OnXDisplay());
  std::string dir = testsupport::ScratchDir("received-paste");
  std::string png = dir + "/blue.png";
  ASSERT_EQ(std::system(("convert -size 9x7 xc:'#1e64c8' '" + png + "'").c_str()), 0);
  const std::string pictureBytes = ReadFile(png);
  ASSERT_FALSE(pictureBytes.empty());
  const std::string date = SQLDateToBplistDate("2012-06-01 12:00:00");

  struct Case {
    const char* name;
    std::string message;
    std::string pasted;     // what the other program's field holds afterwards
    std::string clipText;   // the new clip's text ("" for a group)
    int32_t itemCount;
  };
  const std::vector<Case> cases = {
      {"one text", CreateSnapquilRecieveBplistData(0, "received \xe2\x9c\x93 text", date, "", "Note"),
       "received \xe2\x9c\x93 text", "received \xe2\x9c\x93 text", 1},
      {"group of three", CreateSnapquilBindDataRaw({0, 1, 0}, {"first line", pictureBytes, "third line"}, date, "", "Trio"),
       "first line<image 9x7 #1e64c8>\nthird line", "", 3},
  };

  RunningCore core;
  testsupport::Settle(2500);  // the watcher takes whatever the clipboard held before
  ASSERT_TRUE(testsupport::WaitFor([] { return !AddsPending(); }));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.message.empty());
    testsupport::PasteTarget target("ReceivedPaste.DISABLED_Target");
    ASSERT_TRUE(target.WaitReady()) << target.Output();
    const size_t before = gData.size();

    AnalizeSnapquilRecieveData(c.message);
    EXPECT_TRUE(target.WaitForText(c.pasted, 30000)) << target.Output();
    // Several watcher passes over the paste jobs' own writes.
    testsupport::Settle(2500);
    ASSERT_TRUE(testsupport::WaitFor([] { return !AddsPending() && gCpt.empty(); }));
    ASSERT_EQ(gData.size(), before + 1);
    EXPECT_EQ(gData[0]->mItemCount, c.itemCount);
    EXPECT_EQ(gData[0]->mRaw, c.message);
    if (!c.clipText.empty()) {
      EXPECT_EQ(TextOf(gData[0]), c.clipText);
    }
  }

  // The user's own copy right after the pastes is taken.
  const size_t before = gData.size();
  testsupport::XclipServer user({}, "copied by the user");
  EXPECT_TRUE(testsupport::WaitFor([&] { return gData.size() == before + 1 && TextOf(gData[0]) == "copied by the user"; }))
      << gData.size() << " " << TextOf(gData.empty() ? nullptr : gData[0]);
}
