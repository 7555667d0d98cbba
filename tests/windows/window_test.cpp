// Windows and their controls on a display with a window manager, driven by real input (xdotool)
// and read back from the X server (xwininfo, ImageMagick).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/log.h"
#include "platform/picture.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using platform::Canvas;
using platform::Window;
using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

using windowtest::Solid;

// "Absolute upper-left X", "Width" and so on, as xwininfo reports the client window.
int XwininfoField(unsigned long id, const std::string& field) {
  std::string out = ShellOutput("xwininfo -id " + std::to_string(id));
  auto at = out.find(field + ":");
  EXPECT_NE(at, std::string::npos) << out;
  return at == std::string::npos ? -99999 : std::atoi(out.c_str() + at + field.size() + 1);
}

TEST(Window, ClientAreaIsReadAndWrittenAlikeWithoutTitleBarDrift) {
  Window w;
  w.SetTitle("Bounds");
  w.SetBounds(150, 130, 230, 320);
  wt::ShowAndWait(w);
  const unsigned long id = wt::WindowId(w);
  EXPECT_EQ(XwininfoField(id, "Absolute upper-left X"), 150);
  EXPECT_EQ(XwininfoField(id, "Absolute upper-left Y"), 130);
  EXPECT_EQ(XwininfoField(id, "Width"), 230);
  EXPECT_EQ(XwininfoField(id, "Height"), 320);
  EXPECT_EQ(w.Left(), 150);
  EXPECT_EQ(w.Top(), 130);

  // Writing back what was read moves nothing, however often.
  for (int i = 0; i < 3; ++i) {
    w.SetTop(w.Top());
    w.SetLeft(w.Left() + 10);
    Settle(200);
  }
  EXPECT_EQ(XwininfoField(id, "Absolute upper-left X"), 180);
  EXPECT_EQ(XwininfoField(id, "Absolute upper-left Y"), 130);
  EXPECT_EQ(w.Top(), 130);
}

TEST(Window, BackdropsNestedControlsAndContainersShowWhereTheirCoordinatesSay) {
  const std::string dir = testsupport::ScratchDir("backdrops");
  Window w;
  w.SetBounds(120, 100, 300, 240);
  w.SetBackdrop(Solid(300, 240, 0xC03020));
  auto& outer = w.Add<Canvas>("Outer", 40, 50, 120, 100);
  outer.SetBackdrop(Solid(120, 100, 0x30A050));
  // Window coordinates for a control nested in another one.
  auto& inner = outer.Add<Canvas>("Inner", 60, 70, 30, 20);
  inner.SetBackdrop(Solid(30, 20, 0xE020E0));
  // Container coordinates inside a container.
  auto& box = w.Add<platform::ContainerControl>("Box", 200, 20, 80, 60);
  auto& boxed = box.Add<Canvas>("Boxed", 10, 10, 20, 20);
  boxed.SetBackdrop(Solid(20, 20, 0x2040C0));
  wt::ShowAndWait(w);

  EXPECT_EQ(inner.Left(), 60);
  EXPECT_EQ(inner.Top(), 70);
  EXPECT_EQ(boxed.Left(), 10);
  const std::string shot = dir + "/shot.png", want = dir + "/want.png";
  ShellOutput("convert -size 300x240 xc:'#C03020' -fill '#30A050' -draw 'rectangle 40,50 159,149' "
              "-fill '#E020E0' -draw 'rectangle 60,70 89,89' -fill '#2040C0' -draw 'rectangle 210,30 229,49' "
              "png24:" + want);
  wt::CaptureWindow(w, 0, 0, 300, 240, shot);
  EXPECT_EQ(wt::DifferingPixels(shot, want), 0);

  // The nested control follows its parent, and hides with it.
  outer.SetLeft(100);
  Settle(200);
  EXPECT_EQ(inner.Left(), 120);
  EXPECT_EQ(wt::WindowPixel(w, 125, 75), "#E020E0");
  EXPECT_EQ(wt::WindowPixel(w, 65, 75), "#C03020");
  outer.SetVisible(false);
  Settle(200);
  EXPECT_TRUE(inner.Visible());
  EXPECT_EQ(wt::WindowPixel(w, 125, 75), "#C03020");
}

