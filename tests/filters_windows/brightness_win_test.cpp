// The filter window opened through the image transform's entry, driven by a cooperative thread
// while the modal run goes on, as a user would: keys and clicks through xdotool, the view read back
// from the X server with ImageMagick's import.
#include <QImage>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/filters/adjustments.h"
#include "imaging/filters/brightness_win.h"
#include "imaging/processing_module.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/window_qt.h"
#include "tests/plugins_pictures/fixtures.h"
#include "tests/support/window_support.h"
#include "ui/main/picture_button.h"

using namespace picopstest;
using platform::PicturePtr;
namespace wt = windowtest;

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
    platform::Thread::Sleep(150);  // the window manager has mapped and focused it
    script(*w);
  });
  driver->Start();
  PicturePtr result = ProcessingModule::DoTransBrightness(src, nullptr, caption);
  ProcessingModule::ResetDialogs();
  return result;
}

void WaitIdle(BrightnessWin& w) {
  for (int i = 0; i < 6000 && w.Updating(); ++i) platform::Thread::Sleep(10);
}

// Runs a command off the event loop's way (the window keeps answering meanwhile).
void Command(const std::string& cmd) {
  const int rc = Shell(cmd);
  EXPECT_EQ(rc, 0) << cmd;
}

// The screen point at the middle of a control, or x pixels from its left at half its height (a
// radio button takes clicks on its dot and caption only).
QPoint Middle(platform::Control& c, int x = -1) {
  QWidget* widget = c.impl().widget;
  const QPoint centre = widget->rect().center();
  return widget->mapToGlobal(x < 0 ? centre : QPoint(x, centre.y()));
}

// Clicks the slider's thumb (which gives it the focus and leaves its value) and presses the keys.
void MoveByKeys(platform::Slider& slider, const std::string& keys) {
  auto* q = qobject_cast<QSlider*>(slider.impl().widget.data());
  ASSERT_NE(q, nullptr);
  QStyleOptionSlider opt;
  opt.initFrom(q);
  opt.subControls = QStyle::SC_All;
  opt.orientation = q->orientation();
  opt.minimum = q->minimum();
  opt.maximum = q->maximum();
  opt.sliderPosition = q->sliderPosition();
  opt.sliderValue = q->value();
  opt.singleStep = q->singleStep();
  opt.pageStep = q->pageStep();
  opt.upsideDown = q->invertedAppearance() != (opt.direction == Qt::RightToLeft);
  const QRect handle = q->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, q);
  const QPoint p = q->mapToGlobal(handle.center());
  Command("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) +
      " click 1 sleep 0.1 key --delay 40 " + keys);
  platform::Thread::Sleep(100);
}

std::string Mae(const PicturePtr& ours, const std::string& dir, const std::string& options) {
  WritePng(ours, dir + "/ours.png");
  if (Shell("gm convert '" + dir + "/in.png' " + options + " -depth 8 '" + dir + "/ref.png'") != 0)
    return "gm failed";
  return testsupport::ShellOutput("gm compare -metric MAE '" + dir + "/ours.png' '" + dir +
                                  "/ref.png' | grep Total");
}

