// The clip list of the main window as the user sees and works it, on a display with a window
// manager: cells read back from the X server against ImageMagick's composition of the same
// resource pictures, presses, swipes, holds and wheel turns by xdotool, drops from a drag source
// of its own process, the clip file read back by Python and what a peer on the sync socket got.
#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/resources.h"
#include "imaging/processing_module.h"
#include "link/activation.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "platform/message_dialog.h"
#include "platform/picture_codecs.h"
#include "platform/tcp_socket.h"
#include "plugins/picture_plugins.h"
#include "sync/group_message.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "ui/main/clip_list_thumbs.h"
#include "ui/main/sync_win.h"

namespace {

using namespace SnapquilModule;
using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

const std::string kResources = std::string(SNAPQUIL_BINARY_DIR) + "/Resources/";

std::shared_ptr<DataClass> TextClip(const std::string& text, const std::string& title = "") {
  return std::make_shared<DataClass>(DataValue(text), "", "", title, "", "");
}

// A picture of flat blocks (8 x 8 unless told), each of its own colour, saved as PNG; the clip
// keeps the bytes.
std::shared_ptr<DataClass> BlockClip(int w, int h, const std::string& png, int block = 8) {
  auto p = platform::Picture::New(w, h, 32);
  auto s = p->RGBSurface();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int bx = x / block, by = y / block;
      s->SetPixel(x, y, static_cast<platform::Color>(((bx * 53 + 17) % 256) << 16 | ((by * 71 + 40) % 256) << 8 |
                                                     ((bx * 29 + by * 97 + 5) % 256)));
    }
  const std::string bytes = plugins::PictureToPNGStringMBS(p, 0);
  std::ofstream(png, std::ios::binary) << bytes;
  return std::make_shared<DataClass>(DataValue(p), bytes, "", "", "", "");
}

class ClipList : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    gPlaySound = false;
    mLogSink.emplace([this](const std::string& line) { log.push_back(line); });
  }
  void TearDown() override {
    platform::MessageDialog::SetTestResponder(
        [](const platform::MessageDialog&) { return platform::MessageDialog::CancelChosen; });
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    Settle(100);
    if (gTCPSync) gTCPSync->Disconnect();
    Settle(100);
    if (peer) pclose(peer);
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
    mLogSink.reset();
    platform::MessageDialog::SetTestResponder({});
    platform::MenuBar::RemoveAll();
    ResetState();
  }

  // Opens the window on the clips and waits until it is up and painted.
  SyncWin& Open(std::vector<std::shared_ptr<DataClass>> clips) {
    gData = std::move(clips);
    SyncWin& w = SyncWin::Get();
    EXPECT_TRUE(WaitFor([&] {
      return wt::Viewable(w);
    })) << "the window never came up";
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
    Settle(600);
    return w;
  }

  static int RowTop(SyncWin& w, int row) { return w.ListD->Top() + 68 * (row - w.ListD->ScrollPosition()); }

  void Capture(SyncWin& w, int row, const std::string& png) { wt::CaptureWindow(w, 0, RowTop(w, row), 230, 68, png); }

  // A press at (x, y) of a row's cell, moved by dx, dy in steps, and released.
  void Swipe(SyncWin& w, int row, int x, int y, int dx, int dy) {
    wt::MoveTo(w, x, RowTop(w, row) + y);
    wt::Press();
    Settle(120);
    for (int i = 1; i <= 3; ++i) {
      wt::MoveTo(w, x + dx * i / 3, RowTop(w, row) + y + dy * i / 3);
      Settle(60);
    }
    wt::Release();
    Settle(400);  // past the double-release time
  }

  // A peer on the sync socket (Sync mode): it writes what it receives to a file.
  void ConnectPeer() {
    received = folder + "/received.bin";
    peer = popen(("timeout 60 /usr/bin/python3 -u -c '"
                  "import socket,sys\n"
                  "s=socket.socket(); s.bind((\"127.0.0.1\",0)); s.listen(1)\n"
                  "print(s.getsockname()[1], flush=True)\n"
                  "c,_=s.accept(); f=open(sys.argv[1],\"wb\")\n"
                  "while True:\n"
                  "  b=c.recv(65536)\n"
                  "  if not b: break\n"
                  "  f.write(b); f.flush()\n' " +
                  received)
                     .c_str(),
                 "r");
    ASSERT_TRUE(peer);
    char line[32] = {0};
    ASSERT_TRUE(std::fgets(line, sizeof line, peer));
    gMode = 0;
    gTCPSync = std::make_shared<platform::TCPSocket>();
    gTCPSync->Address = "127.0.0.1";
    gTCPSync->Port = std::atoi(line);
    gTCPSync->Connect();
    ASSERT_TRUE(WaitFor([] { return gTCPSync->IsConnected(); }, 5000));
  }
  std::string Received() const {
    std::ifstream in(received, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string folder = testsupport::ScratchDir("cliplist");
  testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder};
  testsupport::ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus"};
  std::vector<std::string> log;
  std::optional<testsupport::ScopedLogSink> mLogSink;
  FILE* peer = nullptr;
  std::string received;
};

