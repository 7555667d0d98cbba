// Controls locked to the window's edges, text areas, rectangles, arrows, the progress wheel and
// the live modifier keys, under real input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/keyboard.h"
#include "platform/listbox.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

TEST(Locks, ControlsLockedToTheEdgesFollowAResize) {
  platform::Window w;
  w.SetBounds(100, 100, 230, 200);
  auto& list = w.Add<platform::Listbox>("ListD", 0, 40, 230, 160);
  // The left and top locks are left as they were, so the list stretches instead of moving: the
  // window grows by 70 x 60, the list from 230 x 160 to 300 x 220, and its top stays at 40.
  list.LockRight = list.LockBottom = true;
  auto& corner = w.Add<platform::Rectangle>("Corner", 200, 5, 24, 22);
  // With the left lock off and the right one on, the control keeps its width and moves with the
  // right edge: 200 + 70 = 270.
  corner.LockLeft = false;
  corner.LockRight = true;
  corner.SetFillColor(0x2080F0);
  corner.SetBorderWidth(0);
  auto& still = w.Add<platform::Rectangle>("Still", 5, 5, 20, 20);
  int resizes = 0;
  w.OnResized = [&] { ++resizes; };
  wt::ShowAndWait(w);
  // As the user's drag of the frame: the window manager resizes the client window.
  ShellOutput("xdotool windowsize " + std::to_string(wt::WindowId(w)) + " 300 260");
  ASSERT_TRUE(WaitFor([&] { return w.Width() == 300 && w.Height() == 260; }, 5000));
  Settle(200);
  // How many resize events one change of size brings is not fixed, so only the first is required.
  EXPECT_GE(resizes, 1);
  EXPECT_EQ(list.Width(), 300);
  EXPECT_EQ(list.Height(), 220);
  EXPECT_EQ(list.Top(), 40);
  EXPECT_EQ(corner.Left(), 270);
  EXPECT_EQ(corner.Width(), 24);
  EXPECT_EQ(still.Left(), 5);
  // The point lies in the corner's new place (270 to 293 across, 5 to 26 down) and outside its old
  // one, so it shows that the control was also redrawn there.
  EXPECT_EQ(wt::WindowPixel(w, 280, 10), "#2080F0");
}

TEST(MoreControls, TextAreaArrowsAndRectangle) {
  platform::Window w;
  w.SetBounds(100, 100, 300, 200);
  auto& area = w.Add<platform::TextArea>("PreviewEF", 10, 10, 200, 100);
  // The control spans 10 to 32 down, so the click at y 14 falls in its upper half and the ones at
  // y 29 in its lower half.
  auto& arrows = w.Add<platform::UpDownArrows>("ListDAD", 220, 10, 13, 23);
  auto& rect = w.Add<platform::Rectangle>("Frame", 220, 120, 40, 30);
  rect.SetFillColor(0xF0E000);
  rect.SetBorderColor(0x102030);
  rect.SetBorderWidth(2);
  int changes = 0, ups = 0, downs = 0;
  area.OnTextChange = [&] { ++changes; };
  arrows.OnUp = [&] { ++ups; };
  arrows.OnDown = [&] { ++downs; };
  wt::ShowAndWait(w);

  wt::MoveTo(w, 50, 50);
  wt::Xdo("click 1");
  wt::Xdo("type --delay 30 ab");
  // The arrows take no focus: typing goes on in the text area.
  wt::MoveTo(w, 226, 14);
  wt::Xdo("click 1");
  wt::MoveTo(w, 226, 29);
  wt::Xdo("click --repeat 2 --delay 300 1");
  wt::Xdo("key Return");
  wt::Xdo("type c");
  Settle(200);
  EXPECT_EQ(area.Text(), "ab\nc");
  // One change for each key typed: a, b, Return and c. The clicks on the arrows add none.
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(downs, 2);
  // Sets the text the area already holds, which must not count as a change.
  area.SetText("ab\nc");
  EXPECT_EQ(changes, 4);

  // The rectangle starts at 220, 120: this point is well inside it, while x 221 is the second
  // column of the border, which is 2 wide.
  EXPECT_EQ(wt::WindowPixel(w, 240, 135), "#F0E000");
  EXPECT_EQ(wt::WindowPixel(w, 221, 135), "#102030");
}

