// The four dialogs opened through the image transform's entries and driven from a cooperative
// thread while their modal run goes on (offscreen): what OK, Apply and Cancel hand back, the scale
// dialog's arithmetic against Python's floats, the fitting of the tint dialog.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "imaging/dialogs/blue_tint.h"
#include "imaging/dialogs/erase_blue_tint_win.h"
#include "imaging/dialogs/geometry_dialogs.h"
#include "imaging/dialogs/mosaic_win.h"
#include "imaging/dialogs/size_scale_win.h"
#include "imaging/dialogs/trim_win.h"
#include "imaging/processing_module.h"
#include "platform/application.h"
#include "platform/desktop.h"
#include "platform/thread.h"
#include "plugins/picture_ops.h"
#include "plugins/picture_plugins.h"
#include "plugins/rotate_mbs.h"
#include "tests/plugins_pictures/fixtures.h"

using platform::PicturePtr;

namespace {

// Runs the entry with a thread that waits for the dialog to show, then runs the script on it.
template <class Win, class Entry>
auto Drive(std::function<void(Win&)> script, Entry entry) {
  GeometryDialogs::Install();
  auto driver = std::make_shared<platform::FunctionThread>([script] {
    for (int i = 0; i < 3000 && !(Win::Current() && Win::Current()->Visible()); ++i) platform::Thread::Sleep(5);
    if (Win* w = Win::Current()) script(*w);
  });
  driver->Start();
  auto result = entry();
  ProcessingModule::ResetDialogs();
  // The closed dialog is released once an event loop runs: let one run before the test ends.
  platform::DoEvents(20);
  return result;
}

PicturePtr Trim(const PicturePtr& p, std::function<void(TrimWin&)> s) {
  return Drive<TrimWin>(s, [&] { return ProcessingModule::TheDialogs().DoTrimming(p); });
}
PicturePtr Mosaic(const PicturePtr& p, std::function<void(MosaicWin&)> s) {
  return Drive<MosaicWin>(s, [&] { return ProcessingModule::TheDialogs().DoMosaic(p); });
}
PicturePtr Tint(const PicturePtr& p, std::function<void(EraseBlueTintWin&)> s) {
  return Drive<EraseBlueTintWin>(s, [&] { return ProcessingModule::TheDialogs().DoEraseBlueTint(p); });
}
int32_t Scale(int w, int h, std::function<void(SizeScaleWin&)> s) {
  return Drive<SizeScaleWin>(s, [&] { return ProcessingModule::TheDialogs().DoSizeScale(w, h); });
}

bool Same(const PicturePtr& a, const PicturePtr& b) { return a && b && a->SamePixels(*b); }

TEST(TrimDialog, OkCutsTheRectangleAndCancelGivesNothing) {
  const PicturePtr src = picopstest::Noise(1200, 800, 3);
  const PicturePtr before = src->Clone();
  std::string atOnce, afterDrag, title;
  PicturePtr out = Trim(src, [&](TrimWin& w) {
    atOnce = w.sizeST->Text();
    title = w.Title();
    // The top-left handle, as the canvas shows it, dragged by (+60, +40).
    TrimCC& e = *w.tcc;
    const int x = int(e.mfl) - 5, y = int(e.mft) - 5;
    ASSERT_TRUE(e.pcv_MouseDown(x, y));
    e.pcv_MouseDrag(x + 60, y + 40);
    afterDrag = w.sizeST->Text();
    w.OKbtn->Push();
  });
  EXPECT_EQ(atOnce, "1200 x 800 pixels");
  EXPECT_EQ(afterDrag, "1040 x 693 pixels");
  EXPECT_EQ(title, "Trimming / Rotation...");
  ASSERT_TRUE(out);
  EXPECT_TRUE(Same(out, plugins::TrimMBS(src, 160, 106, 1040, 693)));
  EXPECT_TRUE(Same(src, before));

  // OK at once gives the picture as it was; Cancel after changes gives nothing.
  EXPECT_TRUE(Same(Trim(src, [](TrimWin& w) { w.OKbtn->Push(); }), src));
  EXPECT_EQ(Trim(src, [](TrimWin& w) {
              w.rotUD_Up();
              w.tcc->SetmTLeft(30);
              w.CancelBtn->Push();
            }),
            nullptr);
  // A close that is neither button cancels too.
  EXPECT_EQ(Trim(src, [](TrimWin& w) { w.Close(); }), nullptr);
  EXPECT_EQ(ProcessingModule::TheDialogs().DoTrimming, nullptr);
}

TEST(TrimDialog, AngleFollowsArrowsAndResetAndStopsAtItsEnds) {
  const PicturePtr src = picopstest::Noise(60, 40, 4);
  std::vector<std::string> shown;
  PicturePtr turned = Trim(src, [&](TrimWin& w) {
    shown.push_back(w.rval->Text());
    for (int i = 0; i < 30; ++i) w.rotUD_Up();
    shown.push_back(w.rval->Text());
    w.rsld->SetValue(270);
    w.rotUD_Up();
    shown.push_back(w.rval->Text());
    w.rsld->SetValue(-270);
    w.rotUD_Down();
    shown.push_back(w.rval->Text());
    w.rsld->SetValue(30);
    w.OKbtn->Push();
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"0", "30", "270", "-270"}));
  ASSERT_TRUE(turned);
  EXPECT_TRUE(Same(turned, plugins::RotateMBS(src, 30, 0)));