TEST(Window, OpenEventsRunInCreationOrderContainersControlsFirstWindowLast) {
  std::vector<std::string> order;
  Window w;
  w.SetBounds(100, 100, 200, 200);
  auto note = [&](platform::Control& c) { c.OnOpen = [&order, &c] { order.push_back(c.Name()); }; };
  note(w.Add<Canvas>("First", 0, 0, 10, 10));
  auto& box = w.Add<platform::ContainerControl>("Box", 20, 20, 100, 100);
  note(box);
  note(box.Add<Canvas>("BoxA", 0, 0, 10, 10));
  note(box.Add<platform::Label>("BoxB", 0, 20, 50, 10));
  note(w.Add<platform::Label>("Last", 0, 150, 50, 10));
  w.OnOpen = [&] { order.push_back("Window"); };
  wt::ShowAndWait(w);
  w.Show();  // once only
  EXPECT_EQ(order, (std::vector<std::string>{"First", "BoxA", "BoxB", "Box", "Last", "Window"}));
}

// A window built control by control from a small layout table, as the program's windows are: canvases
// with backdrop files on the window, nested in a canvas, on the pages of a page panel and in a
// container.
TEST(Window, ALayoutTableShowsEachBackdropWhereItsRowSays) {
  const std::string dir = testsupport::ScratchDir("layout");
  struct Row {
    const char* name;
    const char* parent;  // "" the window, "BackCV" nested, "Panel0"/"Panel1" a page, "Box" the container
    int left, top, width, height;
    const char* picture;  // ImageMagick source of its backdrop file; nullptr: a missing file
    int atX, atY;         // where it shows, in window coordinates
  };
  const Row table[] = {
      {"BackCV", "", 0, 0, 240, 40, "gradient:#E03020-#F0D020", 0, 0},
      {"NestCV", "BackCV", 200, 5, 30, 30, "plasma:fractal", 200, 5},
      {"PageA", "Panel0", 10, 50, 60, 40, "gradient:#20C040-#104020", 10, 50},
      {"PageB", "Panel1", 100, 50, 60, 40, "gradient:#2040C0-#A0A0F0", 100, 50},
      {"Boxed", "Box", 10, 5, 30, 30, "pattern:checkerboard", 10, 155},
      {"Missing", "", 150, 150, 40, 40, nullptr, 150, 150},
  };
  std::vector<std::string> logged;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { logged.push_back(s); });
  Window w;
  w.SetBounds(100, 100, 240, 200);
  std::vector<Canvas*> made;
  platform::PagePanel* panel = nullptr;
  platform::ContainerControl* box = nullptr;
  for (const Row& r : table) {
    Canvas* c = nullptr;
    const std::string parent = r.parent;
    if (parent.empty()) {
      c = &w.Add<Canvas>(r.name, r.left, r.top, r.width, r.height);
    } else if (parent == "BackCV") {
      c = &made[0]->Add<Canvas>(r.name, r.left, r.top, r.width, r.height);
    } else if (parent.rfind("Panel", 0) == 0) {
      if (!panel) panel = &w.Add<platform::PagePanel>("ServicePanel", 0, 40, 240, 100, 2);
      c = &panel->AddToPage<Canvas>(parent == "Panel0" ? 0 : 1, r.name, r.left, r.top, r.width, r.height);
    } else {
      if (!box) box = &w.Add<platform::ContainerControl>("Box", 0, 150, 120, 50);
      c = &box->Add<Canvas>(r.name, r.left, r.top, r.width, r.height);
    }
    const std::string png = dir + "/" + r.name + ".png";
    if (r.picture)
      ShellOutput("convert -size " + std::to_string(r.width) + "x" + std::to_string(r.height) + " " +
                  r.picture + " png24:" + png);
    EXPECT_EQ(c->SetBackdropFile(png), r.picture != nullptr) << r.name;
    made.push_back(c);
  }
  logSink.End();
  wt::ShowAndWait(w);
  const unsigned long id = wt::WindowId(w);
  EXPECT_EQ(XwininfoField(id, "Width"), 240);
  EXPECT_EQ(XwininfoField(id, "Height"), 200);

  // Its part left uncovered (NestCV lies over BackCV's right end) against the same part of its file.
  auto shows = [&](const Row& r) {
    const int seen = std::string(r.name) == "BackCV" ? 200 : r.width;
    const std::string shot = dir + "/shot-" + r.name + ".png", want = dir + "/want-" + r.name + ".png";
    wt::CaptureWindow(w, r.atX, r.atY, seen, r.height, shot);
    ShellOutput("convert " + dir + "/" + r.name + ".png -crop " + std::to_string(seen) + "x" +
                std::to_string(r.height) + "+0+0 +repage png24:" + want);
    return wt::DifferingPixels(shot, want);
  };
  auto blankAt = [&](const Row& r, const std::string& tag) {
    // The same spot with every canvas of the table out of the way.
    const std::string shot = dir + "/" + tag + ".png";
    wt::CaptureWindow(w, r.atX, r.atY, r.width, r.height, shot);
    return shot;
  };
  for (int i : {0, 1, 2, 4}) EXPECT_EQ(shows(table[i]), 0) << table[i].name;
  EXPECT_EQ(made[2]->Left(), 10);
  EXPECT_EQ(made[4]->Left(), 10);
  const std::string hiddenPage = blankAt(table[3], "pageB-hidden");
  const std::string missing = blankAt(table[5], "missing-shown");
  panel->SetValue(1);
  Settle(200);
  EXPECT_EQ(shows(table[3]), 0);
  const std::string hiddenPageA = blankAt(table[2], "pageA-hidden");
  made[5]->SetVisible(false);
  made[2]->SetVisible(false);
  made[3]->SetVisible(false);
  Settle(200);
  // A hidden page leaves no pixel, and a canvas whose file is missing shows nothing of its own.
  EXPECT_EQ(wt::DifferingPixels(hiddenPage, blankAt(table[3], "pageB-none")), 0);
  EXPECT_EQ(wt::DifferingPixels(hiddenPageA, blankAt(table[2], "pageA-none")), 0);
  EXPECT_EQ(wt::DifferingPixels(missing, blankAt(table[5], "missing-none")), 0);
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Missing.Backdrop: cannot read " + dir + "/Missing.png"),
            logged.end());
}