// ---- Painting ----

// Rows of picture clips against ImageMagick's composition of the same resources and of the
// picture (djpeg's decode of it for JPEG clips): a PNG clip that holds its picture, a JPEG clip of
// only its bytes (its thumbnail made aside, from a decode as large as it needs), and the grey
// result of one (its thumbnail from the eighth that comes with it).
TEST_F(ClipList, PictureRowsMatchImageMagicksCompositionOfTheSameResources) {
  enum Kind { Png, Jpeg, GreyResult };
  struct Case {
    int w, h;
    int x, y, dw, dh;      // where the thumbnail lies in the cell
    int sw, sh, top;       // the scaled size and the band shown
    Kind kind = Png;
    int block = 8;
  };
  const std::vector<Case> cases = {
      {100, 40, 56, 14, 100, 40, 100, 40, 0},
      {400, 100, 2, 8, 208, 52, 208, 52, 0},
      {100, 300, 56, 2, 100, 64, 100, 300, 118},
      {416, 300, 2, 2, 208, 64, 208, 150, 43},
      {416, 300, 2, 2, 208, 64, 208, 150, 43, Jpeg},
      {1664, 1200, 2, 2, 208, 64, 208, 150, 43, Jpeg, 64},
      {1664, 1200, 2, 2, 208, 64, 208, 150, 43, GreyResult, 64},
  };
  std::vector<std::shared_ptr<DataClass>> clips;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string pic = folder + "/pic" + std::to_string(i);
    auto clip = BlockClip(c.w, c.h, pic + ".png", c.block);
    if (c.kind != Png) {
      ShellOutput("convert " + pic + ".png -sampling-factor 1x1 -quality 100 " + pic + ".jpg");
      std::ifstream in(pic + ".jpg", std::ios::binary);
      clip = DataClass::OfPictureBytes(std::string(std::istreambuf_iterator<char>(in), {}), "", "JPEG");
      if (c.kind == GreyResult) clip = ProcessingModule::PicTransDirection(clip, "Grayscale");
      ASSERT_TRUE(clip && clip->PictureDeferred());
      // What the row shows is compared with djpeg's decode of the clip's bytes.
      std::ofstream(pic + ".jpg", std::ios::binary) << clip->mStrPic.View();
      ShellOutput("djpeg -pnm " + pic + ".jpg | convert - png24:" + pic + ".png");
    }
    clips.push_back(clip);
  }
  SyncWin& w = Open(clips);
  ASSERT_EQ(w.ListD->ListCount(), static_cast<int>(cases.size()));
  ASSERT_EQ(w.ListD->ListIndex(), -1);
  ASSERT_TRUE(WaitFor([] { return clip_list::ThumbnailsPending() == 0; }, 5000));
  Settle(300);

  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("picture " + std::to_string(cases[i].w) + "x" + std::to_string(cases[i].h) + " of kind " +
                 std::to_string(cases[i].kind));
    const Case& c = cases[i];
    if (RowTop(w, static_cast<int>(i)) + 68 > w.ListD->Top() + w.ListD->Height()) {
      // The rows below come into sight: their thumbnails are made then.
      w.ListD->SetScrollPosition(static_cast<int>(i));
      Settle(100);
      ASSERT_TRUE(WaitFor([] { return clip_list::ThumbnailsPending() == 0; }, 5000));
      Settle(300);
    }
    const std::string got = folder + "/got" + std::to_string(i) + ".png";
    const std::string want = folder + "/want" + std::to_string(i) + ".png";
    Capture(w, static_cast<int>(i), got);
    ShellOutput("convert " + kResources + "dataBackgroundPatternG.png \\( " + folder + "/pic" + std::to_string(i) +
                ".png -sample " + std::to_string(c.sw) + "x" + std::to_string(c.sh) + "! -crop " +
                std::to_string(c.dw) + "x" + std::to_string(c.dh) + "+0+" + std::to_string(c.top) +
                " +repage \\) -geometry +" + std::to_string(c.x) + "+" + std::to_string(c.y) + " -composite " +
                kResources + "data_cell_text_overlay_NS4.png -geometry +0+0 -composite " + kResources +
                "data_cell_text_overlay_arrow2.png -geometry +199+21 -composite -depth 8 png24:" + want);
    if (c.sw == c.w) {
      // Not scaled: every pixel agrees (within the rounding of the overlays' blending).
      EXPECT_EQ(ShellOutput("compare -metric AE -fuzz 2% " + got + " " + want + " null: 2>&1"), "0");
      continue;
    }
    // Scaled: away from block edges, where any nearest-neighbour rounding gives the same block.
    QImage a(QString::fromStdString(got)), b(QString::fromStdString(want));
    ASSERT_EQ(a.size(), QSize(230, 68));
    ASSERT_EQ(b.size(), QSize(230, 68));
    const double fx = static_cast<double>(c.w) / c.sw, fy = static_cast<double>(c.h) / c.sh;
    const double block = c.block;
    auto nearEdge = [block](double s, double f) {
      const double in = std::fmod(s, block);
      return in < f + 0.5 || in > block - f - 0.5;
    };
    int compared = 0, differing = 0, inside = 0;
    for (int y = 0; y < 68; ++y)
      for (int x = 0; x < 230; ++x) {
        const bool inThumb = x >= c.x && x < c.x + c.dw && y >= c.y && y < c.y + c.dh;
        if (inThumb && (nearEdge((x - c.x + 0.5) * fx, fx) || nearEdge((y - c.y + c.top + 0.5) * fy, fy))) continue;
        ++compared;
        inside += inThumb;
        const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
        if (std::abs(qRed(p) - qRed(q)) > 4 || std::abs(qGreen(p) - qGreen(q)) > 4 ||
            std::abs(qBlue(p) - qBlue(q)) > 4)
          ++differing;
      }
    EXPECT_GT(compared, 230 * 68 - c.dw * c.dh);
    EXPECT_GT(inside, c.dw * c.dh / 8);
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(ClipList, TextRowsTitleBandBadgeAndTheAreaBelowTheLastRow) {
  auto group = CreateSnapquilBindData({TextClip("a"), TextClip("b")}, "");
  ASSERT_TRUE(group);
  ASSERT_EQ(group->mItemCount, 2);
  SyncWin& w = Open({TextClip("titled text", "The title"), TextClip("x"), group});
  // The title band and its line.
  EXPECT_EQ(wt::WindowPixel(w, 5, RowTop(w, 0) + 9), "#82CFFC");
  EXPECT_EQ(wt::WindowPixel(w, 120, RowTop(w, 0) + 18), "#1F648F");
  // Below the last row.
  EXPECT_EQ(wt::WindowPixel(w, 100, RowTop(w, 3) + 30), "#444444");
  EXPECT_EQ(wt::WindowPixel(w, 100, RowTop(w, 4) + 30), "#444444");

  // The badge on the group only: its square on the single row is the plain background.
  const std::string single = folder + "/single.png", grouped = folder + "/group.png", plain = folder + "/plain.png";
  wt::CaptureWindow(w, 12, RowTop(w, 1) + 46, 16, 16, single);
  wt::CaptureWindow(w, 12, RowTop(w, 2) + 46, 16, 16, grouped);
  ShellOutput("convert " + kResources + "dataBackgroundPatternX.png " + kResources +
              "data_cell_text_overlay_NS4.png -composite -crop 16x16+12+46 +repage -depth 8 png24:" + plain);
  EXPECT_EQ(ShellOutput("compare -metric AE -fuzz 2% " + single + " " + plain + " null: 2>&1"), "0");
  const std::string badge = ShellOutput("compare -metric AE -fuzz 2% " + grouped + " " + plain + " null: 2>&1");
  EXPECT_GT(std::atoi(badge.c_str()), 20) << badge;
}

