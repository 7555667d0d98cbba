// The preview window on a display with a window manager: its size as the window system reports it,
// its pixels against a board that ImageMagick draws, and the zoom menu and wheel driven by xdotool.
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "imaging/preview_win.h"
#include "imaging/processing_module.h"
#include "platform/screen.h"
#include "platform/window_qt.h"
#include "tests/imaging/imaging_fixtures.h"
#include "tests/support/window_support.h"

namespace {

using namespace imagingtest;
namespace wt = windowtest;

const std::string kConvert = "/usr/bin/convert";

void WaitShown(PreviewWin& w) {
  QWidget* widget = platform::WindowWidget(w);
  ASSERT_TRUE(testsupport::WaitFor([&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
  testsupport::Settle(300);
}

// "WxH" of the window as the window system has it.
std::string Geometry(const platform::Window& w) {
  const std::string out = Out("xdotool getwindowgeometry " + std::to_string(wt::WindowId(w)));
  const auto at = out.find("Geometry: ");
  return at == std::string::npos ? out : out.substr(at + 10, out.find('\n', at) - at - 10);
}

class Preview : public ImagingTest {
 protected:
  void TearDown() override {
    for (PreviewWin* w : PreviewWin::OpenWindows()) w->Close();
    testsupport::Settle(100);
    ImagingTest::TearDown();
  }
  // The board of a canvas of w by h, drawn by ImageMagick: #DDDDDD with 16-pixel #CCCCCC squares
  // at (32i, 32j) and (32i + 16, 32j + 16).
  std::string Board(int w, int h) {
    std::ostringstream draw;
    for (int start : {0, 16})
      for (int y = start; y <= h; y += 32)
        for (int x = start; x <= w; x += 32) draw << " rectangle " << x << "," << y << " " << x + 15 << "," << y + 15;
    const std::string p = Path("board.png");
    Sh(kConvert + " -size " + std::to_string(w) + "x" + std::to_string(h) + " xc:'#DDDDDD' -fill '#CCCCCC' -draw '" +
       draw.str() + "' " + p);
    return p;
  }
};

TEST_F(Preview, APictureGetsItsSizePlus32AndShowsCentredOnTheBoard) {
  // 300 by 200 with a transparent band: the board shows through it.
  Sh(kConvert + " -size 300x200 gradient:tomato-steelblue -alpha set -region 40x200+100+0 -alpha transparent "
     "+region -depth 8 " + Path("pic.png"));
  auto clip = ClipOfFile(Path("pic.png"), "PNGf");
  ProcessingModule::DoShowPreview(clip);
  ASSERT_EQ(PreviewWin::OpenWindows().size(), 1u);
  PreviewWin& w = *PreviewWin::OpenWindows().back();
  WaitShown(w);
  EXPECT_EQ(w.Title(), "Preview");
  EXPECT_EQ(Geometry(w), "332x232");
  EXPECT_DOUBLE_EQ(w.pcc->Ratio(), 1);
  // Canvas 317 by 217: the picture at (9, 9), the half pixel of each margin rounded up.
  Sh(kConvert + " " + Board(317, 217) + " " + Path("pic.png") + " -geometry +9+9 -composite " + Path("want.png"));
  wt::CaptureWindow(w, 0, 0, 317, 217, Path("got.png"));
  EXPECT_EQ(wt::DifferingPixels(Path("got.png"), Path("want.png")), 0);
}

TEST_F(Preview, SizesStopAtTheScreenMarginsAndNeverGoBelow64) {
  const platform::Screen screen(0);
  struct Case {
    int w, h;
  };
  for (const Case& c : {Case{3000, 2000}, Case{20, 20}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    PreviewWin& w = PreviewWin::New();
    const int left = w.Left(), top = w.Top();
    w.DoShowPreview(MakePicture(c.w, c.h, std::vector<platform::Color>(std::size_t(c.w) * c.h, 0x2060A0)), nullptr);
    WaitShown(w);
    const int wantW = std::max(64, std::min(screen.Width() - left - 20, c.w + 32));
    const int wantH = std::max(64, std::min(screen.Height() - top - 50, c.h + 32));
    EXPECT_EQ(Geometry(w), std::to_string(wantW) + "x" + std::to_string(wantH));
    EXPECT_EQ(w.pcc->CanvasWidth(), wantW - 15);
    EXPECT_DOUBLE_EQ(w.pcc->Ratio(), PicCC::FitRatio(c.w, c.h, wantW - 15, wantH - 15));
  }
  // The large one at a reduced ratio from the table.
  EXPECT_LT(PreviewWin::OpenWindows().front()->pcc->Ratio(), 1);
}

TEST_F(Preview, EveryRequestOpensAWindowOfItsOwn) {
  Sh(kConvert + " -size 50x40 xc:gold " + Path("a.png"));
  auto clip = ClipOfFile(Path("a.png"), "PNGf");
  ProcessingModule::DoShowPreview(clip);
  ProcessingModule::DoShowPreview(clip);
  ASSERT_EQ(PreviewWin::OpenWindows().size(), 2u);
  for (PreviewWin* w : PreviewWin::OpenWindows()) WaitShown(*w);
  std::istringstream ids(Out("xdotool search --onlyvisible --name '^Preview$'"));
  int count = 0;
  for (std::string line; std::getline(ids, line);) count += !line.empty();
  EXPECT_EQ(count, 2);
  // Closing one leaves the other.
  PreviewWin::OpenWindows().front()->Close();
  EXPECT_EQ(PreviewWin::OpenWindows().size(), 1u);
  // A text clip opens nothing.
  ProcessingModule::DoShowPreview(std::make_shared<DataClass>(DataValue{std::string("t")}, "", "", "", "", ""));
  EXPECT_EQ(PreviewWin::OpenWindows().size(), 1u);
}

TEST_F(Preview, TheZoomMenuAndTheWheelWorkWithRealInput) {
  PreviewWin& w = PreviewWin::New();
  w.DoShowPreview(MakePicture(300, 200, std::vector<platform::Color>(300 * 200, 0xFF0000)), nullptr);
  WaitShown(w);
  auto menu = [&](const std::string& keys, double want) {
    SCOPED_TRACE(keys);
    wt::MoveTo(w, 150, 100);
    std::system(("(sleep 0.7; xdotool key --delay 100 " + keys + ") &").c_str());
    wt::Xdo("click 3");
    EXPECT_TRUE(testsupport::WaitFor([&] { return std::abs(w.pcc->Ratio() - want) < 1e-9; }, 8000));
    testsupport::Settle(200);
  };
  menu("Down Return", 1.2);
  menu("Down Return", 1.5);
  menu("Down Down Down Down Right Down Down Down Return", 0.333);  // "Down %", "33.3%"
  menu("Down Return", 0.5);
  // Drawn at half size: 150 by 100 centred in the 317 by 217 canvas, from (83, 58).
  EXPECT_EQ(wt::WindowPixel(w, 84, 60), "#FF0000");
  EXPECT_EQ(wt::WindowPixel(w, 232, 157), "#FF0000");
  EXPECT_NE(wt::WindowPixel(w, 81, 60), "#FF0000");
  EXPECT_NE(wt::WindowPixel(w, 234, 157), "#FF0000");

  // At 200% the picture is 600 by 400: each wheel notch scrolls 40 display pixels down.
  menu("Down Down Down Right Down Down Down Return", 2.0);  // "Up %", "200%"
  ASSERT_EQ(w.pcc->vb->Maximum(), 400 - 217);
  wt::MoveTo(w, 150, 100);
  wt::Xdo("click 5");
  EXPECT_TRUE(testsupport::WaitFor([&] { return w.pcc->vb->Value() == 40; }, 5000));
  wt::Xdo("click 5");
  EXPECT_TRUE(testsupport::WaitFor([&] { return w.pcc->vb->Value() == 80; }, 5000));
  EXPECT_DOUBLE_EQ(w.pcc->mTop, 80);
  wt::Xdo("click 4");
  EXPECT_TRUE(testsupport::WaitFor([&] { return w.pcc->vb->Value() == 40; }, 5000));
}

}  // namespace