// The press protocol: what a canvas (and the canvas it sits on) hears of one press.
struct PressLog {
  int downs = 0, ups = 0, parentDowns = 0;
  std::vector<double> drags;  // seconds since the press
  std::chrono::steady_clock::time_point pressed;
  double released = -1;
  int lastDragX = 0;
};

TEST(Canvas, PressProtocol) {
  struct Case {
    const char* name;
    bool onChild;     // press the canvas nested in the pad
    bool claim;       // what MouseDown answers
    int holdMs;       // time between press and release
    int moveOutToX;   // 0: the pointer stays still
    int wantDowns, wantMinDrags, wantMaxDrags, wantUps, wantParentDowns;
  };
  const Case cases[] = {
      {"still click, claimed", false, true, 0, 0, 1, 1, 5, 1, 0},
      {"declined", false, false, 300, 0, 1, 0, 0, 0, 0},
      {"held still for a second", false, true, 1000, 0, 1, 12, 40, 1, 0},
      {"dragged out of the control", false, true, 300, 250, 1, 2, 30, 1, 0},
      {"nested declines, the parent hears nothing", true, false, 200, 0, 1, 0, 0, 0, 0},
  };

  Window w;
  w.SetBounds(100, 100, 300, 200);
  auto& pad = w.Add<Canvas>("Pad", 20, 20, 100, 80);
  pad.SetBackdrop(Solid(100, 80, 0x808080));
  auto& child = pad.Add<Canvas>("Child", 90, 60, 20, 20);
  child.SetBackdrop(Solid(20, 20, 0x404040));
  wt::ShowAndWait(w);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PressLog log;
    Canvas& target = c.onChild ? child : pad;
    auto since = [&log] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - log.pressed).count();
    };
    target.OnMouseDown = [&](int, int) {
      ++log.downs;
      log.pressed = std::chrono::steady_clock::now();
      return c.claim;
    };
    target.OnMouseDrag = [&](int x, int) {
      log.drags.push_back(since());
      log.lastDragX = x;
    };
    target.OnMouseUp = [&](int, int) {
      ++log.ups;
      log.released = since();
    };
    if (c.onChild) {
      pad.OnMouseDown = [&](int, int) {
        ++log.parentDowns;
        return true;
      };
    }

    wt::MoveTo(w, target.Left() + 5, target.Top() + 5);
    wt::Press();
    if (c.moveOutToX) {
      Settle(100);
      wt::MoveTo(w, c.moveOutToX, target.Top() + 5);
    }
    Settle(c.holdMs);
    wt::Release();
    Settle(200);

    EXPECT_EQ(log.downs, c.wantDowns);
    EXPECT_GE(static_cast<int>(log.drags.size()), c.wantMinDrags);
    EXPECT_LE(static_cast<int>(log.drags.size()), c.wantMaxDrags);
    EXPECT_EQ(log.ups, c.wantUps);
    EXPECT_EQ(log.parentDowns, c.wantParentDowns);
    if (!log.drags.empty()) {
      // One report right after the press, then throughout the hold.
      EXPECT_LT(log.drags.front(), 0.1);
      for (size_t i = 1; i < log.drags.size(); ++i) EXPECT_LT(log.drags[i] - log.drags[i - 1], 0.2) << i;
      EXPECT_LE(log.drags.back(), log.released);
    }
    if (c.moveOutToX) {
      EXPECT_EQ(log.lastDragX, c.moveOutToX - target.Left());
    }
    target.OnMouseDown = nullptr;
    target.OnMouseDrag = nullptr;
    target.OnMouseUp = nullptr;
    pad.OnMouseDown = nullptr;
  }
}