TEST_F(ClipList, PictureRowsWriteNoFileAndFollowAChangedPicture) {
  const std::string gif = folder + "/p.gif";
  ShellOutput("convert -size 300x90 gradient:red-blue " + gif);
  std::ifstream in(gif, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  auto clip = std::make_shared<DataClass>(DataValue(), bytes, "", "", "", "");
  ASSERT_EQ(clip->mFileType, "GIFf");
  // The private temporary folder, where a picture file would have to go.
  testsupport::ScopedEnv runtime{"XDG_RUNTIME_DIR", folder + "/rt"};
  ::mkdir((folder + "/rt").c_str(), 0700);
  SyncWin& w = Open({clip, TextClip("t")});
  for (int i = 0; i < 5; ++i) {
    w.ListD->Refresh(true);
    Settle(100);
  }
  EXPECT_EQ(ShellOutput("find '" + folder + "/rt' -type f | head -3"), "");
  // Drawn: the thumbnail's middle differs from the pattern there.
  EXPECT_NE(wt::WindowPixel(w, 115, RowTop(w, 0) + 34), wt::WindowPixel(w, 115, RowTop(w, 1) + 34));
  // The clip's picture replaced (as a transform does): the row shows the new one.
  auto green = platform::Picture::New(50, 50, 32);
  auto paint = green->Graphics();
  paint->ForeColor = 0x00FF00;
  paint->FillRect(0, 0, 50, 50);
  clip->mData = green;
  clip->mStrPic = plugins::PictureToPNGStringMBS(green, 0);
  clip->mFileType = "PNGf";
  w.ListD->Refresh(true);
  EXPECT_TRUE(WaitFor([&] { return wt::WindowPixel(w, 105, RowTop(w, 0) + 34) == "#00FF00"; }, 2000));
  EXPECT_TRUE(log.empty()) << log.front();
}

// A store read at start with hostile and heavy pictures in it, as a restart finds a received clip:
// the rows are painted at once, a JPEG of too many scans is a row without a picture (logged), a
// large legal picture's thumbnail is made while the event loop goes on, and the next text copied
// on the desktop lands at the top of the list.
TEST_F(ClipList, StoredHostileAndHeavyPicturesNeitherFreezeTheFirstPaintNorStop) {
  const std::string limit = std::to_string(platform::kMaxJpegScans);
  struct Case {
    const char* name;
    std::string bytes;
    bool thumbnail;
  };
  const std::vector<Case> cases = {
      {"an empty scan repeated 5000 times over 64 megapixels", testsupport::ManyScanJpeg(8000, 8000, 5000), false},
      {"a table segment before each of 2000 scans", testsupport::ManyScanJpeg(8000, 8000, 2000, true), false},
      {"a legal picture as large as allowed", testsupport::LargeOneColourPng(folder), true},
  };
  std::vector<std::shared_ptr<DataClass>> clips;
  for (const Case& c : cases) clips.push_back(std::make_shared<DataClass>(DataValue(), c.bytes, "", "", "", ""));
  clips.push_back(TextClip("below them"));
  ASSERT_TRUE(WriteClipFile(ClipDataModule::kDefaultClipFileName, clips));
  clips.clear();
  std::vector<std::shared_ptr<DataClass>> stored;
  ASSERT_EQ(ReadClipFile(ClipDataModule::kDefaultClipFileName, stored), kClipFileRead);
  ASSERT_EQ(stored.size(), cases.size() + 1);

  SyncWin& w = Open({});
  testsupport::LoopGapProbe probe;
  gData = stored;
  SnapquilDataStore(false);
  // The rows are painted, their thumbnails asked for, then made.
  ASSERT_TRUE(WaitFor([] { return clip_list::ThumbnailsPending() > 0; }, 60000));
  ASSERT_TRUE(WaitFor([] { return clip_list::ThumbnailsPending() == 0; }, 120000));
  // The thumbnail made is painted.
  WaitFor([&] {
    for (std::size_t i = 0; i < cases.size(); ++i)
      if (cases[i].thumbnail && wt::WindowPixel(w, 105, RowTop(w, static_cast<int>(i)) + 34) != "#1E64C8") return false;
    return true;
  }, 60000);
  EXPECT_LT(probe.LongestMs(), 250);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(wt::WindowPixel(w, 105, RowTop(w, static_cast<int>(i)) + 34) == "#1E64C8", cases[i].thumbnail);
  }
  EXPECT_EQ(std::count(log.begin(), log.end(), "Data list Paint: a JPEG of more than " + limit + " scans"), 2);
  EXPECT_TRUE(testsupport::NextTextCopyLands("copied after the first paint"));
  EXPECT_TRUE(WaitFor([&] { return w.ListD->ListCount() == static_cast<int>(cases.size()) + 2; }, 60000));
}

