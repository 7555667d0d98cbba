// The picture button and the text-link button under real input (xdotool) on a display with a
// window manager; their looks are read back from the X server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "ui/main/picture_button.h"
#include "ui/main/text_link_button.h"

namespace {

using testsupport::Settle;
namespace wt = windowtest;

using windowtest::Solid;

// One press on a button: where it starts, where the pointer goes while held, and what follows.
struct Gesture {
  const char* name;
  bool enabled;           // the button's state before the press
  std::vector<int> path;  // x positions (button coordinates) visited after the press, y = 8
  int y = 8;              // y of the last position of the path
  bool disableWhileHeld = false;
  int wantActions;
  bool wantHeldLook;      // the held look (second picture, 777777 text) just before the release
};

const Gesture kGestures[] = {
    {"still click", true, {}, 8, false, 1, true},
    {"drag out", true, {-4}, 8, false, 0, false},
    {"drag out and back", true, {-4, 10}, 8, false, 1, true},
    {"to x = Width, one pixel outside", true, {-2}, 8, false, 1, true},
    {"to x = Width + 1", true, {-1}, 8, false, 0, false},
    {"to x = -1", true, {-3}, 8, false, 0, false},
    {"to y = Height", true, {5}, -2, false, 1, true},
    {"to y = Height + 1", true, {5}, -1, false, 0, false},
    {"disabled declines", false, {}, 8, false, 0, false},
    {"disabled while held", true, {}, 8, true, 0, false},
};

// -1 and -2 in a path stand for Width + 1 and Width (and for y, Height + 1 and Height); -3 for -1;
// -4 for well outside, Width + 20.
int Resolve(int v, int size) {
  return v == -1 ? size + 1 : v == -2 ? size : v == -3 ? -1 : v == -4 ? size + 20 : v;
}

// Runs one gesture on a control of the window; `heldLook` is asked just before the release.
template <class Control, class Look>
int RunGesture(platform::Window& w, Control& c, const Gesture& g, int& actions, Look heldLook, bool& sawHeld) {
  actions = 0;
  wt::MoveTo(w, 5, 5);  // outside every control
  wt::MoveTo(w, c.Left() + 8, c.Top() + 8);
  wt::Press();
  Settle(150);
  for (size_t i = 0; i < g.path.size(); ++i) {
    const bool last = i + 1 == g.path.size();
    wt::MoveTo(w, c.Left() + Resolve(g.path[i], c.Width()), c.Top() + (last ? Resolve(g.y, c.Height()) : 8));
    Settle(150);
  }
  if (g.disableWhileHeld) {
    c.SetEnabled(false);
    Settle(150);
  }
  sawHeld = heldLook();
  wt::Release();
  Settle(150);
  return actions;
}

class ButtonWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    w.SetBounds(200, 150, 160, 120);
    w.SetBackdrop(Solid(160, 120, 0xF0F0F0));
  }
  platform::Window w;
};

TEST_F(ButtonWindow, PictureButtonGestures) {
  auto normal = Solid(24, 22, 0x20A0E0), second = Solid(24, 22, 0x103050);
  auto& b = w.Add<RavBtnCV>("ZoomBtn", 40, 40, 24, 22);
  b.OnOpen = [&] { b.SetButton(normal, second, true); };
  int actions = 0;
  b.OnAction = [&] { ++actions; };
  wt::ShowAndWait(w);
  const std::string kNormal = "#20A0E0", kSecond = "#103050";
  EXPECT_EQ(wt::WindowPixel(w, 41, 41), kNormal);

  for (const Gesture& g : kGestures) {
    SCOPED_TRACE(g.name);
    b.SetButton(normal, second, g.enabled);
    Settle(100);
    bool held = false;
    RunGesture(w, b, g, actions, [&] { return wt::WindowPixel(w, 41, 41) == kSecond; }, held);
    EXPECT_EQ(actions, g.wantActions);
    if (g.enabled && !g.disableWhileHeld) {
      EXPECT_EQ(held, g.wantHeldLook);
    }
    EXPECT_FALSE(b.mMd);
    // Afterwards: the normal picture, or the disabled look for a disabled button.
    EXPECT_EQ(wt::WindowPixel(w, 41, 41), b.Enabled() ? kNormal : kSecond);
    EXPECT_EQ(b.Enabled(), g.enabled && !g.disableWhileHeld);
  }
  b.SetButton(normal, second, true);
  wt::MoveTo(w, 50, 50);
  Settle(100);
  EXPECT_EQ(b.GetMouseCursor(), platform::MouseCursor::FingerPointer);
}

TEST_F(ButtonWindow, AFailingActionIsLoggedAndTheButtonRecovers) {
  std::vector<std::string> lines;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { lines.push_back(s); });
  auto normal = Solid(24, 22, 0x20A0E0), second = Solid(24, 22, 0x103050);
  auto& b = w.Add<RavBtnCV>("SendBtn", 40, 40, 24, 22);
  b.OnOpen = [&] { b.SetButton(normal, second, true); };
  int actions = 0;
  b.OnAction = [&] {
    ++actions;
    throw platform::NilObjectException();
  };
  wt::ShowAndWait(w);
  wt::MoveTo(w, 50, 50);
  wt::Xdo("click 1");
  Settle(200);
  wt::Xdo("click 1");
  Settle(200);
  logSink.End();
  EXPECT_EQ(actions, 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "SendBtn.Action: NilObjectException"), 2);
  EXPECT_EQ(wt::WindowPixel(w, 41, 41), "#20A0E0");
}

// Pixels of exactly this colour in the label's area.
long CountColour(platform::Window& w, platform::Control& c, const std::string& hex) {
  const std::string png = testsupport::ScratchDir("link") + "/label.png";
  wt::CaptureWindow(w, c.Left(), c.Top(), c.Width(), c.Height(), png);
  std::string out = testsupport::ShellOutput("convert " + png + " -depth 8 txt:- | grep -ci '" + hex + "'");
  return std::atol(out.c_str());
}

TEST_F(ButtonWindow, TextLinkGestures) {
  auto& link = w.Add<RavBtnST>("PreviewST", 30, 40, 60, 16);
  link.SetText("Back");
  link.SetBold(true);
  link.SetTextSize(10);
  link.SetTextAlign(platform::Label::AlignCenter);
  // The colour is kept when the label opens: a change in the owner's Open is undone by a press.
  link.OnOpen = [&] { link.SetTextColor(0xC00000); };
  int actions = 0;
  link.OnAction = [&] { ++actions; };
  wt::ShowAndWait(w);
  EXPECT_EQ(link.mOrgColor, 0x000000u);
  EXPECT_GT(CountColour(w, link, "#C00000"), 0);

  for (const Gesture& g : kGestures) {
    SCOPED_TRACE(g.name);
    link.SetEnabled(g.enabled);
    Settle(100);
    bool held = false;
    RunGesture(w, link, g, actions, [&] { return CountColour(w, link, "#777777") > 0; }, held);
    EXPECT_EQ(actions, g.wantActions);
    EXPECT_EQ(held, g.wantHeldLook && g.enabled && !g.disableWhileHeld);
    EXPECT_FALSE(link.mMd);
    EXPECT_EQ(CountColour(w, link, "#777777"), 0);
    // Back in its own colour (only an untouched label still shows the owner's red).
    if (link.Enabled()) {
      EXPECT_GT(CountColour(w, link, "#000000"), 0);
    }
  }
}

}  // namespace
