// The main window's life on a display with a window manager: sizes, hints, places and states as
// the X server reports them (xwininfo, xprop, wmctrl, xdotool), what Close leaves on disk as
// Python reads it back, and Edit > Copy by its real shortcut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/app.h"
#include "core/clip_catalogue.h"
#include "core/clip_list_rows.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "link/activation.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "platform/message_dialog.h"
#include "platform/thread.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/desktop_support.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "ui/main/sync_win.h"

namespace {

using namespace SnapquilModule;
using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

// A clip holding plain text: the string goes into the clip's data variant and the other five
// constructor arguments stay empty. The copy test reads it back with std::get on std::string.
std::shared_ptr<DataClass> TextClip(const std::string& text) {
  return std::make_shared<DataClass>(DataValue(text), "", "", "", "", "");
}

// The defaulted comparison covers position and size together, so SettledGeometry notices a move as
// well as a resize, and the reopening test can compare two whole places with one check.
struct Geometry {
  int x = -1, y = -1, width = -1, height = -1;
  bool operator==(const Geometry&) const = default;
};

// The client window as the X server has it.
Geometry ClientGeometry(const SyncWin& w) {
  const std::string out = ShellOutput("xwininfo -id " + std::to_string(wt::WindowId(w)));
  // Finds the label with its colon, then lets atoi skip the blanks after it, so "Width: 230" gives
  // 230. The search respects case, so "Border width:" is not taken for "Width:". A missing label
  // gives -99999, a value the tests expect nowhere, so a failed read shows up in the comparison.
  auto field = [&](const std::string& name) {
    auto at = out.find(name + ":");
    return at == std::string::npos ? -99999 : std::atoi(out.c_str() + at + name.size() + 1);
  };
  return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")};
}

// Returns xprop's raw text. A property that is not set gives text without the atoms looked for, so
// a search in it simply fails.
std::string Prop(const SyncWin& w, const std::string& property) {
  return ShellOutput("xprop -id " + std::to_string(wt::WindowId(w)) + " " + property);
}

// The full atom name is searched for because xprop repeats the property's own name, _NET_WM_STATE,
// in front of the values.
bool Hidden(const SyncWin& w) { return Prop(w, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") != std::string::npos; }

// The geometry once it has stopped changing (the window manager may still be placing it).
Geometry SettledGeometry(const SyncWin& w) {
  // Two equal readings 150 ms apart count as settled. After 20 rounds, about three seconds of
  // waiting, the last reading is returned without a failure, so it is the caller's checks that
  // notice a window still moving.
  Geometry last = ClientGeometry(w);
  for (int i = 0; i < 20; ++i) {
    Settle(150);
    Geometry now = ClientGeometry(w);
    if (now == last) return now;
    last = now;
  }
  return last;
}

// The window works on global state, so the fixture resets that state before and after a test,
// collects log lines and sends the settings to a scratch folder. Its members are built before
// SetUp runs, so the environment is already redirected when the first window opens.
class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetState();
    // Set after ResetState, so that the reset cannot undo it.
    gPlaySound = false;
    mLogSink.emplace([this](const std::string& line) { log.push_back(line); });
  }
  void TearDown() override {
    // Whatever the window says on its way out is answered here, never shown.
    platform::MessageDialog::SetTestResponder(
        [](const platform::MessageDialog&) { return platform::MessageDialog::CancelChosen; });
    // Existing is asked instead of Get, because Get would build a window when there is none.
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    Settle(100);
    // Cleared after the window has closed, since closing writes the clip file under this name.
    ClipDataModule::gTargetClipdataFileName.clear();
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
    mLogSink.reset();
    platform::MessageDialog::SetTestResponder({});
    platform::MenuBar::RemoveAll();
    // The override and the picture caches go together: dropping the override alone could leave the
    // next test with what was loaded, or failed to load, from the other folder.
    SetResourcesFolderOverride(nullptr);
    ResetResourceCaches();
    ResetState();
  }

  // Opens the window through its accessor and waits until it is up and placed.
  SyncWin& Open() {
    // The wait below uses EXPECT because gtest's ASSERT macros need a function that returns void.
    // A window that never comes up is therefore recorded as a failure, and the reference is still
    // returned.
    SyncWin& w = SyncWin::Get();
    // Up: shown, or (when it was minimized at its last close) minimized again already.
    EXPECT_TRUE(WaitFor([&] {
      return wt::Viewable(w) ||
             Hidden(w);
    })) << "the window never came up";
    // The link is applied 1500 ms after every opening; these tests leave it alone.
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
    SettledGeometry(w);
    return w;
  }

  // Gives the work that follows a close 200 ms to finish before a test reads the globals or files.
  // The tests fetch the window again through Open afterwards and do not go on using the old
  // reference.
  void Close(SyncWin& w) {
    w.Close();
    Settle(200);
  }

  bool Logged(const std::string& text) const {
    for (const auto& l : log)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  // Must stay above config, whose initialiser uses it: members are built in the order of their
  // declaration.
  std::string folder = testsupport::ScratchDir("syncwin");
  testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder};
  // Nothing here reaches the machine's DNS-SD daemon.
  testsupport::ScopedEnv bus{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus"};
  // Declared before the sink that appends to it, so it is also destroyed after that sink.
  std::vector<std::string> log;
  std::optional<testsupport::ScopedLogSink> mLogSink;
};

// ImageMagick's colour of a pixel of a resource picture stretched to w x h.
std::vector<int> StretchedPixel(const std::string& picture, int w, int h, int x, int y) {
  // The "!" makes convert ignore the picture's proportions and give exactly w by h. The text
  // output starts with a header line that itself begins with '#', so tail keeps just the pixel's
  // line and the search for '#' below finds the colour.
  const std::string out = ShellOutput("convert " + std::string(SNAPQUIL_BINARY_DIR) + "/Resources/" + picture +
                                      ".png -resize " + std::to_string(w) + "x" + std::to_string(h) +
                                      "! -crop 1x1+" + std::to_string(x) + "+" + std::to_string(y) +
                                      " +repage -depth 8 txt:- | tail -1");
  auto hash = out.find('#');
  // An empty result makes Near return false, so a picture that could not be read does not pass as
  // a match.
  if (hash == std::string::npos) return {};
  // Six hex digits are read and further ones, such as alpha, are left out. "1E90FF" becomes 30,
  // 144, 255.
  const int rgb = std::stoi(out.substr(hash + 1, 6), nullptr, 16);
  return {rgb >> 16, (rgb >> 8) & 255, rgb & 255};
}

// Takes "#RRGGBB", seven characters. A text of another length gives an empty vector, which Near
// rejects.
std::vector<int> Rgb(const std::string& hash) {
  if (hash.size() != 7) return {};
  const int rgb = std::stoi(hash.substr(1), nullptr, 16);
  return {rgb >> 16, (rgb >> 8) & 255, rgb & 255};
}

// Compares channel by channel. With a tolerance of 12, {30,144,255} and {40,150,250} are near,
// while a first channel of 43 is one step too far.
bool Near(const std::vector<int>& a, const std::vector<int>& b, int tolerance) {
  if (a.size() != 3 || b.size() != 3) return false;
  for (int i = 0; i < 3; ++i)
    if (std::abs(a[i] - b[i]) > tolerance) return false;
  return true;
}

// The partner that counts depends on the mode: a server in mode 0, a client in mode 1. With one,
// page 1 shows the 60 pixel pairing panel and the window is 376 + 60 = 436 high; a partner of the
// other kind changes nothing.
TEST_F(MainWindow, OpensSizedPagedAndFilledByModeAndPartner) {
  struct Case {
    const char* name;
    int mode;
    bool server, client;
    int page;
    int height;
    const char* partner;     // ServerNameST on page 1
    const char* backdrop;    // the backdrop seen through the shown pairing panel
  };
  const Case cases[] = {
      {"Sync mode, nobody paired", 0, false, false, 0, 376, "", nullptr},
      {"Sync mode, a server", 0, true, false, 1, 436, "Desk", "listBackgroundSync"},
      {"Sync mode, only a client", 0, false, true, 0, 376, "", nullptr},
      {"App mode, a client", 1, false, true, 1, 436, "Phone", "listBackgroundApp"},
      {"App mode, only a server", 1, true, false, 0, 376, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode, the partners and the clips are set before Open, because the checks are about what
    // the window makes of them while it opens.
    gMode = c.mode;
    gServerName = c.server ? "Desk" : "";
    gServerService = c.server ? "desk-id" : "";
    gClientName = c.client ? "Phone" : "";
    gClientService = c.client ? "phone-id" : "";
    gData = {TextClip("newest"), TextClip("middle"), TextClip("oldest")};
    // Starts false so that the check for true further down proves that opening the window set it.
    gShowList = false;

    SyncWin& w = Open();
    const Geometry g = ClientGeometry(w);
    EXPECT_EQ(g.width, 230);
    EXPECT_EQ(g.height, c.height);
    EXPECT_NE(Prop(w, "WM_NORMAL_HINTS").find("program specified maximum size: 230 by"), std::string::npos)
        << Prop(w, "WM_NORMAL_HINTS");
    EXPECT_EQ(w.ServicePanel->Value(), c.page);
    EXPECT_EQ(w.ServicePanel->Visible(), c.page == 1);
    if (c.page == 1) {
      EXPECT_EQ(w.ServerNameST->Text(), c.partner);
    }
    EXPECT_EQ(w.PreviewPanel->Top(), c.page == 1 ? 60 : 0);
    // The list ends at the window's bottom edge.
    EXPECT_EQ(w.ListD->Top() + w.ListD->Height(), c.height);
    ASSERT_EQ(w.ListD->ListCount(), 3);
    for (int row = 0; row < 3; ++row) {
      EXPECT_EQ(w.ListD->Cell(row, 0), "");
      EXPECT_EQ(w.ListD->Cell(row, 1), "0");
    }
    EXPECT_TRUE(gShowList);
    EXPECT_TRUE(gExSyncWin);
    if (c.backdrop) {
      // The picture is stretched to the panel's 230 by 60, so the point 100,45 means the same
      // place in the window and in the picture.
      EXPECT_TRUE(Near(Rgb(wt::WindowPixel(w, 100, 45)), StretchedPixel(c.backdrop, 230, 60, 100, 45), 12))
          << wt::WindowPixel(w, 100, 45);
    }
    Close(w);
    EXPECT_FALSE(gExSyncWin);
  }
}

TEST_F(MainWindow, TheListFollowsTheWindowsHeight) {
  gData = {TextClip("a")};
  SyncWin& w = Open();
  // Computed anew at each call, so it follows the list through the resizes below.
  auto bottom = [&] { return w.ListD->Top() + w.ListD->Height(); };
  // The pairing panel shown and hidden again while open (a pairing, a mode change).
  w.ShowServicePanel(true);
  // The resize goes through the window manager and is not done when the call returns, hence the
  // pause before the X server is asked.
  Settle(200);
  EXPECT_EQ(ClientGeometry(w).height, 436);
  EXPECT_EQ(w.ListD->Top(), 93);
  EXPECT_EQ(bottom(), 436);
  w.ShowServicePanel(false);
  Settle(200);
  EXPECT_EQ(ClientGeometry(w).height, 376);
  EXPECT_EQ(bottom(), 376);

  // The numbers after -e are gravity, x, y, width and height, and -1 leaves a value as it is. Here
  // the place stays and the height becomes 600.
  ShellOutput("wmctrl -i -r " + std::to_string(wt::WindowId(w)) + " -e 0,-1,-1,230,600");
  ASSERT_TRUE(WaitFor([&] { return ClientGeometry(w).height == 600; }, 5000)) << ClientGeometry(w).height;
  Settle(200);
  EXPECT_EQ(bottom(), 600);
  // Never wider than the pairing panel.
  ShellOutput("wmctrl -i -r " + std::to_string(wt::WindowId(w)) + " -e 0,-1,-1,400,600");
  // A width that must stay at 230 gives nothing to wait for, so the test pauses for a fixed time
  // and then looks.
  Settle(500);
  EXPECT_EQ(ClientGeometry(w).width, 230);
}

TEST_F(MainWindow, AFailingOpenStepIsLoggedAndTheRowsAndTheFlagStillFollow) {
  // Without its pictures the backdrop step fails.
  const std::string empty = folder + "/no-resources";
  ASSERT_EQ(std::system(("mkdir -p " + empty).c_str()), 0);
  SetResourcesFolderOverride(platform::FolderItem::FromPath(empty));
  // Without this, pictures loaded earlier could still be served from the cache and the backdrop
  // step would not fail.
  ResetResourceCaches();
  gData = {TextClip("one"), TextClip("two")};
  SyncWin& w = Open();
  EXPECT_TRUE(Logged("Window Open")) << ::testing::PrintToString(log);
  EXPECT_TRUE(gExSyncWin);
  EXPECT_EQ(w.ListD->ListCount(), 2);
  EXPECT_EQ(ClientGeometry(w).height, 376);
  // The store's adds reach the open window's rows.
  ASSERT_NE(OpenClipList(), nullptr);
  EXPECT_EQ(OpenClipList()->RowCount(), 2);
}

TEST_F(MainWindow, CloseWritesTheClipFileThenTheSettingsEvenWhenTheClipFileFails) {
  struct Case {
    const char* name;
    const char* clipFile;  // the current list's file
    bool clipsWritten;
  };
  const Case cases[] = {
      {"clip file written", "clipdata001", true},
      {"clip file refused", "../clipdata001", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case wrote. A clipdata001 left from the first case would make the
    // refused one look as if it had been written. The quotes are needed for the space in the
    // folder's name.
    ASSERT_EQ(std::system(("rm -rf '" + folder + "/Ravelo Utilities'").c_str()), 0);
    ClipDataModule::gTargetClipdataFileName = c.clipFile;
    gData = {TextClip("second"), TextClip("first")};
    std::vector<std::string> notices;
    platform::MessageDialog::SetTestResponder([&](const platform::MessageDialog& d) {
      notices.push_back(d.Message);
      return platform::MessageDialog::ActionChosen;
    });
    SyncWin& w = Open();
    // Read while the window is still open, for comparison with the two position lines of the
    // settings file.
    const int left = w.Left(), top = w.Top();
    Close(w);
    EXPECT_FALSE(gExSyncWin);

    const std::string data = folder + "/Ravelo Utilities/Snapquil/";
    // Read back with Python alone: the clips newest first, then the settings' window lines.
    const std::string out = ShellOutput(
        "/usr/bin/python3 - '" + data + "' '" + testsupport::SourcePath("tests/support") + "' <<'PY'\n"
        "import os, sys\n"
        "sys.path.insert(0, sys.argv[2])\n"
        "import clip_file\n"
        "d = sys.argv[1]\n"
        "info = d + 'info.txt'\n"
        "lines = open(info).read().split('\\n')\n"
        "v = 6 + 2 * (int(lines[5]) + 1)\n"
        "print('version', lines[v], 'list', lines[v + 2], 'minimized', lines[v + 5], 'at', lines[v + 6], lines[v + 7])\n"
        "clips = d + 'clipdata001'\n"
        "if os.path.exists(clips):\n"
        "    print('clips', ' '.join(c['text'] for c in clip_file.read(clips)[1]))\n"
        "    print('order', os.stat(clips).st_mtime_ns <= os.stat(info).st_mtime_ns)\n"
        "PY\n");
    EXPECT_NE(out.find("version 6 list true minimized false at " + std::to_string(left) + " " + std::to_string(top)),
              std::string::npos)
        << out;
    if (c.clipsWritten) {
      // "order True" means that the clip file was modified no later than info.txt. Equal times
      // pass too, as the two writes may fall into one clock step.
      EXPECT_NE(out.find("clips second first\norder True"), std::string::npos) << out;
      EXPECT_TRUE(notices.empty());
    } else {
      EXPECT_EQ(out.find("clips"), std::string::npos) << out;
      EXPECT_TRUE(Logged("Window Close: the clip file was not written"));
      // The notice may come after Close has returned, so it is waited for, and the ASSERT keeps
      // notices[0] from being read on an empty vector.
      ASSERT_TRUE(WaitFor([&] { return !notices.empty(); }, 3000));
      EXPECT_EQ(notices[0], "The clips could not be saved.");
    }
  }
}

TEST_F(MainWindow, EditCopyTakesOnlyARowThatHoldsAClip) {
  // The application's own menu bar, whose Copy is not enabled automatically: the window's binding
  // enables it.
  InstallMenu();
  int passedOn = 0;
  // Receives the commands that the window does not take. The count shows whether Ctrl+C was
  // declined and passed on.
  platform::MenuBar::SetFallback([&](const std::string&) {
    ++passedOn;
    return true;
  });
  gData = {TextClip("newest"), TextClip("oldest")};
  SyncWin& w = Open();
  // The key press goes to whichever window has the focus, so the test cannot start before this one
  // is active.
  ASSERT_TRUE(WaitFor([&] { return platform::Window::Active() == &w; }));
  struct Case {
    const char* name;
    int clips;
    int pressedRow;
    bool taken;
  };
  const Case cases[] = {
      {"before any press: row 0", 2, 0, true},
      {"the last row", 2, 1, true},
      {"a row past the clips", 2, 2, false},
      {"a press on no row", 2, -1, false},
      {"an empty list", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.clips == 0) {
      // The cases share one window, and this step empties it for good, so the empty list has to
      // remain the last case. The clips and their rows are cleared together.
      gData.clear();
      DeleteAllClipRows(*OpenClipList());
    }
    // Stands in for a mouse press on that row. The clip kept by the previous case is dropped next,
    // so a non-null one afterwards comes from this key press.
    w.mSelListIndex = c.pressedRow;
    w.mClipMyData = nullptr;
    log.clear();
    passedOn = 0;
    // Another program owns the clipboard with a known text. If the window declines the shortcut,
    // that text must still be there afterwards.
    testsupport::XclipServer before({"-selection", "clipboard"}, "before");
    Settle(200);
    wt::Xdo("key ctrl+c");
    Settle(300);
    // A copy taken keeps the row's clip for Paste and puts its text on the clipboard.
    ASSERT_EQ(w.mClipMyData != nullptr, c.taken);
    const std::string text = c.taken ? (c.pressedRow == 0 ? "newest" : "oldest") : "before";
    if (c.taken) {
      EXPECT_EQ(std::get<std::string>(w.mClipMyData->mData), text);
    }
    EXPECT_EQ(testsupport::XclipOut().toStdString(), text);
    EXPECT_EQ(passedOn, c.taken ? 0 : 1);
  }
}

TEST_F(MainWindow, ClosedMinimizedItOpensAndIsMinimizedShortlyAfter) {
  SyncWin& w = Open();
  const std::string id = std::to_string(wt::WindowId(w));
  wt::Xdo("windowminimize " + id);
  // Waits for the program's own flag as well as the X server's state, since the two change at
  // different moments and Close is to see both.
  ASSERT_TRUE(WaitFor([&] { return gSyncMinimize && Hidden(w); }, 5000));
  // A move while minimized records nothing.
  const int x = gSyncWinPosX;
  Close(w);
  EXPECT_TRUE(gSyncMinimize);
  EXPECT_EQ(gSyncWinPosX, x);

  SyncWin& again = Open();
  ASSERT_TRUE(WaitFor([&] { return Hidden(again); }, 3000)) << Prop(again, "_NET_WM_STATE");
  EXPECT_TRUE(gSyncMinimize);
  // The timer that minimized the window again is off afterwards, so it cannot minimize the window
  // once the user brings it back.
  EXPECT_EQ(again.MinimizeTimer->Mode(), platform::Timer::ModeOff);
  // Brought back, it is no longer minimized and stays so.
  wt::Xdo("windowactivate " + std::to_string(wt::WindowId(again)));
  ASSERT_TRUE(WaitFor([&] { return !gSyncMinimize && !Hidden(again); }, 5000));
  Settle(300);
  EXPECT_FALSE(Hidden(again));
}

TEST_F(MainWindow, ItReopensWhereItWasMovedAndAtTheDefaultPlaceForAPointOnNoScreen) {
  SyncWin& first = Open();
  const Geometry defaultPlace = SettledGeometry(first);
  ShellOutput("wmctrl -i -r " + std::to_string(wt::WindowId(first)) + " -e 0,300,200,-1,-1");
  ASSERT_TRUE(WaitFor([&] { return ClientGeometry(first).x != defaultPlace.x; }, 5000));
  // The place is read back instead of being assumed to be 300,200, because the window manager's
  // frame can shift the client window.
  const Geometry moved = SettledGeometry(first);
  ASSERT_TRUE(WaitFor([&] { return gSyncWinPosX == moved.x && gSyncWinPosY == moved.y; }, 3000))
      << gSyncWinPosX << "," << gSyncWinPosY << " for " << moved.x << "," << moved.y;
  Close(first);

  SyncWin& second = Open();
  EXPECT_EQ(SettledGeometry(second), moved);
  Close(second);

  // Set after the second window has closed, so that its closing cannot overwrite the point with
  // its real place.
  gSyncWinPosX = 5000;
  gSyncWinPosY = 5000;
  SyncWin& third = Open();
  EXPECT_EQ(SettledGeometry(third), defaultPlace);
}

TEST_F(MainWindow, TheAccessorGivesOneWindowAndFromAThreadBuildsItOnTheMainContext) {
  SyncWin* fromThread = nullptr;
  bool wasFiber = false;
  auto t = std::make_shared<platform::FunctionThread>([&] {
    // Written before fromThread, the value the test waits for, so it is valid once the wait ends.
    wasFiber = platform::CurrentThreadIsFiber();
    fromThread = &SyncWin::Get();
  });
  t->Start();
  ASSERT_TRUE(WaitFor([&] { return fromThread != nullptr; }));
  EXPECT_TRUE(wasFiber);
  EXPECT_TRUE(gExSyncWin);
  EXPECT_EQ(&SyncWin::Get(), fromThread);
  EXPECT_EQ(SyncWin::Existing(), fromThread);
  Close(*fromThread);
  EXPECT_EQ(SyncWin::Existing(), nullptr);
}

}  // namespace