  std::string afterReset;
  PicturePtr back = Trim(src, [&](TrimWin& w) {
    for (int i = 0; i < 12; ++i) w.rotUD_Down();
    w.resetBtn->Push();
    afterReset = w.rval->Text();
    w.OKbtn->Push();
  });
  EXPECT_EQ(afterReset, "0");
  EXPECT_TRUE(Same(back, src));
}

TEST(TrimDialog, OkWaitsWhileTheRectangleIsEmpty) {
  bool enabledAtStart = false, enabledWhenEmpty = true;
  PicturePtr out = Trim(picopstest::Noise(300, 200, 5), [&](TrimWin& w) {
    enabledAtStart = w.OKbtn->Enabled();
    // Margins left from a larger picture: nothing inside.
    w.tcc->SetmTLeft(400);
    enabledWhenEmpty = w.OKbtn->Enabled();
    w.OKbtn->Push();  // disabled: nothing happens
    w.tcc->SetmTLeft(0);
    w.OKbtn->Push();
  });
  EXPECT_TRUE(enabledAtStart);
  EXPECT_FALSE(enabledWhenEmpty);
  EXPECT_TRUE(out);
}

TEST(TrimDialog, WideningStretchesTheEditorAndTheRightColumnFollows) {
  const PicturePtr src = picopstest::Noise(1200, 800, 13);
  int editor = 0, canvas = 0, slider = 0, ok = 0, arrows = 0;
  double ratio = 0;
  std::string size, smallest;
  Trim(src, [&](TrimWin& w) {
    w.SetWidth(TrimWin::kWidth + 120);
    for (int i = 0; i < 100 && w.tcc->pcv()->Width() != TrimWin::kWidth + 120; ++i) platform::Thread::Sleep(5);
    editor = w.tcc->Width();
    canvas = w.tcc->pcv()->Width();
    slider = w.rsld->Width();
    ok = w.OKbtn->Left();
    arrows = w.rotUD->Left();
    ratio = w.tcc->mRr;
    size = w.sizeST->Text();
    // The smallest window still leaves the editor a canvas of 40 pixels high.
    w.SetWidth(100);
    w.SetHeight(60);
    for (int i = 0; i < 100 && w.tcc->pcv()->Height() != 40; ++i) platform::Thread::Sleep(5);
    smallest = std::to_string(w.Width()) + "x" + std::to_string(w.Height()) + " " +
               std::to_string(w.tcc->pcv()->Width()) + "x" + std::to_string(w.tcc->pcv()->Height()) + " " +
               std::to_string(w.tcc->mDsp->Height());
    w.CancelBtn->Push();
  });
  EXPECT_EQ(smallest, "420x140 420x40 20");
  EXPECT_EQ(editor, 600);
  EXPECT_EQ(canvas, 600);
  EXPECT_EQ(slider, 360);
  EXPECT_EQ(ok, 500);
  EXPECT_EQ(arrows, 462);
  // 580 x 300 left for the picture: still limited by the height.
  EXPECT_DOUBLE_EQ(ratio, 0.375);
  EXPECT_EQ(size, "1200 x 800 pixels");
}