TEST(MoreControls, TheProgressWheelTurnsWhileShownAndStopsWhenHidden) {
  const std::string dir = testsupport::ScratchDir("wheel");
  platform::Window w;
  w.SetBounds(100, 100, 100, 100);
  auto& wheel = w.Add<platform::ProgressWheel>("WaitPW", 30, 30, 32, 32);
  wt::ShowAndWait(w);
  // Takes two shots of the wheel's square 250 ms apart and returns how many pixels changed: above
  // zero while it turns, zero when nothing moves there.
  auto differs = [&] {
    wt::CaptureWindow(w, 30, 30, 32, 32, dir + "/a.png");
    Settle(250);
    wt::CaptureWindow(w, 30, 30, 32, 32, dir + "/b.png");
    return wt::DifferingPixels(dir + "/a.png", dir + "/b.png");
  };
  EXPECT_GT(differs(), 0);
  wheel.SetVisible(false);
  // The hiding has to be drawn before the first shot, or the wheel's disappearance would itself
  // count as a difference.
  Settle(100);
  EXPECT_EQ(differs(), 0);
}

// A divider between a list-like pane and a container-like pane, dragged with the mouse.
TEST(Splitter, ADragMovesTheDividerAndBothPanesWithinTheirMinimumSizes) {
  platform::Window w;
  w.SetBounds(100, 100, 300, 200);
  auto& before = w.Add<platform::Rectangle>("dlb", 10, 10, 120, 180);
  auto& split = w.Add<platform::WindowSplitter>("wsp", 130, 10, 10, 180);
  auto& after = w.Add<platform::Rectangle>("sscc", 140, 10, 150, 180);
  before.SetFillColor(0xE02020);
  after.SetFillColor(0x2020E0);
  before.SetBorderWidth(0);
  after.SetBorderWidth(0);
  split.MinBeforeArea = split.MinAfterArea = 35;
  // The panes are handed over when the splitter opens; the flag is true for the pane before the
  // divider and false for the one after it.
  split.OnOpen = [&] {
    split.AddControl(before, true);
    split.AddControl(after, false);
  };
  // No case ends at -1, and each ends somewhere different, so a callback that is missing or left
  // over from the previous case fails the check.
  int lastMoved = -1;
  split.OnSplitterMoved = [&](int position) { lastMoved = position; };
  wt::ShowAndWait(w);

  struct Case {
    int toX;           // where the pointer goes, grabbed at the divider's x + 5
    int dividerLeft;   // where the divider ends
  };
  // Free, then against the left pane's minimum (10 + 35), then against the right one's (290 - 35 - 10).
  for (Case c : {Case{185, 180}, Case{5, 45}, Case{299, 245}}) {
    SCOPED_TRACE(c.toX);
    // Grabbed 5 pixels into the divider, which therefore aims for toX - 5: 185 gives 180, while 5
    // would give 0 and is held at 45, and 299 would give 294 and is held at 245.
    wt::MoveTo(w, split.Left() + 5, 100);
    wt::Press();
    // Left() is read again at each step because the divider may have moved meanwhile. At i = 4 the
    // sum comes to toX whatever Left() is, so the drag ends at the right place either way.
    for (int i = 1; i <= 4; ++i) wt::MoveTo(w, split.Left() + 5 + (c.toX - split.Left() - 5) * i / 4, 100);
    wt::MoveTo(w, c.toX, 100);
    Settle(120);
    wt::Release();
    Settle(150);
    EXPECT_EQ(split.Left(), c.dividerLeft);
    EXPECT_EQ(lastMoved, c.dividerLeft);
    EXPECT_EQ(before.Left(), 10);
    EXPECT_EQ(before.Width(), c.dividerLeft - 10);
    EXPECT_EQ(after.Left(), c.dividerLeft + 10);
    // The outer edge stays at 140 + 150 = 290: the right pane gives or takes width as the divider
    // moves and is not pushed along.
    EXPECT_EQ(after.Left() + after.Width(), 290);
    EXPECT_EQ(wt::WindowPixel(w, c.dividerLeft - 2, 100), "#E02020");
    EXPECT_EQ(wt::WindowPixel(w, c.dividerLeft + 12, 100), "#2020E0");
    EXPECT_NE(wt::WindowPixel(w, c.dividerLeft + 5, 150), "#E02020");
    EXPECT_NE(wt::WindowPixel(w, c.dividerLeft + 5, 150), "#2020E0");
  }
}