// ---- Gestures ----

TEST_F(ClipList, ASwipeOffersTheDeleteButtonWhoseClickRemovesTheClip) {
  SyncWin& w = Open({TextClip("one"), TextClip("two"), TextClip("three")});
  struct Case {
    int dx, dy;
    const char* state;
  };
  // A swipe: more than 20 pixels away, less than 20 up or down; either direction.
  for (const Case& c : {Case{20, 0, "0"}, Case{14, 14, "0"}, Case{0, 25, "0"}, Case{30, 20, "0"}, Case{21, 0, "1"},
                        Case{15, 15, "1"}, Case{-30, 5, "1"}}) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    Swipe(w, 1, 50, 20, c.dx, c.dy);
    EXPECT_EQ(w.ListD->Cell(1, 1), c.state);
    EXPECT_EQ(w.ListD->Cell(0, 1), "0");
  }
  Swipe(w, 1, 50, 20, 30, 0);
  ASSERT_EQ(w.ListD->Cell(1, 1), "1");
  // The delete button shows where the arrow was.
  const std::string button = folder + "/button.png";
  wt::CaptureWindow(w, 199, RowTop(w, 1) + 21, 24, 24, button);
  const std::string want = folder + "/delete.png";
  ShellOutput("convert " + kResources + "dataBackgroundPatternX.png " + kResources +
              "data_cell_text_overlay_SL4.png -composite " + kResources +
              "data_cell_text_overlay_delete2.png -geometry +199+21 -composite -crop 24x24+199+21 +repage -depth 8 "
              "png24:" +
              want);
  EXPECT_EQ(ShellOutput("compare -metric AE -fuzz 2% " + button + " " + want + " null: 2>&1"), "0");

  // Beside the square the click only selects; on it the clip goes.
  wt::MoveTo(w, 197, RowTop(w, 1) + 33);
  wt::Xdo("click 1");
  Settle(300);
  EXPECT_EQ(w.ListD->ListCount(), 3);
  wt::MoveTo(w, 211, RowTop(w, 1) + 33);
  wt::Xdo("click 1");
  ASSERT_TRUE(WaitFor([&] { return w.ListD->ListCount() == 2; }, 3000));
  ASSERT_EQ(gData.size(), 2u);
  EXPECT_EQ(std::get<std::string>(gData[0]->mData), "one");
  EXPECT_EQ(std::get<std::string>(gData[1]->mData), "three");

  // Also from the file the window writes when it closes.
  w.Close();
  Settle(200);
  const std::string file = folder + "/Ravelo Utilities/Snapquil/clipdata001";
  EXPECT_EQ(ShellOutput("/usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],\"rb\").read(); "
                        "print(struct.unpack(\">ii\", d[:8]))' '" +
                        file + "'"),
            "(1, 2)\n");
}