// Every cell of cellW by cellH starting at (x0, y0), inside w by h, is one colour.
bool FlatCells(const PicturePtr& p, int x0, int y0, int w, int h, int cell) {
  auto s = p->RGBSurface();
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const int cx = x0 + (x - x0) / cell * cell, cy = y0 + (y - y0) / cell * cell;
      if (s->Pixel(x, y) != s->Pixel(cx, cy)) return false;
    }
  return true;
}

TEST(MosaicDialog, OkApplyAndCancel) {
  const PicturePtr src = picopstest::Noise(100, 100, 6);
  std::string cell;
  PicturePtr atOnce = Mosaic(src, [&](MosaicWin& w) {
    cell = w.rval->Text();
    w.OKbtn->Push();
  });
  EXPECT_EQ(cell, "4");
  ASSERT_TRUE(atOnce);
  EXPECT_TRUE(FlatCells(atOnce, 0, 0, 100, 100, 4));
  EXPECT_FALSE(FlatCells(atOnce, 0, 0, 100, 100, 8));

  // Left half at 4, baked; right half at 10. The editor shows 100 x 100 at its own size.
  PicturePtr halves = Mosaic(src, [&](MosaicWin& w) {
    w.tcc->SetmTRight(50);
    w.CancelBtn1->Push();
    w.tcc->SetmTRight(0);
    w.tcc->SetmTLeft(50);
    w.rsld->SetValue(10);
    cell = w.rval->Text();
    w.OKbtn->Push();
  });
  EXPECT_EQ(cell, "10");
  ASSERT_TRUE(halves);
  EXPECT_TRUE(FlatCells(halves, 0, 0, 48, 100, 4));  // cells of 4 from the left edge, 48 = 12 cells
  EXPECT_TRUE(FlatCells(halves, 50, 0, 50, 100, 10));
  EXPECT_TRUE(Same(plugins::TrimMBS(halves, 0, 0, 50, 100), plugins::TrimMBS(atOnce, 0, 0, 50, 100)));

  // A rectangle in the middle changes nothing outside it; 103 wide gives cells of 10 or 11.
  const PicturePtr wide = picopstest::Noise(103, 40, 7);
  PicturePtr middle = Mosaic(wide, [](MosaicWin& w) {
    w.rsld->SetValue(10);
    w.tcc->SetmTTop(10);
    w.tcc->SetmTBottom(10);
    w.OKbtn->Push();
  });
  ASSERT_TRUE(middle);
  EXPECT_TRUE(Same(plugins::TrimMBS(middle, 0, 0, 103, 10), plugins::TrimMBS(wide, 0, 0, 103, 10)));
  EXPECT_TRUE(Same(plugins::TrimMBS(middle, 0, 30, 103, 10), plugins::TrimMBS(wide, 0, 30, 103, 10)));
  auto s = middle->RGBSurface();
  int run = 1;
  std::vector<int> runs;
  for (int x = 1; x < 103; ++x) {
    if (s->Pixel(x, 15) == s->Pixel(x - 1, 15)) ++run;
    else {
      runs.push_back(run);
      run = 1;
    }
  }
  runs.push_back(run);
  for (int r : runs) EXPECT_TRUE(r == 10 || r == 11) << r;

  EXPECT_EQ(Mosaic(src, [](MosaicWin& w) {
              w.CancelBtn1->Push();
              w.CancelBtn->Push();
            }),
            nullptr);
}

