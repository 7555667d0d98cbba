// The desktop clipboard and synthetic key presses against other X clients: xclip sets and reads
// the CLIPBOARD selection, and a second process with a focused text field receives the paste.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "clip/picture_cache.h"
#include "core/clip_paste.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/clipboard.h"
#include "platform/picture.h"
#include "plugins/clipboard_mbs.h"
#include "plugins/keys_mbs.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/desktop_support.h"
#include "tests/support/hostile_pictures.h"
#include "tests/support/test_support.h"

namespace {

using testsupport::WaitFor;
using testsupport::XclipOut;
using testsupport::XclipServer;

// Lets earlier changes (an xclip of another test going away) arrive: until the marker has kept
// still for a second.
void Settle(const plugins::ClipboardMBS& marker) {
  QElapsedTimer t;
  t.start();
  int32_t last = marker.Handle();
  while (t.elapsed() < 1000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (marker.Handle() != last) {
      last = marker.Handle();
      t.restart();
    }
  }
}

}  // namespace

TEST(DesktopClipboard, ReadsWhatAnotherProgramSet) {
  ASSERT_TRUE(testsupport::OnXDisplay());
  plugins::ClipboardMBS marker;
  Settle(marker);
  int32_t before = marker.Handle();
  XclipServer text({}, "from xclip \xe2\x9c\x93");
  ASSERT_TRUE(WaitFor([&] { return marker.Handle() != before; })) << "marker did not move";
  {
    platform::Clipboard c;
    EXPECT_TRUE(c.TextAvailable());
    EXPECT_EQ(c.Text(), "from xclip \xe2\x9c\x93");
    EXPECT_FALSE(c.RawDataAvailable("MyCp"));
  }

  // A PNG made by ImageMagick, offered as image/png only.
  std::string dir = testsupport::ScratchDir("x11-clip");
  std::string png = dir + "/red.png";
  ASSERT_EQ(std::system(("convert -size 13x9 xc:'#c81e1e' '" + png + "'").c_str()), 0);
  QFile f(QString::fromStdString(png));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  int32_t mid = marker.Handle();
  XclipServer picture({"-t", "image/png"}, f.readAll());
  ASSERT_TRUE(WaitFor([&] { return marker.Handle() != mid; })) << "marker did not move";
  platform::Clipboard c;
  EXPECT_FALSE(c.TextAvailable());
  ASSERT_TRUE(c.PictureAvailable());
  auto pic = c.Picture();
  ASSERT_TRUE(pic);
  EXPECT_EQ(pic->Width(), 13);
  EXPECT_EQ(pic->Height(), 9);
}

// A hostile picture another program offers, a JPEG of too many scans: the watcher's pass finds no
// picture at once, and the next text copied lands.
TEST(DesktopClipboard, AHostilePictureOfAnotherProgramIsRefusedAndTheNextCopyLands) {
  ASSERT_TRUE(testsupport::OnXDisplay());
  SnapquilModule::ResetState();
  SnapquilModule::gAutoSend = false;
  plugins::ClipboardMBS marker;
  Settle(marker);
  struct Case {
    const char* name;
    QStringList args;
  };
  const std::vector<Case> cases = {{"as image/jpeg", {"-t", "image/jpeg"}}, {"named image/png", {"-t", "image/png"}}};
  const std::string jpeg = testsupport::ManyScanJpeg(8000, 8000, 5000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t before = marker.Handle();
    XclipServer picture(c.args, QByteArray(jpeg.data(), static_cast<qsizetype>(jpeg.size())));
    ASSERT_TRUE(WaitFor([&] { return marker.Handle() != before; })) << "marker did not move";
    testsupport::LoopGapProbe probe;
    SnapquilModule::ClipboardCheckPass();
    ASSERT_TRUE(WaitFor([] { return !SnapquilModule::AddsPending() && platform::RunningThreadCount() == 0; }, 3000));
    EXPECT_LT(probe.LongestMs(), 250);
    EXPECT_TRUE(SnapquilModule::gData.empty());
    EXPECT_TRUE(testsupport::NextTextCopyLands(std::string("copied after a picture ") + c.name));
    SnapquilModule::gData.clear();
  }
  SnapquilModule::ResetState();
}

