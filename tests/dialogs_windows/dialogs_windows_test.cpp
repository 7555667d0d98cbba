// The four dialogs on a display with a window manager, opened through the image transform's clip
// entries as the clip menu calls them: real clicks, drags, keys and drops from xdotool and another
// process, pixels and results read back with ImageMagick and Python.
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/clipboard_watcher.h"
#include "core/core_init.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "imaging/dialogs/erase_blue_tint_win.h"
#include "imaging/dialogs/geometry_dialogs.h"
#include "imaging/dialogs/mosaic_win.h"
#include "imaging/dialogs/size_scale_win.h"
#include "imaging/dialogs/trim_win.h"
#include "imaging/processing_module.h"
#include "platform/desktop.h"
#include "platform/timer.h"
#include "platform/window_qt.h"
#include "plugins/picture_plugins.h"
#include "tests/imaging/imaging_fixtures.h"
#include "tests/support/desktop_support.h"
#include "tests/support/window_support.h"

namespace {

using namespace imagingtest;
using platform::PicturePtr;
using testsupport::Settle;
using testsupport::WaitFor;
namespace wt = windowtest;

const std::string kConvert = "/usr/bin/convert";

// Runs the entry; once the dialog is on screen and active, the script runs on the main context
// (inside the modal run), with the event loop going on in its waits.
template <class Win>
std::shared_ptr<DataClass> Drive(const std::function<std::shared_ptr<DataClass>()>& entry,
                                 const std::function<void(Win&)>& script) {
  // The entry does not return until its dialog closes, so the script is hung on a timer before the
  // entry is called. The locals that the timer's action captures by reference outlive the modal
  // run, because this function is still waiting in it.
  GeometryDialogs::Install();
  bool ran = false;
  platform::Timer poll;
  poll.SetPeriod(50);
  poll.SetAction([&] {
    Win* w = Win::Current();
    QWidget* widget = w ? platform::WindowWidget(*w) : nullptr;
    // Keys from xdotool go to whichever window has the focus, so a dialog that merely exists is
    // not enough. Until it is exposed and active the poll just tries again 50 ms later.
    if (!widget || !widget->windowHandle() || !widget->windowHandle()->isExposed() || !widget->isActiveWindow())
      return;
    // Off before the first wait: Settle and the waits in the script run the event loop, where a
    // timer still going would fire again and start the script a second time inside itself.
    poll.SetMode(platform::Timer::ModeOff);
    Settle(300);
    ran = true;
    script(*w);
  });
  poll.SetMode(platform::Timer::ModeMultiple);
  auto result = entry();
  // The timer is still going if the entry came back without showing a dialog, and it could then
  // fire during the Settle below.
  poll.SetMode(platform::Timer::ModeOff);
  // A cancelled dialog gives a null result too, so the result alone cannot show that the script
  // was run.
  EXPECT_TRUE(ran) << "the dialog never came up";
  ProcessingModule::ResetDialogs();
  Settle(100);
  return result;
}

// A click at a point of the window's client area.
void Click(const platform::Window& w, int x, int y) {
  wt::MoveTo(w, x, y);
  wt::Press();
  wt::Release();
  // The click comes in from outside the process, so its events may still be on their way. The wait
  // lets the event loop handle them before the caller reads any state.
  Settle(100);
}
void ClickControl(const platform::Control& c) {
  // The centre is worked out in the coordinates of the window that TrueWindow gives: a control at
  // x 20 and 80 wide is clicked at x 60.
  Click(*c.TrueWindow(), c.Left() + c.Width() / 2, c.Top() + c.Height() / 2);
}

// "WxH" of the window's client area as the window system has it.
std::string Geometry(const platform::Window& w) {
  const std::string out = Out("xdotool getwindowgeometry " + std::to_string(wt::WindowId(w)));
  const auto at = out.find("Geometry: ");
  // The label is 10 characters long, and the size runs from there to the end of the line. Without
  // the label the whole output is returned, so that a failed comparison shows what xdotool said.
  return at == std::string::npos ? out : out.substr(at + 10, out.find('\n', at) - at - 10);
}

// Escape and Return end nothing.
void KeysLeaveItOpen(platform::Window& w) {
  wt::Xdo("key Escape");
  wt::Xdo("key Return");
  // A close would only come about through the event loop, so the window's state is read after a
  // wait that gives it time to happen.
  Settle(200);
  EXPECT_TRUE(w.Visible() && !w.IsClosed()) << w.Title();
}

// Holds the clip under test and a copy of its bytes. A test adds the clip, runs a dialog on source
// through Drive, stores the result at index 0, reads it back from there as a PNG and then undoes
// it. Drive is always handed source and not the list's top entry, so a later run starts from the
// first picture whatever has been stored in between.
class DialogWindows : public ImagingTest {
 protected:
  // The fixture's file as the clip at the top of the list.
  void AddClip(const std::string& png) {
    source = ClipOfFile(png, "PNGf");
    // A separate copy of the bytes, taken before any dialog has run, so that a change made to the
    // clip itself shows up in the comparisons.
    sourceBytes = source->mStrPic;
    // Index 0 is where Store puts results and where TopAsPng and ExpectUndoRestores look.
    SnapquilModule::gData.insert(SnapquilModule::gData.begin(), source);
  }
  // What the command does with a result: the undo copy, then the result in the clip's place.
  void Store(const std::shared_ptr<DataClass>& result) {
    // Keeps a null result from reaching the command. A fatal check ends only the function it
    // stands in, so the test itself goes on after it.
    ASSERT_TRUE(result);
    StoreAsCommand(0, result);
  }
  // The top clip's picture as a PNG file.
  std::string TopAsPng(const std::string& name) {
    const std::string p = Path(name);
    // The bytes are written just as the clip holds them, with no conversion, so the tools judge
    // the very data that was stored. An empty list makes at() throw.
    WriteFile(p, SnapquilModule::gData.at(0)->mStrPic);
    return p;
  }
  // Undo brings the source's bytes back.
  void ExpectUndoRestores() {
    ASSERT_TRUE(SnapquilModule::DoUndo());
    EXPECT_EQ(SnapquilModule::gData.at(0)->mStrPic, sourceBytes);
  }
  std::shared_ptr<DataClass> source;
  std::string sourceBytes;
};

TEST_F(DialogWindows, TrimDragShowsTheRectangleAndOkCutsItWithUndo) {
  Sh(kConvert + " -size 1200x800 gradient:'#2050A0'-'#F0C040' -fill '#C03020' -draw 'circle 600,400 600,100' "
     "-depth 8 png24:" + Path("in.png"));
  AddClip(Path("in.png"));
  std::string atOnce, afterDrag, outside, expectOutside, handle, inside, expectInside;
  auto result = Drive<TrimWin>([&] { return ProcessingModule::PicTransToTrimming(source); }, [&](TrimWin& w) {
    // Read before anything is touched: the size shown on opening must be the whole picture.
    atOnce = w.sizeST->Text();
    KeysLeaveItOpen(w);
    // Canvas 480 x 320: the picture shown at 0.375 as 450 x 300 from (15, 10); the top-left
    // handle covers (5..15, 0..10) around that corner.
    EXPECT_DOUBLE_EQ(w.tcc->mRr, 0.375);
    EXPECT_DOUBLE_EQ(w.tcc->mfl, 15);
    EXPECT_DOUBLE_EQ(w.tcc->mft, 10);
    // Only the canvas's top is added to the points below, so their x values serve as window and
    // canvas coordinates alike.
    const int top = w.tcc->Top();
    wt::MoveTo(w, 10, top + 5);
    wt::Press();
    Settle(150);
    // Four moves of (15, 10) with the button held shift the corner by (60, 40), from (15, 10) to
    // (75, 50) on the canvas. At 0.375 that is 160 by 106.67 picture pixels, which leaves 1040 x
    // 693.33. The waits let each move arrive on its own.
    for (int i = 1; i <= 4; ++i) {
      wt::MoveTo(w, 10 + 15 * i, top + 5 + 10 * i);
      Settle(120);
    }
    wt::Release();
    // The texts and pixels below are only right once the release has been handled and the canvas
    // repainted.
    Settle(400);
    afterDrag = w.sizeST->Text();
    // Outside the rectangle the picture keeps 119/255 of its value; the handles are yellow.
    auto shade = [](platform::Color c) {
      // Adding 127 before the division rounds to the nearest value: 200 gives 23927 / 255 = 93,
      // and 255 gives 119.
      auto ch = [](int v) { return (v * 119 + 127) / 255; };
      return platform::RGB(ch(platform::ColorRed(c)), ch(platform::ColorGreen(c)), ch(platform::ColorBlue(c)));
    };
    auto hex = [](platform::Color c) {
      // Eight bytes are just enough for the hash sign, six digits and the closing zero.
      char buf[8];
      std::snprintf(buf, sizeof buf, "#%02X%02X%02X", platform::ColorRed(c), platform::ColorGreen(c),
                    platform::ColorBlue(c));
      return std::string(buf);
    };
    outside = wt::WindowPixel(w, 40, top + 30);
    // The displayed picture starts at (15, 10) on the canvas, so canvas point (40, 30) is its
    // pixel (25, 20). That point lies left of the moved edge at x 75 and so must be darkened.
    expectOutside = hex(shade(w.tcc->mDsp->RGBSurface()->Pixel(25, 20)));
    // The handle moved along with the corner and now covers (65..75, 40..50); this is its middle.
    handle = wt::WindowPixel(w, 70, top + 45);
    inside = wt::WindowPixel(w, 300, top + 200);
    // Canvas point (300, 200) less the origin (15, 10), well inside the rectangle, so the colour
    // is compared unshaded.
    expectInside = hex(w.tcc->mDsp->RGBSurface()->Pixel(285, 190));
    // OK comes last, because it ends the modal run and the readings above need the open window.
    ClickControl(*w.OKbtn);
  });
  EXPECT_EQ(atOnce, "1200 x 800 pixels");
  EXPECT_EQ(afterDrag, "1040 x 693 pixels");
  auto near = [](const std::string& a, const std::string& b) {
    // A string of another length is no #RRGGBB colour, and taking it apart below could throw
    // instead of failing the check.
    if (a.size() != 7 || b.size() != 7) return false;
    for (int i = 1; i < 7; i += 2)
      if (std::abs(std::stoi(a.substr(i, 2), nullptr, 16) - std::stoi(b.substr(i, 2), nullptr, 16)) > 1) return false;
    return true;
  };
  EXPECT_TRUE(near(outside, expectOutside)) << outside << " " << expectOutside;
  EXPECT_EQ(handle, "#FFFF00");
  EXPECT_TRUE(near(inside, expectInside)) << inside << " " << expectInside;
  Store(result);
  // The offset is the drag in picture pixels, 60 / 0.375 = 160 and 40 / 0.375 = 106.67, with the
  // fraction dropped. Width and height are the ones the dialog showed after the drag.
  Sh(kConvert + " " + Path("in.png") + " -crop 1040x693+160+106 +repage png24:" + Path("want.png"));
  EXPECT_EQ(wt::DifferingPixels(TopAsPng("got.png"), Path("want.png")), 0);
  ExpectUndoRestores();
}

TEST_F(DialogWindows, RotationByTheArrowsMatchesConvertAndResetGivesThePictureBack) {
  Sh(kConvert + " -size 300x200 gradient:'#3060C0'-'#E0A040' -depth 8 png24:" + Path("in.png"));
  AddClip(Path("in.png"));
  std::string shown;
  auto turned = Drive<TrimWin>([&] { return ProcessingModule::PicTransToTrimming(source); }, [&](TrimWin& w) {
    // The upper half of the arrows.
    const platform::Control& ud = *w.rotUD;
    // Each click turns by one degree, so thirty of them give the 30 that is read below. Five
    // pixels from the top edge keeps the pointer in the upper half.
    for (int i = 0; i < 30; ++i) Click(w, ud.Left() + ud.Width() / 2, ud.Top() + 5);
    Settle(200);
    shown = w.rval->Text();
    ClickControl(*w.OKbtn);
  });
  EXPECT_EQ(shown, "30");
  Store(turned);
  const std::string got = TopAsPng("got.png");
  // A 300 x 200 picture turned by 30 degrees needs a box of 300 cos 30 + 200 sin 30 = 359.8 by 300
  // sin 30 + 200 cos 30 = 323.2 pixels.
  Sh(kConvert + " " + Path("in.png") + " -background black -rotate 30 +repage png24:" + Path("ref.png"));
  int gw = 0, gh = 0, rw = 0, rh = 0;
  std::istringstream(Out("identify -format '%w %h' " + got)) >> gw >> gh;
  std::istringstream(Out("identify -format '%w %h' " + Path("ref.png"))) >> rw >> rh;
  // Our box is the turned picture's own (the cut rounds its last part down); convert pads its box
  // by up to three pixels.
  EXPECT_LE(std::abs(gw - rw), 3) << gw << " " << rw;
  EXPECT_LE(std::abs(gh - rh), 3) << gh << " " << rh;
  // RMSE needs two pictures of one size. Both are cut to the smaller width and height around their
  // centres, which is the point the turn leaves in place.
  const int cw = std::min(gw, rw), ch = std::min(gh, rh);
  const std::string size = std::to_string(cw) + "x" + std::to_string(ch);
  Sh(kConvert + " " + got + " -gravity center -crop " + size + "+0+0 +repage png24:" + Path("g.png"));
  Sh(kConvert + " " + Path("ref.png") + " -gravity center -crop " + size + "+0+0 +repage png24:" + Path("r.png"));
  // compare writes its metric to stderr, hence the redirection, in the form "absolute
  // (normalised)". sed keeps the part in brackets, which runs from 0 to 1, so the limit below is 6
  // percent of the full range.
  const double rmse = std::stod(Out("compare -metric RMSE " + Path("g.png") + " " + Path("r.png") +
                                    " null: 2>&1 | sed 's/.*(\\(.*\\))/\\1/'"));
  EXPECT_LT(rmse, 0.06);
  ExpectUndoRestores();

  // The undo above has put the first picture back on top, so this run's result takes the place of
  // the same clip.
  auto back = Drive<TrimWin>([&] { return ProcessingModule::PicTransToTrimming(source); }, [&](TrimWin& w) {
    // Five pixels above the bottom edge is the lower half, which turns the other way; the reset
    // then has something to take back.
    for (int i = 0; i < 5; ++i) Click(w, w.rotUD->Left() + 6, w.rotUD->Top() + w.rotUD->Height() - 5);
    ClickControl(*w.resetBtn);
    // shown still holds "30" from the first run, so the "0" expected below can only come from this
    // script.
    shown = w.rval->Text();
    ClickControl(*w.OKbtn);
  });
  EXPECT_EQ(shown, "0");
  Store(back);
  // Not one pixel may differ, so the reset must leave neither a turn nor a cut behind.
  EXPECT_EQ(wt::DifferingPixels(TopAsPng("back.png"), Path("in.png")), 0);
}

TEST_F(DialogWindows, MosaicOkAtOnceGivesFlatCells) {
  Sh(kConvert + " -size 100x100 xc: +noise Random -depth 8 png24:" + Path("in.png"));
  AddClip(Path("in.png"));
  auto result = Drive<MosaicWin>([&] { return ProcessingModule::PicTransToMosaic(source); }, [&](MosaicWin& w) {
    KeysLeaveItOpen(w);
    // Nothing is set first, so this checks the dialog's starting cell size, which the test takes
    // to be 4.
    ClickControl(*w.OKbtn);
  });
  Store(result);
  // Every 4 x 4 cell is one colour, and the cells are not all alike.
  const std::string cells = Out(kConvert + " " + TopAsPng("got.png") + " -sample 25x25 -sample 100x100 png24:" +
                                Path("blocks.png") + " && echo made");
  // The command above also has the side effect of writing got.png, which the Python check reads.
  // "made" is printed only if convert succeeded.
  ASSERT_NE(cells.find("made"), std::string::npos) << cells;
  // Each pixel is compared with the top-left pixel of its cell: (6, 9) with (4, 8), whose bytes
  // start at (8 * 100 + 4) * 3 = 2412. More than 100 different colours among the 625 cells rule
  // out a picture that is flat all over.
  const std::string flat = Out("/usr/bin/python3 -c '\n"
                               "import subprocess\n"
                               "def px(p):\n"
                               "  return subprocess.run([\"" + kConvert + "\", p, \"-depth\", \"8\", \"rgb:-\"], capture_output=True).stdout\n"
                               "a=px(\"" + Path("got.png") + "\")\n"
                               "ok=all(a[((y//4*4)*100+(x//4*4))*3:((y//4*4)*100+(x//4*4))*3+3]==a[(y*100+x)*3:(y*100+x)*3+3] for y in range(100) for x in range(100))\n"
                               "print(\"flat\" if ok and len(set(a[i:i+3] for i in range(0,len(a),3)))>100 else \"not flat\")'");
  EXPECT_NE(flat.find("flat"), std::string::npos);
  // "not flat" contains "flat", so the check above passes for both answers and this one tells them
  // apart.
  EXPECT_EQ(flat.find("not flat"), std::string::npos) << flat;
  ExpectUndoRestores();
}

TEST_F(DialogWindows, ScaleTypedSizesFollowAndOkMakesThatClip) {
  Sh(kConvert + " -size 640x480 gradient:red-blue -depth 8 png24:" + Path("in.png"));
  AddClip(Path("in.png"));
  int beeps = 0;
  platform::SetBeepRecorder([&] { ++beeps; });
  std::string height, width, afterEmpty;
  auto result = Drive<SizeScaleWin>([&] { return ProcessingModule::PicTransToSizeScale(source); },
                                    [&](SizeScaleWin& w) {
    KeysLeaveItOpen(w);
    ClickControl(*w.dyEF);
    // Selecting everything makes the typed digits replace the old number instead of being added to
    // it.
    wt::Xdo("key ctrl+a");
    wt::Xdo("type 100");
    Settle(200);
    // The other field follows the typed one at the picture's proportions: 100 * 640 / 480 = 133.3,
    // shown as 133.
    width = w.dxEF->Text();
    ClickControl(*w.dxEF);
    wt::Xdo("key ctrl+a BackSpace");
    Settle(200);
    // With an empty width OK must beep once and leave the dialog open. The beep count at the end
    // covers the whole run, so the later valid OK has to be silent.
    ClickControl(*w.Okbtn);
    afterEmpty = w.Visible() && !w.IsClosed() ? "open" : "closed";
    ClickControl(*w.dxEF);
    wt::Xdo("key ctrl+a");
    wt::Xdo("type 320");
    Settle(200);
    height = w.dyEF->Text();
    ClickControl(*w.Okbtn);
  });
  // The recorder refers to a local of this test, so it must be taken off before the test returns.
  platform::SetBeepRecorder(nullptr);
  EXPECT_EQ(width, "133");
  EXPECT_EQ(afterEmpty, "open");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(height, "240");
  Store(result);
  EXPECT_EQ(Out("identify -format '%w x %h' " + TopAsPng("got.png")), "320 x 240");
  ExpectUndoRestores();

  // OK at once keeps the source size; a percentage gives its size.
  Store(Drive<SizeScaleWin>([&] { return ProcessingModule::PicTransToSizeScale(source); },
                            [&](SizeScaleWin& w) { ClickControl(*w.Okbtn); }));
  EXPECT_EQ(Out("identify -format '%w x %h' " + TopAsPng("same.png")), "640 x 480");
  Store(Drive<SizeScaleWin>([&] { return ProcessingModule::PicTransToSizeScale(source); },
                            [&](SizeScaleWin& w) {
                              // The size must come from source at 640 x 480. Two thirds of 480
                              // would be exactly 320, so the 319 expected below shows that the
                              // factor used falls a little short of that.
                              w.ScalePM->SetListIndex(5);
                              Settle(200);
                              height = w.dyEF->Text();
                              ClickControl(*w.Okbtn);
                            }));
  EXPECT_EQ(height, "319");
  EXPECT_EQ(Out("identify -format '%w x %h' " + TopAsPng("share.png")), "426 x 319");
}

TEST_F(DialogWindows, TintOkMatchesColorsysAndTheWindowFitsThePicture) {
  // The pixel table, 8 x 4.
  std::vector<platform::Color> colours;
  // These sixteen and the sixteen computed ones below fill the 32 pixels. 0xC8BEC3 is (200, 190,
  // 195), whose channels lie within 15 of each other; 0xF0FAFF sits exactly on that limit, and
  // 0x5A646E, with a spread of 20, is past it.
  for (platform::Color c : {0xC8BEC3, 0xC89696, 0x5A646E, 0xFF0000, 0x000000, 0xFFFFFF, 0x808080, 0x78828C,
                            0x0A14C8, 0xF0FAFF, 0x3C282D, 0x010203, 0x6E7882, 0xB4AAAF, 0x1E1E28, 0x9696A0})
    colours.push_back(c);
  for (int i = 0; i < 16; ++i) colours.push_back(platform::RGB(i * 16, 255 - i * 12, 90 + i * 9));
  WriteFile(Path("in.png"), plugins::PictureToPNGStringMBS(MakePicture(8, 4, colours), 0));
  AddClip(Path("in.png"));
  std::string geometry;
  auto result = Drive<EraseBlueTintWin>([&] { return ProcessingModule::PicTransToEraseBlueTint(source); },
                                        [&](EraseBlueTintWin& w) {
    KeysLeaveItOpen(w);
    geometry = Geometry(w);
    ClickControl(*w.PushButton1);
  });
  EXPECT_EQ(geometry, "660x140");
  Store(result);
  const std::string got = TopAsPng("got.png");
  // The expected value is worked out afresh. Where the channels lie within 15 of each other, red
  // becomes the lower of green and blue, and then the value is raised by a quarter up to full.
  // (200, 190, 195) becomes (190, 190, 195) and then about (237.5, 237.5, 243.75), so a difference
  // of one is allowed for rounding.
  const std::string check = Out("/usr/bin/python3 -c '\n"
                                "import colorsys, subprocess\n"
                                "def px(p):\n"
                                "  return subprocess.run([\"" + kConvert + "\", p, \"-depth\", \"8\", \"rgb:-\"], capture_output=True).stdout\n"
                                "a=px(\"" + Path("in.png") + "\"); b=px(\"" + got + "\")\n"
                                "bad=0\n"
                                "for i in range(0,len(a),3):\n"
                                "  r,g,bl=a[i],a[i+1],a[i+2]\n"
                                "  if abs(r-g)<=15 and abs(r-bl)<=15 and abs(g-bl)<=15: r=min(g,bl)\n"
                                "  h,s,v=colorsys.rgb_to_hsv(r/255,g/255,bl/255)\n"
                                "  want=[round(c*255) for c in colorsys.hsv_to_rgb(h,s,min(1.0,v*1.25))]\n"
                                "  if any(abs(want[j]-b[i+j])>1 for j in range(3)): bad+=1; print(i//3, want, list(b[i:i+3]))\n"
                                "print(\"bad\", bad, len(b))'");
  // 96 is 32 pixels of three bytes. Without it, output that could not be read in full might still
  // count no bad pixels.
  EXPECT_NE(check.find("bad 0 96"), std::string::npos) << check;
  ExpectUndoRestores();
}

TEST_F(DialogWindows, TintTakesDroppedPicturesAndIgnoresOtherFiles) {
  Sh(kConvert + " -size 640x480 xc:'#405060' -depth 8 png24:" + Path("in.png"));
  Sh(kConvert + " -size 1000x700 gradient:'#203040'-'#A0B0C0' -depth 8 png24:" + Path("big.png"));
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is dragged.
  std::ofstream(Path("note.txt")) << "not a picture";
  // A PNG that declares 60000 x 60000 pixels and holds almost nothing.
  Sh("/usr/bin/python3 -c '\n"
     "import struct, zlib\n"
     "def chunk(t, d): return struct.pack(\">I\", len(d)) + t + d + struct.pack(\">I\", zlib.crc32(t + d))\n"
     "ihdr = struct.pack(\">IIBBBBB\", 60000, 60000, 8, 2, 0, 0, 0)\n"
     "open(\"" + Path("bomb.png") + "\", \"wb\").write(b\"\\x89PNG\\r\\n\\x1a\\n\" + chunk(b\"IHDR\", ihdr) + "
     "chunk(b\"IDAT\", zlib.compress(b\"\\0\" * 1000)) + chunk(b\"IEND\", b\"\"))'");
  AddClip(Path("in.png"));
  std::vector<std::string> previews;
  auto result = Drive<EraseBlueTintWin>([&] { return ProcessingModule::PicTransToEraseBlueTint(source); },
                                        [&](EraseBlueTintWin& w) {
    auto preview = [&] {
      previews.push_back(std::to_string(w.mAicPrev->Width()) + "x" + std::to_string(w.mAicPrev->Height()) + " " +
                         std::to_string(w.mOrg->Width()));
    };
    preview();
    // Screen coordinates, unlike those for Click: the drag starts outside this window, so the
    // window's own position is added to the canvas's.
    const int toX = w.Left() + w.ocv->Left() + 60, toY = w.Top() + w.ocv->Top() + 40;
    // The two files to be ignored go first, while the preview is still the first picture's, so a
    // change made by either shows in its own entry of the list.
    for (const std::string& file : {Path("note.txt"), Path("bomb.png"), Path("big.png")}) {
      EXPECT_TRUE(wt::DragFromSource(1150, 680, "--file " + file, toX, toY)) << file;
      preview();
    }
    ClickControl(*w.PushButton1);
  });
  // The text and the oversized picture leave the working picture; the big one is fitted to the box
  // the first picture left (300 x 225).
  EXPECT_EQ(previews, (std::vector<std::string>{"300x225 640", "300x225 640", "300x225 640", "300x210 1000"}));
  Store(result);
  // The result has the dropped picture's full size, neither the preview's nor the clip's.
  EXPECT_EQ(Out("identify -format '%w x %h' " + TopAsPng("got.png")), "1000 x 700");
}

TEST_F(DialogWindows, CancelAndAWindowManagerCloseChangeNothingWhileClipsStillArrive) {
  Sh(kConvert + " -size 120x90 gradient:gold-navy -depth 8 png24:" + Path("in.png"));
  AddClip(Path("in.png"));
  using namespace SnapquilModule;
  gAutoSend = false;
  gPlaySound = false;
  gCbt = std::make_shared<ClipboardCheckThread>();
  gClipboardTimer = std::make_shared<ClipboardTimer>();
  gClipboardTimer->SetPeriod(700);
  gClipboardTimer->SetMode(platform::Timer::ModeMultiple);
  struct Case {
    const char* title;
    bool byWindowManager;
  } cases[] = {{"Trimming / Rotation...", false}, {"Trimming / Rotation...", true}, {"Mosaic", false},
               {"Mosaic", true},  {"Scale...", false}, {"Scale...", true}, {"Erase Blue Tint", false},
               {"Erase Blue Tint", true}};
  // The clipboard is tried once, in the first dialog to open; the later cases only close theirs.
  bool copied = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.byWindowManager ? " closed by the window manager" : " cancelled"));
    const std::size_t before = gData.size();
    auto finish = [&](platform::Window& w, platform::PushButton& cancel) {
      KeysLeaveItOpen(w);
      if (!copied) {
        // The watcher goes on during the modal run.
        testsupport::XclipServer user({"-selection", "clipboard"}, "copied during a dialog");
        EXPECT_TRUE(WaitFor([&] { return gData.size() == before + 1; }, 10000));
        copied = true;
      }
      // -F matches the whole title exactly, and -c asks the window manager to close that window,
      // so the dialog sees a close request and no click.
      if (c.byWindowManager) Sh("wmctrl -F -c '" + std::string(c.title) + "'");
      else ClickControl(cancel);
      // Waited for within the script, as Drive resets the dialogs once the entry has returned.
      EXPECT_TRUE(WaitFor([&] { return w.IsClosed(); }, 5000));
    };
    // As a std::string, so that the comparisons below are of text and not of pointers.
    const std::string t = c.title;
    std::shared_ptr<DataClass> result;
    if (t == "Mosaic") {
      result = Drive<MosaicWin>([&] { return ProcessingModule::PicTransToMosaic(source); },
                                [&](MosaicWin& w) { finish(w, *w.CancelBtn); });
    } else if (t == "Scale...") {
      result = Drive<SizeScaleWin>([&] { return ProcessingModule::PicTransToSizeScale(source); },
                                   [&](SizeScaleWin& w) { finish(w, *w.CancelBtn); });
    } else if (t == "Erase Blue Tint") {
      result = Drive<EraseBlueTintWin>([&] { return ProcessingModule::PicTransToEraseBlueTint(source); },
                                       [&](EraseBlueTintWin& w) { finish(w, *w.PushButton2); });
    } else {
      result = Drive<TrimWin>([&] { return ProcessingModule::PicTransToTrimming(source); },
                              [&](TrimWin& w) { finish(w, *w.CancelBtn); });
    }
    // Both ways of closing must give a null result, which means there is nothing to store, and the
    // clip's bytes must be untouched.
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(source->mStrPic, sourceBytes);
  }
  EXPECT_TRUE(copied);
  // The checks above are non-fatal, so this is reached even after a failure, and the timer set up
  // here does not run on into another test.
  ReleaseStartObjects();
}

}  // namespace