// Where the layout puts each control of the trim and mosaic dialogs, with its text, and where it
// is once the window is 120 wider: the slider and the editor stretch, the first row right of the
// slider and the buttons keep their distance to the right edge, the rest stays.
struct Place {
  const char* name;
  int left, top, width, height;
  const char* text;  // a label's text or a button's caption; nullptr: not compared
  bool moves, grows;
};

// One line per control, the widening taken out again: the same lines before and after.
std::vector<std::string> Places(platform::Window& w, const std::vector<Place>& places, int widened) {
  std::vector<std::string> lines;
  for (const Place& p : places) {
    platform::Control* c = w.Find(p.name);
    if (!c) {
      lines.push_back(std::string(p.name) + " missing");
      continue;
    }
    std::string text;
    if (auto* label = dynamic_cast<platform::Label*>(c)) text = label->Text();
    if (auto* button = dynamic_cast<platform::PushButton*>(c)) text = button->Caption();
    lines.push_back(std::string(p.name) + " " + std::to_string(c->Left() - (p.moves ? widened : 0)) + "," +
                    std::to_string(c->Top()) + " " + std::to_string(c->Width() - (p.grows ? widened : 0)) + "x" +
                    std::to_string(c->Height()) + (p.text ? " " + text : ""));
  }
  return lines;
}

std::vector<std::string> Expected(const std::vector<Place>& places) {
  std::vector<std::string> lines;
  for (const Place& p : places)
    lines.push_back(std::string(p.name) + " " + std::to_string(p.left) + "," + std::to_string(p.top) + " " +
                    std::to_string(p.width) + "x" + std::to_string(p.height) + (p.text ? std::string(" ") + p.text : ""));
  return lines;
}

template <class Win>
void ExpectLayout(const std::vector<Place>& places, std::function<PicturePtr(std::function<void(Win&)>)> run) {
  std::vector<std::string> built, widened;
  run([&](Win& w) {
    built = Places(w, places, 0);
    w.SetWidth(Win::kWidth + 120);
    for (int i = 0; i < 100 && w.tcc->Width() != Win::kWidth + 120; ++i) platform::Thread::Sleep(5);
    widened = Places(w, places, 120);
    w.CancelBtn->Push();
  });
  EXPECT_EQ(built, Expected(places));
  EXPECT_EQ(widened, Expected(places));
}

TEST(RegionDialogs, LayoutAndWidening) {
  const PicturePtr src = picopstest::Noise(40, 30, 8);
  const Place sizeLine[] = {{"StaticText2", 0, 48, 80, 20, "Size", false, false},
                            {"sizeST", 92, 48, 129, 20, nullptr, false, false},
                            {"tcc", 0, 80, 480, 320, nullptr, false, true}};
  std::vector<Place> trim = {
      {"StaticText1", 0, 14, 80, 20, "Rotation", false, false}, {"rsld", 90, 15, 240, 16, nullptr, false, true},
      {"rotUD", 342, 11, 13, 23, nullptr, true, false},         {"rval", 375, 14, 30, 20, "0", true, false},
      {"resetBtn", 422, 12, 30, 20, "0", true, false},          {"CancelBtn", 288, 48, 80, 20, "Cancel", true, false},
      {"OKbtn", 380, 48, 80, 20, "OK", true, false}};
  std::vector<Place> mosaic = {
      {"StaticText1", 0, 14, 80, 20, "Cell Size", false, false}, {"rsld", 90, 15, 120, 16, nullptr, false, true},
      {"rotUD", 222, 11, 13, 23, nullptr, true, false},          {"rval", 246, 14, 30, 20, "4", true, false},
      {"CancelBtn", 288, 14, 80, 20, "Cancel", true, false},     {"OKbtn", 380, 14, 80, 20, "OK", true, false},
      {"CancelBtn1", 380, 48, 80, 20, "Apply", true, false}};
  trim.insert(trim.end(), std::begin(sizeLine), std::end(sizeLine));
  mosaic.insert(mosaic.end(), std::begin(sizeLine), std::end(sizeLine));
  {
    SCOPED_TRACE("trim");
    ExpectLayout<TrimWin>(trim, [&](auto script) { return Trim(src, script); });
  }
  {
    SCOPED_TRACE("mosaic");
    ExpectLayout<MosaicWin>(mosaic, [&](auto script) { return Mosaic(src, script); });
  }
}