// Another program's picture decodes aside while the watcher's pass waits and the event loop
// turns; a text copied meanwhile lands after the picture without another announcement (the
// thread looks once more before it ends).
TEST(DesktopClipboard, ATextCopiedWhileAPictureDecodesLandsAfterIt) {
  ASSERT_TRUE(testsupport::OnXDisplay());
  SnapquilModule::ResetState();
  SnapquilModule::gAutoSend = false;
  SnapquilModule::gActivated = true;
  SnapquilModule::gClipCheck = true;
  plugins::ClipboardMBS marker;
  Settle(marker);
  const std::string dir = testsupport::ScratchDir("x11-clip-decode");
  const std::string png = dir + "/blue.png";
  ASSERT_EQ(std::system(("convert -size 17x11 xc:'#1e3cc8' '" + png + "'").c_str()), 0);
  QFile f(QString::fromStdString(png));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  auto entered = std::make_shared<std::atomic<bool>>(false);
  auto release = std::make_shared<std::atomic<bool>>(false);
  clip_pictures::SetDecodeHookForTests([entered, release] {
    *entered = true;
    while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  int32_t before = marker.Handle();
  XclipServer picture({"-t", "image/png"}, f.readAll());
  ASSERT_TRUE(WaitFor([&] { return marker.Handle() != before; })) << "marker did not move";
  auto pass = std::make_shared<SnapquilModule::ClipboardCheckThread>();
  pass->Start();
  ASSERT_TRUE(WaitFor([&] { return entered->load(); }, 5000)) << "the picture was not decoded aside";
  int beats = 0;
  platform::Timer probe([&] { ++beats; });
  probe.SetPeriod(10);
  probe.SetMode(platform::Timer::ModeMultiple);
  EXPECT_TRUE(WaitFor([&] { return beats >= 5; }, 5000)) << "the event loop stood still";
  before = marker.Handle();
  XclipServer text({}, "copied while it decoded");
  ASSERT_TRUE(WaitFor([&] { return marker.Handle() != before; })) << "marker did not move";
  *release = true;
  ASSERT_TRUE(WaitFor([&] { return pass->State() != 0 && !SnapquilModule::AddsPending(); }, 5000));
  const auto& data = SnapquilModule::gData;
  ASSERT_EQ(data.size(), 2u);
  EXPECT_EQ(std::get<std::string>(data[0]->Value()), "copied while it decoded");
  ASSERT_TRUE(data[1]->GetPicture());
  EXPECT_EQ(data[1]->GetPicture()->Width(), 17);
  clip_pictures::SetDecodeHookForTests({});
  SnapquilModule::ResetState();
}

TEST(DesktopClipboard, OtherProgramsReadWhatWeSet) {
  ASSERT_TRUE(testsupport::OnXDisplay());
  plugins::ClipboardMBS marker;
  Settle(marker);
  int32_t before = marker.Handle();
  {
    platform::Clipboard c;
    c.SetText("line one\nline two \xc3\xa9");
    c.AddRawData("Copy", "MyCp");
  }
  int32_t after = marker.Handle();
  EXPECT_NE(after, before);
  // Our own write counts once: the server's later notice of our ownership is no second change,
  // else a watcher would take our own paste for a new clip.
  Settle(marker);
  EXPECT_EQ(marker.Handle(), after);
  EXPECT_EQ(XclipOut(), QByteArray("line one\nline two \xc3\xa9"));
  EXPECT_EQ(marker.Handle(), after);  // being read is no change either
  EXPECT_EQ(XclipOut({"-t", QString::fromStdString(platform::ClipboardFlavourMime("MyCp"))}), QByteArray("Copy"));
  QByteArray targets = XclipOut({"-t", "TARGETS"});
  EXPECT_TRUE(targets.contains("UTF8_STRING")) << targets.constData();

  // A picture we set reaches other programs as PNG.
  auto pic = platform::Picture::New(21, 11);
  {
    platform::Clipboard c;
    c.SetPicture(pic);
  }
  QByteArray bytes = XclipOut({"-t", "image/png"});
  QImage back;
  ASSERT_TRUE(back.loadFromData(bytes, "PNG"));
  EXPECT_EQ(back.size(), QSize(21, 11));

  // A picture set with its own file bytes (ImageMagick's, with a comment no encoder of ours
  // writes) is served them as they are for their type, and still as PNG.
  const std::string dir = testsupport::ScratchDir("x11-clip-bytes");
  ASSERT_EQ(std::system(("convert -size 9x5 xc:green -set comment 'as written' '" + dir + "/g.jpg'").c_str()), 0);
  QFile f(QString::fromStdString(dir + "/g.jpg"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray jpeg = f.readAll();
  {
    platform::Clipboard c;
    c.SetPicture(platform::Picture::New(9, 5), std::string_view(jpeg.constData(), std::size_t(jpeg.size())));
  }
  EXPECT_EQ(XclipOut({"-t", "image/jpeg"}), jpeg);
  ASSERT_TRUE(back.loadFromData(XclipOut({"-t", "image/png"}), "PNG"));
  EXPECT_EQ(back.size(), QSize(9, 5));
}

// The paste target: a second process with a focused text field that prints what it receives.
TEST(DesktopClipboard, DISABLED_PasteTarget) { testsupport::RunPasteTarget(); }

// Restores the US layout however a test ends.
struct Layout {
  explicit Layout(const QStringList& args) { QProcess::execute("setxkbmap", args); }
  ~Layout() { QProcess::execute("setxkbmap", {"-layout", "us"}); }
};

TEST(DesktopClipboard, CommandVPastesIntoTheFocusedWindowOfAnotherProcess) {
  ASSERT_TRUE(testsupport::OnXDisplay());
  EXPECT_EQ(plugins::KeyCodesMBS::AsciiToKeyCode(0x01), 0);
  int usKey = plugins::KeyCodesMBS::AsciiToKeyCode('v');
  EXPECT_GT(usKey, 7);  // X key codes start at 8

  // In Dvorak "v" sits on another key: the key code must follow the current layout.
  for (const QStringList& layout : {QStringList{"-layout", "us"}, QStringList{"-layout", "us", "-variant", "dvorak"}}) {
    SCOPED_TRACE(layout.join(' ').toStdString());
    Layout current(layout);
    QApplication::processEvents();
    if (layout.contains("dvorak")) {
      ASSERT_TRUE(WaitFor([&] { return plugins::KeyCodesMBS::AsciiToKeyCode('v') != usKey; }, 5000));
    }
    std::string text = "pasted by a key press in " + layout.last().toStdString();
    {
      platform::Clipboard c;
      c.SetText(text);
    }
    testsupport::PasteTarget target("DesktopClipboard.DISABLED_PasteTarget");
    ASSERT_TRUE(target.WaitReady()) << target.Output();

    // The paste queue's own key press: Command with the key that types "v" in the current layout.
    SnapquilModule::ClipPasteThread("").DoPressPasteKey();

    // This process serves the selection while the target asks for it.
    EXPECT_TRUE(target.WaitForText(text)) << target.Output();
  }
}