TEST_F(ClipList, InEditModeTheButtonSquareChecksAndUnchecksTheRow) {
  SyncWin& w = Open({TextClip("one"), TextClip("two")});
  w.DoEditModeSelItemEdit();
  ASSERT_EQ(w.ListD->Cell(1, 1), "3");
  for (const char* want : {"2", "3"}) {
    wt::MoveTo(w, 211, RowTop(w, 1) + 33);
    wt::Xdo("click 1");
    ASSERT_TRUE(WaitFor([&] { return w.ListD->Cell(1, 1) == want; }, 2000)) << want;
    Settle(400);
  }
  EXPECT_EQ(w.ListD->Cell(0, 1), "3");
  EXPECT_EQ(w.ListD->ListCount(), 2);
}

TEST_F(ClipList, TwoQuickReleasesOpenThePreviewOfTheRow) {
  SyncWin& w = Open({TextClip("one"), TextClip("two")});
  // Two releases a second apart: no preview.
  // (The events queue while xdotool runs: a click a second after the other is a call of its own,
  // handled before the next.)
  wt::MoveTo(w, 60, RowTop(w, 1) + 30);
  wt::Xdo("click 1");
  Settle(1000);
  wt::Xdo("click 1");
  Settle(300);
  EXPECT_EQ(w.PreviewPanel->Value(), 0);
  EXPECT_EQ(w.ListD->Cell(1, 0), "");
  // 100 ms apart: the preview page, and the row marked as the one shown.
  wt::Xdo("click --repeat 2 --delay 80 1");
  ASSERT_TRUE(WaitFor([&] { return w.PreviewPanel->Value() == 1; }, 3000));
  EXPECT_EQ(w.ListD->Cell(1, 0), "Showing");
  EXPECT_EQ(w.ListD->Cell(0, 0), "");
  EXPECT_EQ(w.mShowDataNum, 0);
}