// Each library operation: OK at once gives the result for the start values, OK after one slider
// was moved by keys the result for the new value.
TEST(FilterWindow, OkGivesTheLibrarysResultForTheValuesOnShow) {
  ASSERT_TRUE(HaveTool("gm"));
  ASSERT_TRUE(HaveTool("xdotool"));
  const std::string dir = testsupport::ScratchDir("filter-window-ok");
  // Smooth areas beside noise, so blurs and edges have something to work on.
  const PicturePtr src = Noise(64, 48, 31);
  auto s = src->RGBSurface();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 32; ++x) s->SetPixel(x, y, platform::RGB(x * 8, y * 5, 255 - x * 4));
  WritePng(src, dir + "/in.png");
  struct Case {
    const char* caption;
    const char* options;  // at the start values
    const char* slider;
    int index;
    const char* keys;
    int moved;  // the slider's value after the keys
    const char* movedOptions;
  } cases[] = {
      {"Gamma...", "-gamma 1", "gammaSld", 0, "Right Right Right Right Right", 105, "-gamma 1.05,1,1"},
      {"Level...", "", "LevelSld", 0, "Prior", 20, "-level 5140,1,65535"},
      {"Unsharp mask...", "-unsharp 2x4+6+0.02", "unSharpMskSld", 2, "Prior", 80,
       "-unsharp 2x4+8+0.02"},
      {"Sharpen (Value)...", "-sharpen 1x1", "sharpenValueSld", 0, "Right Right Right Right Right",
       15, "-sharpen 1.5x1"},
      {"Oil Paint", "-paint 3", "oilPaintSld", 0, "Left Left Left Left Left Left Left Left Left Left",
       20, "-paint 2"},
      {"Charcoal...", "-charcoal 1x1", "sharpenValueSld", 1, "Prior", 30, "-charcoal 1x3"},
      {"Reduce Noise...", "-noise 3", "oilPaintSld", 0,
       "Left Left Left Left Left Left Left Left Left Left", 20, "-noise 2"},
      {"Median...", "-median 3", "oilPaintSld", 0, "Right Right Right Right Right", 35,
       "-median 3.5"},
      {"Smart Blur...", "-blur 1x1", "sharpenValueSld", 1, "Prior", 30, "-blur 1x3"},
      {"Gaussian Blur...", "-gaussian 1x1", "sharpenValueSld", 0, "Prior", 30, "-gaussian 3x1"},
      {"Motion Blur...", "-motion-blur 1x1+0", "BlurMotionSld", 2, "Prior Prior", 40,
       "-motion-blur 1x1+40"},
      {"Emboss...", "-emboss 1x1", "sharpenValueSld", 1, "Right Right Right Right Right", 15,
       "-emboss 1x1.5"},
      {"Edge...", "-edge 3", "oilPaintSld", 0, "Next", 10, "-edge 1"},
      {"Solarization...", "-solarize 12850", "SolarizeSld", 0, "Prior Prior Prior", 110,
       "-solarize 28270"},
      {"Wave...", "-wave 25x150", "WaveSld", 0, "Next", 5, "-wave 5x150"},
      {"Shear...", "-shear 50x50", "ShearSld", 1, "Next", 30, "-shear 50x30"},
      {"Swirl...", "-swirl 50", "SwirlSld", 0, "Prior Prior Prior", 110, "-swirl 110"},
      {"Impload...", "-implode 0.5", "SolarizeSld", 0, "Prior", 70, "-implode 0.7"},
  };
  for (const Case& c : cases) {
    for (bool keys : {false, true}) {
      SCOPED_TRACE(std::string(c.caption) + (keys ? " after keys" : " at once"));
      int value = -1;
      PicturePtr out = OpenAndDrive(src, c.caption, [&](BrightnessWin& w) {
        platform::Slider* slider = w.Slider(c.slider, c.index);
        ASSERT_NE(slider, nullptr);
        if (keys) MoveByKeys(*slider, c.keys);
        value = slider->Value();
        WaitIdle(w);
        w.OkBtn->Push();
      });
      ASSERT_TRUE(out);
      if (keys) {
        EXPECT_EQ(value, c.moved);
      }
      const std::string options = keys ? c.movedOptions : c.options;
      const std::string mae = Mae(out, dir, options);
      EXPECT_NE(mae.find("Total: 0.0000000000"), std::string::npos) << options << ": " << mae;
    }
  }
}