TEST(Arrow, PointsWhereItFacesAndLeavesItsPressToTheOwner) {
  platform::Window w;
  w.SetBounds(100, 100, 200, 100);
  struct Case {
    int facing;
    int tipX, tipY;   // inside the triangle, near its base
    int awayX, awayY; // a corner the triangle leaves free
  };
  // A triangle facing down has its base at the top, so 10, 3 is inside it and the lower left
  // corner 3, 17 is free; the other rows turn this round.
  const Case cases[] = {{platform::PopupArrow::FacingDown, 10, 3, 3, 17},
                        {platform::PopupArrow::FacingUp, 10, 17, 3, 3},
                        {platform::PopupArrow::FacingRight, 3, 10, 17, 3},
                        {platform::PopupArrow::FacingLeft, 17, 10, 3, 3}};
  std::vector<platform::PopupArrow*> arrows;
  std::vector<int> presses(4, 0);
  for (int i = 0; i < 4; ++i) {
    auto& a = w.Add<platform::PopupArrow>("ListPAx", 10 + 40 * i, 40, 20, 20);
    a.SetIndex(i);
    a.SetFacing(cases[i].facing);
    // The index is captured by value, so each arrow counts in its own slot; presses is captured by
    // reference and outlives the clicks. Returning false leaves the press unclaimed.
    a.OnMouseDown = [&presses, i](int, int) {
      ++presses[i];
      return false;
    };
    arrows.push_back(&a);
  }
  wt::ShowAndWait(w);
  // The background colour is taken where no arrow lies, as the first one starts at 10, 40.
  const std::string back = wt::WindowPixel(w, 5, 5);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const int x = arrows[i]->Left(), y = arrows[i]->Top();
    EXPECT_EQ(wt::WindowPixel(w, x + cases[i].tipX, y + cases[i].tipY), "#404040");
    EXPECT_EQ(wt::WindowPixel(w, x + cases[i].awayX, y + cases[i].awayY), back);
  }
  wt::MoveTo(w, arrows[2]->Left() + 10, arrows[2]->Top() + 10);
  wt::Xdo("click 1");
  Settle(150);
  EXPECT_EQ(presses, (std::vector<int>{0, 0, 1, 0}));
}

TEST(ControlArray, MembersAreFoundByIndexAndOneHandlerGetsTheMember) {
  platform::Window w;
  w.SetBounds(100, 100, 200, 120);
  auto& panel = w.Add<platform::PagePanel>("ServicePanel", 0, 0, 200, 120, 2);
  // Brings up page 1, which holds the nested member, so that the click on it can land.
  panel.SetValue(1);
  // Created out of index order, one of them nested on a page.
  const int order[] = {2, 0, 1};
  for (int k = 0; k < 3; ++k) {
    // The third canvas goes on the panel's page with index 1. The panel sits at 0, 0, so the same
    // coordinates put it in line with the other two.
    auto& c = k == 2 ? panel.AddToPage<platform::Canvas>(1, "OptionCVB", 10 + 60 * k, 30, 40, 40)
                     : w.Add<platform::Canvas>("OptionCVB", 10 + 60 * k, 30, 40, 40);
    c.SetIndex(order[k]);
  }
  w.Add<platform::Canvas>("Other", 0, 100, 10, 10);
  std::vector<int> pressed;
  auto handler = [&](platform::Control& member, int, int) {
    pressed.push_back(member.Index());
    return false;
  };
  const auto members = w.Members("OptionCVB");
  ASSERT_EQ(members.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(members[i]->Index(), i);
    EXPECT_EQ(w.Find("OptionCVB", i), members[i]);
    platform::Control* m = members[i];
    // The copy captures m, a new pointer in each round, and the handler, which still refers to the
    // one pressed list. That is how a single handler learns which member was hit.
    m->OnMouseDown = [=](int x, int y) { return handler(*m, x, y); };
  }
  EXPECT_EQ(w.Find("OptionCVB", 3), nullptr);
  // Other was never given an index, so asking for index 0 must not find it.
  EXPECT_EQ(w.Find("Other", 0), nullptr);
  // Index 1 belongs to the canvas created last, at 10 + 60 x 2 = 130, so the search reaches
  // controls on a page too.
  EXPECT_EQ(w.Find("OptionCVB", 1)->Left(), 130);
  wt::ShowAndWait(w);
  for (int k = 0; k < 3; ++k) {
    wt::MoveTo(w, 30 + 60 * k, 50);
    wt::Xdo("click 1");
  }
  Settle(150);
  // The clicks go from left to right, which is the order of creation, so the indexes come back as
  // they were given out.
  EXPECT_EQ(pressed, (std::vector<int>{2, 0, 1}));
}