TEST_F(ClipList, TheWheelShowsTheScrollIndicatorForAListThatDoesNotFit) {
  std::vector<std::shared_ptr<DataClass>> clips;
  for (int i = 0; i < 6; ++i) clips.push_back(TextClip("clip " + std::to_string(i)));
  gShowScrollIndicator = true;  // as the settings' reader leaves it
  SyncWin& w = Open(clips);
  ASSERT_EQ(w.Height() - w.ListD->Top(), 343);
  // Six rows fit: no indicator.
  wt::MoveTo(w, 100, RowTop(w, 2));
  wt::Xdo("click 5");
  Settle(300);
  EXPECT_EQ(w.listDScrCV->Top(), 10000);

  // Seven do not: a bar 279 high at x 225, two pixels below the list's top at position 0.
  gData.insert(gData.begin(), TextClip("seventh"));
  w.ListD->InsertRow(0, "");
  w.ListD->SetCell(0, 1, "0");
  w.ListD->SetScrollPosition(0);
  wt::Xdo("click 4");
  ASSERT_TRUE(WaitFor([&] { return w.listDScrCV->Top() != 10000; }, 2000));
  EXPECT_EQ(w.listDScrCV->Left(), 225);
  EXPECT_EQ(w.listDScrCV->Height(), 279);
  EXPECT_EQ(w.listDScrCV->Top(), w.ListD->Top() + 2);
  EXPECT_TRUE(w.listDScrCV->Visible());
  Settle(200);
  // A dark bar over the row's background.
  EXPECT_NE(wt::WindowPixel(w, 226, w.ListD->Top() + 10), wt::WindowPixel(w, 190, w.ListD->Top() + 10));
  // Gone 1.5 s later.
  EXPECT_TRUE(WaitFor([&] { return w.listDScrCV->Top() == 10000; }, 2500));
  // Or when the pointer leaves the list.
  wt::Xdo("click 5");
  ASSERT_TRUE(WaitFor([&] { return w.listDScrCV->Top() != 10000; }, 2000));
  wt::MoveTo(w, 100, -20);
  EXPECT_TRUE(WaitFor([&] { return !w.listDScrCV->Visible(); }, 1500));
  // Switched off, no turn shows it.
  gShowScrollIndicator = false;
  EXPECT_TRUE(WaitFor([&] { return w.listDScrCV->Top() == 10000; }, 2500));
  wt::MoveTo(w, 100, RowTop(w, 2));
  wt::Xdo("click 5");
  Settle(300);
  EXPECT_EQ(w.listDScrCV->Top(), 10000);
}