// Add Noise and Spread are random: the size and type stay, the pixels change, for every noise kind.
TEST(FilterWindow, NoiseAndSpreadChangePixelsNotTheSize) {
  const PicturePtr src = Noise(64, 48, 36);
  struct Case {
    const char* caption;
    int radio;  // -1: none clicked
  } cases[] = {{"Spread...", -1}, {"Add Noise...", -1}, {"Add Noise...", 1}, {"Add Noise...", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(c.radio));
    int noise = -1;
    PicturePtr out = OpenAndDrive(src, c.caption, [&](BrightnessWin& w) {
      if (c.radio >= 0) {
        const QPoint p = Middle(*w.Find("AddNoiseRB", c.radio), 8);
        Command("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1");
        for (int i = 0; i < 300 && w.mAddNoise == 1; ++i) platform::Thread::Sleep(10);
      }
      noise = w.mAddNoise;
      WaitIdle(w);
      w.OkBtn->Push();
    });
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Width(), 64);
    EXPECT_EQ(out->Height(), 48);
    EXPECT_EQ(out->Depth(), src->Depth());
    EXPECT_FALSE(out->SamePixels(*src));
    if (c.radio == 1) {
      EXPECT_EQ(noise, 3);
    }
    if (c.radio == 5) {
      EXPECT_EQ(noise, 0);
    }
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

// Three clicks in a row swap red and blue; the one rebuild follows the last click. Unticking a
// column's box leaves that channel at 0.
TEST(FilterWindow, ChannelClicksMakeOneRebuildAfterTheLast) {
  ASSERT_TRUE(HaveTool("convert"));
  ASSERT_TRUE(HaveTool("xdotool"));
  const std::string dir = testsupport::ScratchDir("filter-window-channels");
  const PicturePtr src = Noise(64, 48, 37);
  WritePng(src, dir + "/in.png");
  int64_t afterClicks = -1, afterRebuild = -1, afterSettle = -1;
  bool ticked[3][3] = {};
  PicturePtr swapped;
  PicturePtr out = OpenAndDrive(src, "RGB Convert...", [&](BrightnessWin& w) {
    auto at = [&w](const char* column, int row) {
      const QPoint p = Middle(*w.Find(column, row));
      return "mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1 ";
    };
    const int64_t before = w.UpdateCount();
    // Red from green, then red from blue (green's box goes off), then blue from red.
    Command("xdotool " + at("drCB", 1) + at("drCB", 2) + at("dbCB", 0));
    for (int i = 0; i < 100; ++i) platform::Thread::Sleep(2);  // the clicks are handled
    afterClicks = w.UpdateCount() - before;
    for (int i = 0; i < 300 && w.UpdateCount() == before; ++i) platform::Thread::Sleep(10);
    WaitIdle(w);
    afterRebuild = w.UpdateCount() - before;
    platform::Thread::Sleep(800);
    afterSettle = w.UpdateCount() - before;
    const char* columns[3] = {"drCB", "dgCB", "dbCB"};
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r)
        ticked[c][r] = dynamic_cast<platform::CheckBox*>(w.Find(columns[c], r))->Value();
    swapped = w.mDst;
    // Green's only box off: no source for green.
    Command("xdotool " + at("dgCB", 1));
    const int64_t now = w.UpdateCount();
    for (int i = 0; i < 300 && w.UpdateCount() == now; ++i) platform::Thread::Sleep(10);
    WaitIdle(w);
    w.OkBtn->Push();
  });
  EXPECT_EQ(afterClicks, 0);
  EXPECT_EQ(afterRebuild, 1);
  EXPECT_EQ(afterSettle, 1);
  const bool want[3][3] = {{false, false, true}, {false, true, false}, {true, false, false}};
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) EXPECT_EQ(ticked[c][r], want[c][r]) << c << " " << r;
  ASSERT_TRUE(swapped);
  WritePng(swapped, dir + "/ours.png");
  ASSERT_EQ(Shell("convert '" + dir + "/in.png' -separate -swap 0,2 -combine '" + dir + "/ref.png'"), 0);
  EXPECT_EQ(wt::DifferingPixels(dir + "/ours.png", dir + "/ref.png"), 0);

  ASSERT_TRUE(out);
  auto si = src->RGBSurface(), so = out->RGBSurface();
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const platform::Color a = si->Pixel(x, y), b = so->Pixel(x, y);
      ASSERT_EQ(platform::ColorRed(b), platform::ColorBlue(a)) << x << "," << y;
      ASSERT_EQ(platform::ColorGreen(b), 0) << x << "," << y;
      ASSERT_EQ(platform::ColorBlue(b), platform::ColorRed(a)) << x << "," << y;
    }
}

