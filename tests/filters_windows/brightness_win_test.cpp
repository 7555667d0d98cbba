// The filter window opened through the image transform's entry, driven by a cooperative thread
// while the modal run goes on, as a user would.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/filters/adjustments.h"
#include "imaging/filters/brightness_win.h"
#include "imaging/processing_module.h"
#include "platform/thread.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;
using platform::PicturePtr;

namespace {

bool Idle(BrightnessWin* w) { return w && w->Visible() && !w->Updating() && w->UpdateCount() > 0; }

// Opens the window for the caption and runs the script on a thread once the first preview shows.
PicturePtr OpenAndDrive(const PicturePtr& src, const std::string& caption,
               std::function<void(BrightnessWin&)> script) {
  BrightnessWin::Install();
  auto driver = std::make_shared<platform::FunctionThread>([script] {
    for (int i = 0; i < 3000 && !Idle(BrightnessWin::Current()); ++i) platform::Thread::Sleep(10);
    BrightnessWin* w = BrightnessWin::Current();
    if (!w) return;
    script(*w);
  });
  driver->Start();
  PicturePtr result = ProcessingModule::DoTransBrightness(src, nullptr, caption);
  ProcessingModule::ResetDialogs();
  return result;
}

void WaitIdle(BrightnessWin& w) {
  for (int i = 0; i < 3000 && w.Updating(); ++i) platform::Thread::Sleep(10);
}

std::string Mae(const PicturePtr& ours, const std::string& dir, const std::string& options) {
  WritePng(ours, dir + "/ours.png");
  if (Shell("gm convert '" + dir + "/in.png' " + options + " -depth 8 '" + dir + "/ref.png'") != 0)
    return "gm failed";
  return testsupport::ShellOutput("gm compare -metric MAE '" + dir + "/ours.png' '" + dir +
                                  "/ref.png' | grep Total");
}

TEST(FilterWindow, OkGivesTheLibrarysResultForTheValuesOnShow) {
  ASSERT_TRUE(HaveTool("gm"));
  const std::string dir = testsupport::ScratchDir("filter-window-ok");
  const PicturePtr src = Noise(64, 48, 31);
  WritePng(src, dir + "/in.png");
  struct Case {
    const char* caption;
    std::vector<std::pair<std::string, int>> moves;  // slider (index 0 unless "name:i") to value
    const char* options;
  } cases[] = {
      {"Swirl...", {}, "-swirl 50"},
      {"Swirl...", {{"SwirlSld", 120}}, "-swirl 120"},
      {"Impload...", {}, "-implode 0.5"},
      {"Level...", {}, ""},
      {"Oil Paint", {{"oilPaintSld", 20}}, "-paint 2"},
      {"Wave...", {}, "-wave 25x150"},
      {"Motion Blur...", {{"BlurMotionSld:2", 90}}, "-motion-blur 1x1+90"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    PicturePtr out = OpenAndDrive(src, c.caption, [&c](BrightnessWin& w) {
      for (const auto& [name, value] : c.moves) {
        const auto colon = name.find(':');
        const std::string control = name.substr(0, colon);
        const int index = colon == std::string::npos ? 0 : std::stoi(name.substr(colon + 1));
        w.Slider(control, index)->SetValue(value);
      }
      WaitIdle(w);
      w.OkBtn->Push();
    });
    ASSERT_TRUE(out);
    const std::string mae = Mae(out, dir, c.options);
    EXPECT_NE(mae.find("Total: 0.0000000000"), std::string::npos) << c.options << ": " << mae;
  }
}

TEST(FilterWindow, GammaTieMovesAllThree) {
  ASSERT_TRUE(HaveTool("gm"));
  const std::string dir = testsupport::ScratchDir("filter-window-gamma");
  const PicturePtr src = Noise(64, 48, 32);
  WritePng(src, dir + "/in.png");
  int red = 0, blue = 0;
  PicturePtr out = OpenAndDrive(src, "Gamma...", [&](BrightnessWin& w) {
    w.GammaSameCB->SetValue(true);
    w.Slider("gammaSld", 1)->SetValue(150);
    red = w.SliderValue("gammaSld", 0);
    blue = w.SliderValue("gammaSld", 2);
    WaitIdle(w);
    w.OkBtn->Push();
  });
  EXPECT_EQ(red, 150);
  EXPECT_EQ(blue, 150);
  ASSERT_TRUE(out);
  const std::string mae = Mae(out, dir, "-gamma 1.5");
  EXPECT_NE(mae.find("Total: 0.0000000000"), std::string::npos) << mae;
}

TEST(FilterWindow, FastContrastDragEndsWithTheLastValue) {
  const PicturePtr src = Noise(300, 200, 33);
  int updates = 0;
  PicturePtr out = OpenAndDrive(src, "Contrast/Brightness...", [&](BrightnessWin& w) {
    const int64_t before = w.UpdateCount();
    for (int v = 5; v <= 100; v += 5) {
      w.Slider("cntSld", 0)->SetValue(v);
      platform::Thread::Sleep(1);
    }
    WaitIdle(w);
    updates = int(w.UpdateCount() - before);
    w.OkBtn->Push();
  });
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->SamePixels(*filters::BrightnessResult(src, 100, 0, 0)));
  EXPECT_GE(updates, 1);
  EXPECT_LE(updates, 20);
}

TEST(FilterWindow, CancelCloseBoxAndRefusalsKeepThings) {
  const PicturePtr src = Noise(64, 48, 34);
  EXPECT_EQ(OpenAndDrive(src, "Swirl...", [](BrightnessWin& w) { w.cancelbtn->Push(); }), nullptr);
  EXPECT_EQ(OpenAndDrive(src, "Swirl...", [](BrightnessWin& w) { w.Close(); }), nullptr);

  struct Case {
    const char* caption;
    const char* slider;
    int index, value;
  } refusals[] = {{"Shear...", "ShearSld", 0, 180}, {"Wave...", "WaveSld", 1, 0}};
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.caption);
    std::string note;
    bool wheel = true, stayed = false;
    PicturePtr shown;
    PicturePtr out = OpenAndDrive(src, c.caption, [&](BrightnessWin& w) {
      w.Slider(c.slider, c.index)->SetValue(c.value);
      WaitIdle(w);
      note = w.Note();
      wheel = w.UpPW->Visible();
      stayed = w.Visible();
      shown = w.mDst;
      w.OkBtn->Push();
    });
    EXPECT_FALSE(note.empty());
    EXPECT_FALSE(wheel);
    EXPECT_TRUE(stayed);
    ASSERT_TRUE(out);
    EXPECT_EQ(out, shown);
  }
}

TEST(FilterWindow, UnknownCaptionOpensContrastAndTitlesDropTheDots) {
  std::string title;
  int page = -1;
  PicturePtr src = Noise(20, 20, 35);
  PicturePtr out = OpenAndDrive(src, "Sharpen (Value)...", [&](BrightnessWin& w) {
    title = w.Title();
    page = w.ModePanel->Value();
    w.OkBtn->Push();
  });
  EXPECT_EQ(title, "Sharpen (Value)");
  EXPECT_EQ(page, 5);
  out = OpenAndDrive(src, "Nothing like it", [&](BrightnessWin& w) {
    page = w.ModePanel->Value();
    title = w.Title();
    w.OkBtn->Push();
  });
  EXPECT_EQ(page, 0);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->SamePixels(*src));
}

}  // namespace