// Python's floats for the scale dialog's arithmetic.
std::vector<long long> PythonNumbers(const std::string& program) {
  std::istringstream in(testsupport::ShellOutput("/usr/bin/python3 -c '" + program + "'"));
  std::vector<long long> v;
  for (long long n; in >> n;) v.push_back(n);
  return v;
}

TEST(ScaleDialog, OkAtOnceKeepsTheSourceSizeAndCancelTouchesNothing) {
  ProcessingModule::gSx = ProcessingModule::gSy = 7;
  EXPECT_EQ(Scale(640, 480, [](SizeScaleWin& w) { w.CancelBtn->Push(); }), 0);
  EXPECT_EQ(ProcessingModule::gSx, 7);
  EXPECT_EQ(Scale(640, 480, [](SizeScaleWin& w) { w.Close(); }), 0);
  std::string source;
  // The layout's own texts: assigning them again raises no change, yet the end state holds.
  EXPECT_EQ(Scale(640, 480, [&](SizeScaleWin& w) {
              source = w.SrcSizeST->Text();
              w.Okbtn->Push();
            }),
            1);
  EXPECT_EQ(source, "640 x 480");
  EXPECT_EQ(ProcessingModule::gSx, 640);
  EXPECT_EQ(ProcessingModule::gSy, 480);
  EXPECT_EQ(Scale(1024, 768, [](SizeScaleWin& w) { w.Okbtn->Push(); }), 1);
  EXPECT_EQ(ProcessingModule::gSx, 1024);
  EXPECT_EQ(ProcessingModule::gSy, 768);
}

TEST(ScaleDialog, FieldsFollowEachOtherAsPythonComputes) {
  // Typed widths on 640 x 480 and the height that follows; typed heights and the width.
  const std::vector<std::string> widths = {"320", "320.9", "-5", "abc", "66.7%", "1e3"};
  const std::vector<std::string> heights = {"100", "479", "0"};
  const std::vector<long long> want = PythonNumbers(
      "import math\n"
      "def num(t):\n"
      "  import re\n"
      "  m=re.match(r\"[ \\t]*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\", t)\n"
      "  return float(m.group(0)) if m else 0.0\n"
      "for t in " + std::string("[\"320\",\"320.9\",\"-5\",\"abc\",\"66.7%\",\"1e3\"]") + ":\n"
      "  v=num(t); print(math.floor(v), math.floor(v*480.0/640.0))\n"
      "for t in [\"100\",\"479\",\"0\"]:\n"
      "  v=num(t); print(math.floor(v*640.0/480.0), math.floor(v))\n");
  ASSERT_EQ(want.size(), 2 * (widths.size() + heights.size()));
  std::vector<long long> got;
  Scale(640, 480, [&](SizeScaleWin& w) {
    auto settle = [&] {
      for (int i = 0; i < 200 && w.mChange != 0; ++i) platform::Thread::Sleep(5);
    };
    for (const std::string& t : widths) {
      w.dxEF->SetText(t);
      settle();
      got.push_back(w.mDx);
      got.push_back(w.mDy);
      EXPECT_EQ(w.dxEF->Text(), t);  // the edited field keeps its text
      EXPECT_EQ(w.dyEF->Text(), std::to_string(w.mDy));
    }
    for (const std::string& t : heights) {
      w.dyEF->SetText(t);
      settle();
      got.push_back(w.mDx);
      got.push_back(w.mDy);
      EXPECT_EQ(w.dxEF->Text(), std::to_string(w.mDx));
    }
    w.CancelBtn->Push();
  });
  EXPECT_EQ(got, want);
}