TEST(Canvas, AFailureInAHandlerIsLoggedWithItsNameAndTheProgramGoesOn) {
  std::vector<std::string> lines;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { lines.push_back(s); });
  Window w;
  w.SetBounds(100, 100, 200, 150);
  auto& pad = w.Add<Canvas>("Pad", 20, 20, 100, 80);
  int downs = 0;
  bool fail = true;
  pad.OnMouseDown = [&](int, int) -> bool {
    ++downs;
    if (fail) throw std::runtime_error("boom");
    return true;
  };
  int ups = 0;
  pad.OnMouseUp = [&](int, int) { ++ups; };
  wt::ShowAndWait(w);
  wt::MoveTo(w, 50, 50);
  wt::Xdo("click 1");
  Settle(200);
  fail = false;
  wt::Xdo("click 1");
  EXPECT_TRUE(WaitFor([&] { return ups == 1; }, 3000));
  logSink.End();
  EXPECT_EQ(downs, 2);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Pad.MouseDown: boom"), lines.end());
}

}  // namespace

namespace {

using platform::Canvas;
using platform::Window;
using testsupport::Settle;
using testsupport::WaitFor;
namespace wt = windowtest;

TEST(Canvas, WheelNotchesArePixelsPositiveRightAndDown) {
  Window w;
  w.SetBounds(100, 100, 200, 150);
  auto& pad = w.Add<Canvas>("Pad", 20, 20, 100, 80);
  int dx = 0, dy = 0, turns = 0, atX = -1;
  pad.OnMouseWheel = [&](int x, int, int deltaX, int deltaY) {
    ++turns;
    atX = x;
    dx += deltaX;
    dy += deltaY;
    return true;
  };
  wt::ShowAndWait(w);
  wt::MoveTo(w, 50, 50);
  // xdotool buttons: 4 up, 5 down, 6 left, 7 right.
  struct Case {
    int button, wantDx, wantDy;
  };
  for (Case c : {Case{5, 0, 40}, Case{4, 0, -40}, Case{7, 40, 0}, Case{6, -40, 0}}) {
    SCOPED_TRACE(c.button);
    dx = dy = turns = 0;
    wt::Xdo("click " + std::to_string(c.button));
    ASSERT_TRUE(WaitFor([&] { return turns > 0; }, 3000));
    Settle(100);
    EXPECT_EQ(dx, c.wantDx);
    EXPECT_EQ(dy, c.wantDy);
    EXPECT_EQ(atX, 30);
  }
}

}  // namespace