TEST_F(ClipList, AHeldStillRowIsSentOnceAsItsStoredFrame) {
  ConnectPeer();
  SyncWin& w = Open({TextClip("first"), TextClip("second to send"), TextClip("third")});
  const std::string frame = gData[1]->mRaw.str();
  ASSERT_GT(frame.size(), 8u);

  // A one-second hold sends nothing.
  wt::MoveTo(w, 60, RowTop(w, 1) + 30);
  wt::Press();
  Settle(1000);
  wt::Release();
  Settle(1500);
  EXPECT_EQ(Received(), "");

  // Three seconds: the clip's frame, once, while a clip arriving meanwhile moves the row down.
  wt::Press();
  Settle(1200);
  StartDataAdd(TextClip("arrived during the hold"), true);
  Settle(800);
  ASSERT_EQ(gData.size(), 4u);
  EXPECT_EQ(w.mSelListIndex, 2);
  Settle(1000);
  EXPECT_EQ(w.ListD->Cell(2, 1), "2");
  wt::Release();
  ASSERT_TRUE(WaitFor([&] { return Received().size() >= frame.size(); }, 3000));
  Settle(500);
  EXPECT_EQ(Received(), frame);
  EXPECT_EQ(w.ListD->Cell(2, 1), "0");

  // The frame is the one the clip file keeps for it.
  w.Close();
  Settle(200);
  const std::string file = folder + "/Ravelo Utilities/Snapquil/clipdata001";
  const std::string stored = ShellOutput(
      "/usr/bin/python3 -c 'import struct,sys\n"
      "d=open(sys.argv[1],\"rb\").read(); n=struct.unpack(\">i\",d[4:8])[0]; at=8\n"
      "def s():\n"
      "  global at\n"
      "  k=struct.unpack(\">I\",d[at:at+4])[0]; at+=4; v=d[at:at+k]; at+=k; return v\n"
      "for i in range(n):\n"
      "  at+=4; s(); raw=s()\n"
      "  if not raw: s(); s(); s()\n"
      "  if i==2: sys.stdout.write(raw.hex())\n' '" +
      file + "'");
  std::string hex = testsupport::Hex(frame);
  hex.erase(std::remove(hex.begin(), hex.end(), ' '), hex.end());
  for (char& c : hex) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(stored, hex);
}

TEST_F(ClipList, AHoldWhileUnlinkedSendsNothing) {
  SyncWin& w = Open({TextClip("one")});
  wt::MoveTo(w, 60, RowTop(w, 0) + 30);
  wt::Press();
  Settle(3000);
  EXPECT_EQ(w.ListD->Cell(0, 1), "0");  // never held
  wt::Release();
  Settle(300);
  EXPECT_EQ(w.mClickTime, 0);
}

// ---- Drops ----

std::string Sha256(std::string_view bytes) {
  const std::string f = testsupport::ScratchDir("sha") + "/b";
  std::ofstream(f, std::ios::binary) << bytes;
  return ShellOutput("sha256sum " + f + " | cut -c1-64");
}

TEST_F(ClipList, ADroppedFolderGivesOneClipPerVisiblePlainFile) {
  const std::string dir = folder + "/dropped";
  ShellOutput("mkdir -p " + dir + "/sub && printf 'alpha' > " + dir + "/a.txt && printf 'h' > " + dir +
              "/.hidden && printf 'c' > " + dir + "/sub/c.txt && mkfifo " + dir + "/fifo && convert -size 9x7 "
              "xc:'#2080C0' png24:" + dir + "/b.png");
  std::ifstream in(dir + "/b.png", std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(in)), {});
  gClipCheck = false;
  ConnectPeer();
  SyncWin& w = Open({});
  ASSERT_TRUE(wt::DragFromSource(400, 300, "--file " + dir, w.Left() + 100, w.Top() + w.ListD->Top() + 100));
  ASSERT_TRUE(WaitFor([&] { return gData.size() >= 2; }, 5000)) << gData.size();
  Settle(500);
  ASSERT_EQ(gData.size(), 2u);
  // Folder order: a.txt, then b.png; each add goes to the top.
  const auto& text = gData[1];
  const auto& picture = gData[0];
  EXPECT_EQ(text->mTitle, "a");
  EXPECT_EQ(text->mFileType, "TEXT");
  EXPECT_EQ(std::get<std::string>(text->mData), "alpha");
  EXPECT_EQ(picture->mTitle, "b");
  EXPECT_EQ(picture->mFileType, "PNGf");
  EXPECT_EQ(Sha256(picture->mStrPic), Sha256(png));
  EXPECT_EQ(text->mCreationDate, picture->mCreationDate);
  EXPECT_EQ(ShellOutput("date +%F | tr -d '\\n'"), text->mCreationDate);
  // "Auto send": both frames reached the peer, the text's first.
  ASSERT_TRUE(WaitFor([&] { return Received().size() >= text->mRaw.size() + picture->mRaw.size(); }, 3000));
  EXPECT_EQ(Received(), text->mRaw.str() + picture->mRaw.str());
}

