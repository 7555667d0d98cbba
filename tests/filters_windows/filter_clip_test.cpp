// A filter chosen from a picture clip's menu: OK puts the result in the clip's place, and Copy
// hands it to the desktop clipboard, where another program reads it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/core_state.h"
#include "core/text_constants.h"
#include "imaging/filters/brightness_win.h"
#include "platform/thread.h"
#include "plugins/picture_plugins.h"
#include "tests/commands/commands_fixture.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;

namespace {

// Checks the filter against an independent reference: a noise picture is the only clip, a helper
// thread confirms the dialog, and the PNG that xclip pastes is compared with gm's swirl of the
// same input. The helper has to be started before the menu choice, because the checks after that
// choice already expect the result.
class FilterClip : public commandstest::CommandsTest {};

TEST_F(FilterClip, OkReplacesTheClipAndCopyGivesTheResult) {
  ASSERT_TRUE(HaveTool("gm"));
  ASSERT_TRUE(HaveTool("xclip"));
  const std::string dir = testsupport::ScratchDir("filter-clip");
  const platform::PicturePtr src = Noise(64, 48, 40);
  const std::string png = plugins::PictureToPNGStringMBS(src, 0);
  WriteFile(dir + "/in.png", png);
  Seed({commandstest::PictureClip(png, "noise")});
  const auto before = SnapquilModule::gData.at(0);
  BrightnessWin::Install();
  auto driver = std::make_shared<platform::FunctionThread>([] {
    for (int i = 0; i < 3000; ++i) {
      BrightnessWin* w = BrightnessWin::Current();
      // An update must have been counted and none be running, so OK is not pushed before there is
      // a result.
      if (w && w->Visible() && !w->Updating() && w->UpdateCount() > 0) {
        w->OkBtn->Push();
        return;
      }
      platform::Thread::Sleep(10);
    }
  });
  driver->Start();
  Choose(0, "Swirl...");
  ASSERT_EQ(SnapquilModule::gData.size(), 1u);
  const auto after = SnapquilModule::gData.at(0);
  // Compares pointers: the slot must hold a new clip object, not the old one altered.
  EXPECT_NE(after, before);
  EXPECT_GT(after->mUndoID, 0);

  Win().mSelListIndex = 0;
  Win().DoListCutCopy(SyncWin::kCopy());
  // xclip waits for this process to answer, so the event loop runs meanwhile.
  const std::string out = dir + "/copied.png", done = dir + "/done";
  // The redirection creates the output file at once, so the separate marker, touched after xclip
  // ends, shows that it is complete.
  ASSERT_EQ(std::system(("(xclip -o -selection clipboard -t image/png > '" + out + "'; touch '" + done +
                         "') &").c_str()),
            0);
  ASSERT_TRUE(testsupport::WaitFor([&] { return std::ifstream(done).good(); }, 20000));
  ASSERT_EQ(Shell("gm convert '" + dir + "/in.png' -swirl 50 -depth 8 '" + dir + "/ref.png'"), 0);
  const std::string mae = testsupport::ShellOutput("gm compare -metric MAE '" + out + "' '" + dir +
                                                   "/ref.png' | grep Total");
  // One sample off by one level would already show: 1 / (255 * 64 * 48 * 3) is about 0.0000004.
  EXPECT_NE(mae.find("Total: 0.0000000000"), std::string::npos) << mae;
}

}  // namespace