TEST(FilterWindow, FastContrastDragEndsWithTheLastValue) {
  const PicturePtr src = Noise(300, 200, 33);
  int updates = 0;
  PicturePtr shown;
  PicturePtr out = OpenAndDrive(src, "Contrast/Brightness...", [&](BrightnessWin& w) {
    const int64_t before = w.UpdateCount();
    for (int v = 5; v <= 100; v += 5) {
      w.Slider("cntSld", 0)->SetValue(v);
      platform::Thread::Sleep(1);
    }
    WaitIdle(w);
    updates = int(w.UpdateCount() - before);
    shown = w.pcc->mOrg;
    w.OkBtn->Push();
  });
  ASSERT_TRUE(out);
  const PicturePtr want = filters::BrightnessResult(src, 100, 0, 0);
  EXPECT_TRUE(out->SamePixels(*want));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->SamePixels(*want));
  EXPECT_GE(updates, 1);
  EXPECT_LE(updates, 20);
}

// Where the picture is, in a capture of the view: the bounding box of the pixels of one colour.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
};
Box BoxOf(const std::string& png, QRgb colour) {
  Box b;
  const QImage image(QString::fromStdString(png));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) {
        b.left = std::min(b.left, x), b.right = std::max(b.right, x);
        b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
      }
  return b;
}

// The view shows the result (not the source) at the first zoom; zoom in takes it a step up. The
// busy wheel is centred on the view after a resize by the window manager.
TEST(FilterWindow, ViewZoomAndWheelPlace) {
  ASSERT_TRUE(HaveTool("import"));
  ASSERT_TRUE(HaveTool("xdotool"));
  const std::string dir = testsupport::ScratchDir("filter-window-view");
  // Left half and right half of two colours that solarization at 50 turns into two others.
  auto src = platform::Picture::New(1000, 900, 32);
  auto s = src->RGBSurface();
  for (int y = 0; y < 900; ++y)
    for (int x = 0; x < 1000; ++x) s->SetPixel(x, y, x < 500 ? platform::RGB(200, 30, 10) : platform::RGB(20, 220, 40));
  const QRgb left = qRgb(55, 30, 10), right = qRgb(20, 35, 40);
  double firstZoom = 0, zoomedIn = 0;
  Box first, second;
  int wheelLeft = 0, wheelTop = 0, wheelLeft2 = 0, wheelTop2 = 0, viewWidth = 0, viewHeight = 0;
  OpenAndDrive(src, "Solarization...", [&](BrightnessWin& w) {
    firstZoom = w.pcc->Ratio();
    platform::Thread::Sleep(200);
    wt::CaptureWindow(w, w.pcc->Left(), w.pcc->Top(), w.pcc->CanvasWidth(), w.pcc->CanvasHeight(),
                      dir + "/first.png");
    const QPoint p = Middle(*w.ZoomInBtn);
    Command("xdotool mousemove " + std::to_string(p.x()) + " " + std::to_string(p.y()) + " click 1");
    for (int i = 0; i < 300 && w.pcc->Ratio() == firstZoom; ++i) platform::Thread::Sleep(10);
    zoomedIn = w.pcc->Ratio();
    platform::Thread::Sleep(200);
    wt::CaptureWindow(w, w.pcc->Left(), w.pcc->Top(), w.pcc->CanvasWidth(), w.pcc->CanvasHeight(),
                      dir + "/second.png");

    const std::string id = std::to_string(wt::WindowId(w));
    for (int round = 0; round < 2; ++round) {
      Command("xdotool windowsize " + id + " 416 521");
      for (int i = 0; i < 500 && (w.Width() != 416 || w.Height() != 521); ++i)
        platform::Thread::Sleep(10);
      platform::Thread::Sleep(100);
      (round == 0 ? wheelLeft : wheelLeft2) = w.UpPW->Left();
      (round == 0 ? wheelTop : wheelTop2) = w.UpPW->Top();
    }
    viewWidth = w.pcc->Width();
    viewHeight = w.pcc->Height();
    w.cancelbtn->Push();
  });
  first = BoxOf(dir + "/first.png", left);
  const Box firstRight = BoxOf(dir + "/first.png", right);
  second = BoxOf(dir + "/second.png", left);
  EXPECT_DOUBLE_EQ(firstZoom, 0.333);
  EXPECT_DOUBLE_EQ(zoomedIn, 0.5);
  // 1000 x 900 at 0.333: 333 x 300, centred; the left half 166 or 167 wide.
  EXPECT_NEAR(first.Width(), 167, 2);
  EXPECT_NEAR(first.Height(), 300, 2);
  EXPECT_NEAR(firstRight.Width(), 167, 2);
  EXPECT_NEAR(first.left + (firstRight.right - first.left + 1) / 2.0, 200, 3);
  // At 0.5 the picture is larger than the view, shown from its top left: the left half 250 wide.
  EXPECT_EQ(second.left, 0);
  EXPECT_EQ(second.top, 0);
  EXPECT_NEAR(second.Width(), 250, 2);
  EXPECT_EQ(viewWidth, 416);
  EXPECT_EQ(viewHeight, 376);
  EXPECT_EQ(wheelLeft, 192);
  EXPECT_EQ(wheelTop, 317);
  EXPECT_EQ(wheelLeft2, 192);
  EXPECT_EQ(wheelTop2, 317);
}