TEST(ScaleDialog, PercentagesArrowsAndAHeightBeforeTheTimer) {
  const std::vector<long long> want = PythonNumbers(
      "import math\n"
      "for p in [500,400,300,200,100,66.7,50,33.3,25]:\n"
      "  w=math.floor(640.0*(p/100.0)); print(w, math.floor(w*480.0/640.0))\n"
      "print(math.floor(1000.0*(33.3/100.0)), math.floor(300.0*(33.3/100.0)))\n");
  std::vector<long long> got;
  std::vector<std::string> arrows;
  Scale(640, 480, [&](SizeScaleWin& w) {
    auto settle = [&] {
      for (int i = 0; i < 200 && w.mChange != 0; ++i) platform::Thread::Sleep(5);
    };
    for (int row = 0; row < 9; ++row) {
      w.ScalePM->SetListIndex(row);
      settle();
      EXPECT_EQ(w.ScalePM->ListIndex(), -1);
      got.push_back(w.mDx);
      got.push_back(w.mDy);
    }
    // The same row again applies again after another edit.
    w.dxEF->SetText("10");
    settle();
    w.ScalePM->SetListIndex(5);
    settle();
    EXPECT_EQ(w.dyEF->Text(), "319");
    // Lower arrow on 1, 0, "", letters, -7 and 5.5; upper arrow on "" and 5.5.
    for (const char* t : {"1", "0", "", "abc", "-7", "5.5"}) {
      w.dxEF->SetText(t);
      settle();
      w.dxUD_Down();
      settle();
      arrows.push_back(w.dxEF->Text());
    }
    for (const char* t : {"", "5.5", "2147483647"}) {
      w.dyEF->SetText(t);
      settle();
      w.dyUP_Up();
      settle();
      arrows.push_back(w.dyEF->Text());
    }
    // A height typed before the timer has written it is taken as it is.
    w.dxEF->SetText("320");
    w.dyEF->SetText("100");
    settle();
    EXPECT_EQ(w.mDx, 320);
    EXPECT_EQ(w.mDy, 100);
    EXPECT_EQ(w.dxEF->Text(), "320");
    EXPECT_EQ(w.dyEF->Text(), "100");
    w.CancelBtn->Push();
  });
  ASSERT_EQ(want.size(), 20u);
  EXPECT_EQ(got, std::vector<long long>(want.begin(), want.begin() + 18));
  EXPECT_EQ(want[18], 332);
  EXPECT_EQ(want[19], 99);
  int32_t thousand = 0;
  Scale(1000, 10, [&](SizeScaleWin& w) {
    w.ScalePM->SetListIndex(7);
    thousand = w.mDx;
    w.CancelBtn->Push();
  });
  EXPECT_EQ(thousand, want[18]);
  EXPECT_EQ(arrows, (std::vector<std::string>{"1", "1", "1", "1", "1", "4", "1", "6", "2147483647"}));
}

TEST(ScaleDialog, OkRefusesSizesThatCannotBeMade) {
  int beeps = 0;
  platform::SetBeepRecorder([&] { ++beeps; });
  ProcessingModule::gSx = ProcessingModule::gSy = 5;
  // One field typed; the other follows at 640 x 480.
  struct Case {
    bool width;
    const char* text;
  } cases[] = {{true, ""},       {true, "0"},     {true, "-5"},    {true, "32001"},
               {false, "30000"}, {true, "1e12"},  {false, "0.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.width ? "width " : "height ") + c.text);
    bool stayed = false;
    const int before = beeps;
    EXPECT_EQ(Scale(640, 480, [&](SizeScaleWin& w) {
                (c.width ? w.dxEF : w.dyEF)->SetText(c.text);
                for (int i = 0; i < 200 && w.mChange != 0; ++i) platform::Thread::Sleep(5);
                w.Okbtn->Push();
                stayed = w.Visible() && !w.IsClosed();
                w.CancelBtn->Push();
              }),
              0);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(beeps, before + 1);
  }
  EXPECT_EQ(ProcessingModule::gSx, 5);
  platform::SetBeepRecorder(nullptr);

  // Through the clip entry: a refused size makes no clip, an accepted one a clip of that size.
  const std::string png = plugins::PictureToPNGStringMBS(picopstest::Noise(64, 48, 8), 0);
  auto clip = std::make_shared<DataClass>(DataValue{}, png, "", "pic", "", "PNGf");
  auto result = Drive<SizeScaleWin>(
      [](SizeScaleWin& w) {
        w.dxEF->SetText("32");
        for (int i = 0; i < 200 && w.mChange != 0; ++i) platform::Thread::Sleep(5);
        w.Okbtn->Push();
      },
      [&] { return ProcessingModule::PicTransToSizeScale(clip); });
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->GetPicture());
  EXPECT_EQ(result->GetPicture()->Width(), 32);
  EXPECT_EQ(result->GetPicture()->Height(), 24);
}