TEST(Mouse, APressIsContextualWithTheRightButtonOrControlAndLeft) {
  platform::Window w;
  w.SetBounds(100, 100, 200, 120);
  auto& cv = w.Add<platform::Canvas>("PreviewCV", 10, 10, 100, 100);
  std::vector<bool> downs, ups;
  cv.OnMouseDown = [&](int, int) {
    // Asked inside the handler, so the answer belongs to the press being handled.
    downs.push_back(platform::IsContextualClick());
    return true;
  };
  cv.OnMouseUp = [&](int, int) { ups.push_back(platform::IsContextualClick()); };
  wt::ShowAndWait(w);
  wt::MoveTo(w, 50, 50);
  wt::Xdo("click 1");
  wt::Xdo("click 3");
  // Control is held across both press and release, so the two must agree. The plain click that
  // follows shows that the state does not stick.
  wt::Xdo("keydown ctrl click 1 keyup ctrl");
  wt::Xdo("click 1");
  Settle(150);
  EXPECT_EQ(downs, (std::vector<bool>{false, true, true, false}));
  EXPECT_EQ(ups, downs);
}

TEST(Mouse, AHelpTagShowsNearThePointerAfterAPauseAndCursorsFollowTheControl) {
  const std::string dir = testsupport::ScratchDir("helptag");
  platform::Window w;
  w.SetBounds(100, 100, 200, 200);
  auto& button = w.Add<platform::Canvas>("ClipAddBtn", 10, 10, 30, 30);
  button.SetHelpTag("Add <b>&</b>");
  auto& divider = w.Add<platform::WindowSplitter>("wsp", 100, 10, 10, 180);
  divider.OnMouseEnter = [&] { divider.SetMouseCursor(platform::MouseCursor::SplitterEastWest); };
  wt::ShowAndWait(w);
  // The pointer rests away from both controls, so the first shot shows the window without a tag.
  wt::MoveTo(w, 150, 150);
  Settle(100);
  wt::CaptureWindow(w, 0, 20, 200, 80, dir + "/before.png");
  wt::MoveTo(w, 20, 20);
  Settle(1500);
  wt::CaptureWindow(w, 0, 20, 200, 80, dir + "/tag.png");
  // The tag lies outside the button, below the pointer.
  EXPECT_GT(wt::DifferingPixels(dir + "/before.png", dir + "/tag.png"), 200);
  // The cursor is set only in OnMouseEnter, so the pointer has to move onto the divider (100 to
  // 109 across) before it is checked.
  wt::MoveTo(w, 105, 100);
  Settle(100);
  EXPECT_EQ(divider.GetMouseCursor(), platform::MouseCursor::SplitterEastWest);
}

TEST(Keyboard, ModifierKeysAreReadLiveAndTicksCountSixtyASecond) {
  platform::Window w;
  w.SetBounds(100, 100, 100, 100);
  wt::ShowAndWait(w);
  struct Case {
    const char* key;
    bool (*down)();
  };
  // Control answers for the Command key and Alt for Option, the same mapping by which a Cmd+C menu
  // item is pressed with ctrl+c.
  for (Case c : {Case{"shift", platform::AsyncShiftKeyDown}, Case{"alt", platform::AsyncOptionKeyDown},
                 Case{"ctrl", platform::AsyncCommandKeyDown}}) {
    SCOPED_TRACE(c.key);
    EXPECT_FALSE(c.down());
    // No event is processed between the key and the question.
    ShellOutput(std::string("xdotool keydown ") + c.key);
    // ShellOutput has waited for xdotool, so the key is already down, but an answer kept up to
    // date by the window's key events would still be the old one.
    EXPECT_TRUE(c.down());
    ShellOutput(std::string("xdotool keyup ") + c.key);
    EXPECT_FALSE(c.down());
  }
  const auto t0 = platform::Ticks();
  Settle(500);
  const auto elapsed = platform::Ticks() - t0;
  // 500 ms at sixty a second is 30 ticks. One less is allowed for where the count starts within a
  // tick, and up to 40 (about 667 ms) for a pause that runs long.
  EXPECT_GE(elapsed, 29);
  EXPECT_LE(elapsed, 40);
}

}  // namespace