TEST(FilterWindow, CancelCloseBoxAndKeysKeepThings) {
  ASSERT_TRUE(HaveTool("xdotool"));
  const PicturePtr src = Noise(64, 48, 34);
  bool stayed = false;
  EXPECT_EQ(OpenAndDrive(src, "Swirl...", [&](BrightnessWin& w) {
              Command("xdotool key Escape");
              Command("xdotool key Return");
              platform::Thread::Sleep(300);
              stayed = w.Visible();
              w.cancelbtn->Push();
            }),
            nullptr);
  EXPECT_TRUE(stayed);
  // The window manager's close (its key for it).
  EXPECT_EQ(OpenAndDrive(src, "Swirl...", [](BrightnessWin&) { Command("xdotool key alt+F4"); }), nullptr);
}

// Values the library refuses or that would make no picture: the window stays, the wheel hides, the
// preview and the result stay the last good ones, a note says why.
TEST(FilterWindow, RefusalsKeepTheLastPreview) {
  struct Case {
    const char* caption;
    const char* slider;
    int index, value;
    int width, height;  // the picture
  } refusals[] = {
      {"Shear...", "ShearSld", 0, 180, 64, 48},
      {"Wave...", "WaveSld", 1, 0, 64, 48},
      {"Oil Paint", nullptr, 0, 0, 2, 2},
      {"Median...", nullptr, 0, 0, 2, 2},
  };
  std::vector<std::string> logged;
  testsupport::ScopedLogSink logSink([&logged](const std::string& line) { logged.push_back(line); });
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.caption);
    logged.clear();
    const PicturePtr src = Noise(c.width, c.height, 34);
    std::string note;
    bool wheel = true, stayed = false;
    PicturePtr shown, before;
    PicturePtr out = OpenAndDrive(src, c.caption, [&](BrightnessWin& w) {
      before = w.mDst;
      if (c.slider) w.Slider(c.slider, c.index)->SetValue(c.value);
      WaitIdle(w);
      note = w.Note();
      wheel = w.UpPW->Visible();
      stayed = w.Visible();
      shown = w.mDst;
      w.OkBtn->Push();
    });
    EXPECT_FALSE(note.empty());
    // One short line in the window; the log says it too, with the library's words where it refused.
    EXPECT_EQ(note.find('\n'), std::string::npos) << note;
    EXPECT_LE(note.size(), 40u) << note;
    const std::string line = "BrightnessWin.updateGraphicMagic: " + note;
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [&](const std::string& l) { return l.rfind(line, 0) == 0; }))
        << note;
    EXPECT_FALSE(wheel);
    EXPECT_TRUE(stayed);
    ASSERT_TRUE(out);
    EXPECT_EQ(out, shown);
    if (std::string(c.caption) == "Wave...") EXPECT_TRUE(out->SamePixels(*src));
    else EXPECT_EQ(out, before);
  }
  logSink.End();

  // A right-angle shear is a plain shear: a wider picture, no note.
  std::string note = "unset";
  PicturePtr out = OpenAndDrive(Noise(64, 48, 38), "Shear...", [&](BrightnessWin& w) {
    w.Slider("ShearSld", 0)->SetValue(90);
    w.Slider("ShearSld", 1)->SetValue(0);
    WaitIdle(w);
    note = w.Note();
    w.OkBtn->Push();
  });
  EXPECT_EQ(note, "");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Width(), 112);
  EXPECT_EQ(out->Height(), 48);
}