TEST(TintDialog, FitsPicturesAndSizesTheWindow) {
  struct Case {
    int w, h, fw, fh, windowHeight;
  } cases[] = {{100, 50, 100, 50, 186}, {1000, 700, 300, 210, 346}, {500, 1000, 200, 400, 536},
               {200, 1000, 80, 400, 536}, {300, 400, 300, 400, 536}, {10000, 5, 300, 1, 137}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    int fw = 0, fh = 0, height = 0;
    std::string labels;
    Tint(picopstest::Noise(c.w, c.h, 9), [&](EraseBlueTintWin& w) {
      fw = w.mOrgPrev->Width();
      fh = w.mOrgPrev->Height();
      height = w.Height();
      labels = w.BsldST->Text() + " " + w.CsldST->Text();
      EXPECT_EQ(w.mAicPrev->Width(), fw);
      w.PushButton2->Push();
    });
    EXPECT_EQ(fw, c.fw);
    EXPECT_EQ(fh, c.fh);
    EXPECT_EQ(height, c.windowHeight);
    EXPECT_EQ(labels, "15 1.25");
  }
  // After a first picture fitted to 300 x 100 the box stays that high.
  int fw = 0, fh = 0, height = 0;
  Tint(picopstest::Noise(900, 300, 10), [&](EraseBlueTintWin& w) {
    w.SetOrgPic(picopstest::Noise(300, 400, 11));
    fw = w.mOrgPrev->Width();
    fh = w.mOrgPrev->Height();
    height = w.Height();
    w.PushButton2->Push();
  });
  EXPECT_EQ(fw, 75);
  EXPECT_EQ(fh, 100);
  EXPECT_EQ(height, 236);
}

TEST(TintDialog, OkComputesAtFullSizeAndIgnoresInputMeanwhile) {
  const PicturePtr src = picopstest::Noise(1500, 1000, 12);
  std::vector<std::string> labels;
  bool busySeen = false, stayedDuringBusy = false;
  PicturePtr out = Tint(src, [&](EraseBlueTintWin& w) {
    w.Bsld->SetValue(255);
    w.Csld->SetValue(0);
    labels.push_back(w.BsldST->Text());
    labels.push_back(w.CsldST->Text());
    w.Csld->SetValue(100);
    labels.push_back(w.CsldST->Text());
    w.Cup->OnUp();  // at the end of the range
    labels.push_back(w.CsldST->Text());
    w.Csld->SetValue(40);
    w.PushButton1->Push();
    busySeen = w.Busy();
    // A second OK, Cancel, a slider change and a close while the pass runs change nothing.
    w.PushButton1_Action();
    w.PushButton2_Action();
    w.Bsld->SetValue(3);
    w.Close();
    stayedDuringBusy = !w.IsClosed();
  });
  EXPECT_EQ(labels, (std::vector<std::string>{"255", "1.00", "2.00", "2.00"}));
  EXPECT_TRUE(busySeen);
  EXPECT_TRUE(stayedDuringBusy);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Width(), 1500);
  EXPECT_EQ(out->Height(), 1000);
  EXPECT_TRUE(Same(out, blue_tint::Apply(src, 255, 40)));
  EXPECT_EQ(Tint(src, [](EraseBlueTintWin& w) { w.PushButton2->Push(); }), nullptr);
}

}  // namespace