TEST_F(ClipList, DroppedFilesTextAndPicture) {
  const std::string dir = folder + "/files";
  ShellOutput("mkdir -p " + dir + " && printf 'packed' > " + dir + "/archive.tar.gz && printf 'plain' > '" + dir +
              "/two\nlines.txt' && convert -size 5x4 xc:'#10C040' png24:" + dir + "/pic.png");
  gAutoSend = false;
  SyncWin& w = Open({});
  const std::string items =
      "--file " + dir + "/archive.tar.gz --file '" + dir + "/two\nlines.txt' --text 'dropped text' --png " + dir +
      "/pic.png";
  ASSERT_TRUE(wt::DragFromSource(400, 300, items, w.Left() + 100, w.Top() + w.ListD->Top() + 100));
  ASSERT_TRUE(WaitFor([&] { return gData.size() == 4; }, 5000)) << gData.size();
  // Newest first: the picture, the text, then the files in reverse.
  EXPECT_EQ(gData[3]->mTitle, "archive.tar");
  EXPECT_EQ(std::get<std::string>(gData[3]->mData), "packed");
  EXPECT_EQ(gData[2]->mTitle, "twolines");
  EXPECT_EQ(gData[1]->mTitle, "");
  EXPECT_EQ(std::get<std::string>(gData[1]->mData), "dropped text");
  EXPECT_EQ(gData[0]->mFileType, "PNGf");
  EXPECT_EQ(gData[0]->mTitle, "");
  ASSERT_TRUE(gData[0]->GetPicture());
  EXPECT_EQ(gData[0]->GetPicture()->Width(), 5);
  EXPECT_EQ(w.ListD->ListCount(), 4);
}

// A drop of a folder with hostile and heavy pictures beside a text file, and of a hostile picture
// offered as picture data: a JPEG of too many scans is left out at once (logged), a large legal
// picture is decoded while the event loop goes on, and the next text copied on the desktop lands.
TEST_F(ClipList, DroppedHostileAndHeavyPicturesNeitherFreezeNorStop) {
  const std::string dir = folder + "/hostile";
  ShellOutput("mkdir -p " + dir);
  struct Case {
    const char* file;
    std::string bytes;
    bool added;
    bool asPictureData;  // offered as the drag's picture, not as a file of the folder
  };
  const std::vector<Case> cases = {
      {"a.txt", "beside them", true, false},
      {"b.jpg", testsupport::ManyScanJpeg(8000, 8000, 5000), false, false},
      {"c.jpg", testsupport::ManyScanJpeg(8000, 8000, 2000, true), false, false},
      {"d.png", testsupport::LargeOneColourPng(folder), true, false},
      {"e.jpg", testsupport::ManyScanJpeg(8000, 8000, 5000), false, true},
  };
  std::string pictureData;
  for (const Case& c : cases) {
    const std::string path = (c.asPictureData ? folder : dir) + "/" + c.file;
    std::ofstream(path, std::ios::binary) << c.bytes;
    if (c.asPictureData) pictureData += " --png " + path;
  }
  gAutoSend = false;
  SyncWin& w = Open({});
  testsupport::LoopGapProbe probe;
  ASSERT_TRUE(wt::DragFromSource(400, 300, "--file " + dir + pictureData, w.Left() + 100, w.Top() + w.ListD->Top() + 100));
  const std::string leftOut =
      "ListD_DropObject: a JPEG of more than " + std::to_string(platform::kMaxJpegScans) + " scans, left out";
  ASSERT_TRUE(WaitFor([] { return gData.size() >= 2 && !AddsPending() && platform::RunningThreadCount() == 0; }, 120000))
      << gData.size();
  // The picture data's refusal too.
  WaitFor([&] { return std::count(log.begin(), log.end(), leftOut) >= 3; }, 60000);
  EXPECT_LT(probe.LongestMs(), 250);
  for (const Case& c : cases) {
    if (c.asPictureData) continue;
    SCOPED_TRACE(c.file);
    const std::string title = std::string(c.file).substr(0, 1);
    const bool found = std::any_of(gData.begin(), gData.end(), [&](const auto& clip) { return clip->mTitle == title; });
    EXPECT_EQ(found, c.added);
  }
  EXPECT_EQ(gData.size(), 2u);  // the picture data gave no clip either
  EXPECT_EQ(std::count(log.begin(), log.end(), leftOut), 3);
  EXPECT_TRUE(testsupport::NextTextCopyLands("copied after the drop"));
}

}  // namespace