// A shear of a large picture by 89 degrees both ways: refused for its size, or done while the
// window answers (this thread, run by the event loop, goes on meanwhile).
TEST(FilterWindow, SteepShearOfALargePictureDoesNotFreeze) {
  auto src = platform::Picture::New(4000, 3000, 32);
  std::string note;
  bool wheel = true;
  int64_t width = 0;
  PicturePtr out = OpenAndDrive(src, "Shear...", [&](BrightnessWin& w) {
    const PicturePtr before = w.mDst;
    w.Slider("ShearSld", 0)->SetValue(89);
    w.Slider("ShearSld", 1)->SetValue(89);
    WaitIdle(w);
    note = w.Note();
    wheel = w.UpPW->Visible();
    width = w.mDst ? w.mDst->Width() : 0;
    if (note.empty()) EXPECT_NE(w.mDst, before);
    else EXPECT_EQ(w.mDst, before);
    w.OkBtn->Push();
  });
  ASSERT_TRUE(out);
  EXPECT_FALSE(wheel);
  if (note.empty()) EXPECT_GT(width, 6000);
  else EXPECT_NE(note.find("too large"), std::string::npos) << note;
}

// The labels by their index in LvST: page, text and whether they show; the check boxes that tie
// sliders carry no caption.
TEST(FilterWindow, LabelsByIndex) {
  struct Row {
    int index, page;
    const char* text;
    bool shown;
  } rows[] = {
      {0, 0, "Contrast", true},       {1, 0, "Brightness", true},   {2, 1, "Red", true},
      {4, 1, "Blue", true},           {5, 1, "R", true},            {7, 1, "B", true},
      {9, 2, "Green", true},          {43, 2, "Gamma...", false},   {13, 3, "Mid", true},
      {17, 4, "threshold", true},     {22, 5, "Radius", true},      {21, 5, "Sigma", true},
      {34, 5, "Smart Blur...", false}, {20, 6, "Radius", true},     {39, 6, "Oil Paint", false},
      {37, 7, "Add Noise...", false}, {30, 8, "Angle", true},       {32, 8, "Radius", true},
      {53, 9, "Factor", true},        {52, 9, "Impload...", false}, {54, 9, "Double", false},
      {56, 10, "UInt32", false},      {57, 11, "wavelength", true}, {61, 12, "Y", true},
      {63, 13, "Double", false},      {59, 13, "Degree", true},     {23, 14, "brightness", true},
      {18, 14, "hue", true},          {62, 14, "Modulation...", false},
  };
  int labels = -1;
  std::vector<std::string> seen;
  std::string sameCaption = "unset", gammaSameCaption = "unset";
  OpenAndDrive(Noise(20, 20, 39), "Contrast/Brightness...", [&](BrightnessWin& w) {
    labels = int(w.Members("LvST").size());
    for (const Row& r : rows) {
      auto* label = dynamic_cast<platform::Label*>(w.Find("LvST", r.index));
      if (!label) {
        seen.push_back("none");
        continue;
      }
      // Shown means: visible whenever its page is the one on show.
      w.ModePanel->SetValue(r.page);
      const bool shown = label->impl().widget->isVisibleTo(platform::WindowWidget(w));
      seen.push_back(label->Text() + (shown ? " shown" : " hidden"));
    }
    sameCaption = w.SameCB->Caption();
    gammaSameCaption = w.GammaSameCB->Caption();
    w.ModePanel->SetValue(0);
    w.cancelbtn->Push();
  });
  EXPECT_EQ(labels, 58);
  ASSERT_EQ(seen.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(seen[i], std::string(rows[i].text) + (rows[i].shown ? " shown" : " hidden"))
        << "LvST(" << rows[i].index << ")";
  EXPECT_EQ(sameCaption, "");
  EXPECT_EQ(gammaSameCaption, "");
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

// A change while a slow update runs: once the values stand still the running update is given up
// (it shows nothing) and the one for the values on show starts at once.
TEST(FilterWindow, AStaleUpdateIsGivenUpOnceTheValuesStandStill) {
  const std::string dir = testsupport::ScratchDir("filters-stale");
  const PicturePtr src = Noise(1200, 900, 41);
  WritePng(src, dir + "/in.png");
  int64_t started = 0, finished = 0;
  std::string mae;
  PicturePtr out = OpenAndDrive(src, "Oil Paint", [&](BrightnessWin& w) {
    const int64_t started0 = w.UpdatesStarted(), finished0 = w.UpdateCount();
    w.Slider("oilPaintSld", 0)->SetValue(100);  // radius 10: long
    platform::Thread::Sleep(30);
    w.Slider("oilPaintSld", 0)->SetValue(10);  // radius 1
    WaitIdle(w);
    started = w.UpdatesStarted() - started0;
    finished = w.UpdateCount() - finished0;
    mae = Mae(w.mDst, dir, "-paint 1");
    w.OkBtn->Push();
  });
  EXPECT_EQ(started, 2);
  EXPECT_EQ(finished, 1);
  EXPECT_NE(mae.find("Total: 0.0000000000"), std::string::npos) << mae;
  ASSERT_TRUE(out);
}

// OK or Cancel while a long update runs: the event loop goes on all the while (a 10 ms probe timer
// ticks with no gap of 100 ms) until the caller has its answer. OK waits for the result for the
// values on show (an update for older ones given up first) and gives it; Cancel gives nothing at
// once, and the window goes afterwards without waiting for its given-up update.
TEST(FilterWindow, OkOrCancelDuringALongUpdateKeepsTheEventLoopRunning) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  const std::string dir = testsupport::ScratchDir("filters-ok-during-update");
  const PicturePtr src = Noise(2000, 1500, 43);
  WritePng(src, dir + "/in.png");
  struct Case {
    const char* name;
    bool ok;
    bool changeAgain;     // a second value right before the press
    const char* options;  // gm's options for the result; nullptr: no result
  } cases[] = {
      {"OK while the update for the values on show runs", true, false, "-paint 10"},
      {"OK right after another change", true, true, "-paint 1"},
      {"Cancel", false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Clock::time_point> ticks;
    platform::Timer probe([&ticks] { ticks.push_back(Clock::now()); });
    probe.SetPeriod(10);
    probe.SetMode(platform::Timer::ModeMultiple);
    Clock::time_point pressed;
    bool updating = false;
    PicturePtr out = OpenAndDrive(src, "Oil Paint", [&](BrightnessWin& w) {
      w.Slider("oilPaintSld", 0)->SetValue(100);  // radius 10: long
      platform::Thread::Sleep(50);
      if (c.changeAgain) w.Slider("oilPaintSld", 0)->SetValue(10);
      updating = w.Updating();
      pressed = Clock::now();
      (c.ok ? w.OkBtn : w.cancelbtn)->Push();
    });
    const Clock::time_point returned = Clock::now();
    probe.SetMode(platform::Timer::ModeOff);
    EXPECT_TRUE(updating);
    double gap = 0;
    Clock::time_point last = pressed;
    for (const Clock::time_point& t : ticks)
      if (t > pressed && t <= returned) gap = std::max(gap, ms(t - last)), last = t;
    gap = std::max(gap, ms(returned - last));
    EXPECT_LT(gap, 100) << "after " << ms(returned - pressed) << " ms";
    if (c.options) {
      ASSERT_TRUE(out);
      const std::string mae = Mae(out, dir, c.options);
      EXPECT_NE(mae.find("Total: 0.0000000000"), std::string::npos) << mae;
    } else {
      EXPECT_EQ(out, nullptr);
      EXPECT_LT(ms(returned - pressed), 500);
    }
    testsupport::Settle(300);  // the window goes, its given-up update ended first
  }
}

// The window can be made larger and smaller down to its limits, not below.
TEST(FilterWindow, ResizingKeepsTheLimits) {
  QSize smallest;
  OpenAndDrive(Noise(40, 30, 42), "Swirl...", [&](BrightnessWin& w) {
    QWidget* widget = platform::WindowWidget(w);
    widget->resize(10, 10);
    platform::Thread::Sleep(300);  // the window manager's answer
    smallest = QSize(w.Width(), w.Height());
    widget->resize(600, 700);
    platform::Thread::Sleep(300);
    EXPECT_EQ(QSize(w.Width(), w.Height()), QSize(600, 700));
    w.cancelbtn->Push();
  });
  EXPECT_EQ(smallest, QSize(64, 64));
}

}  // namespace
