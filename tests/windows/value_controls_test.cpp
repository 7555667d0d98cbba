// Page panels and the controls that hold a value, under real input.
#include <gtest/gtest.h>

#include <string>

#include "platform/controls.h"
#include "platform/exceptions.h"
#include "platform/picture.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using testsupport::Settle;
using testsupport::ShellOutput;
namespace wt = windowtest;

using windowtest::Solid;

// Pixels of exactly that colour in the window's client area as the server shows it.
long CountColour(const platform::Window& w, const std::string& hex) {
  const std::string png = testsupport::ScratchDir("count") + "/shot.png";
  wt::CaptureWindow(w, 0, 0, w.Width(), w.Height(), png);
  // ImageMagick's txt: output has one line per pixel, so the number of matching lines is the
  // number of pixels. The match ignores case, and the quotes keep the shell from reading "#" as
  // the start of a comment.
  return std::atol(ShellOutput("convert " + png + " -depth 8 txt:- | grep -ci '" + hex + "'").c_str());
}

TEST(PagePanel, OnlyTheCurrentPageShowsAndEveryChangeIsReported) {
  platform::Window w;
  w.SetBounds(150, 150, 200, 150);
  w.SetBackdrop(Solid(200, 150, 0xFFFFFF));
  auto& panel = w.Add<platform::PagePanel>("Pages", 10, 10, 180, 130, 3);
  // Both arrays are indexed by page and must stay in step: the first paints the swatch, the second
  // is searched for in the capture.
  const platform::Color colours[] = {0xD01010, 0x10D010, 0x1010D0};
  const char* hex[] = {"#D01010", "#10D010", "#1010D0"};
  for (int page = 0; page < 3; ++page) {
    // Window coordinates on a page; each page's canvas sits a little further right.
    auto& c = panel.AddToPage<platform::Canvas>(page, "Swatch", 30 + 20 * page, 30, 40, 40);
    c.SetBackdrop(Solid(40, 40, colours[page]));
    EXPECT_EQ(c.Left(), 30 + 20 * page);
  }
  int changes = 0;
  panel.OnChange = [&] { ++changes; };
  wt::ShowAndWait(w);

  // The repeated 1 at the end covers setting the page that already shows, which must raise no
  // change.
  for (int page : {0, 2, 1, 1}) {
    SCOPED_TRACE(page);
    const int before = changes;
    // Read before SetValue, since afterwards the old page can no longer be told from the new one.
    const bool moves = panel.Value() != page;
    panel.SetValue(page);
    Settle(200);
    EXPECT_EQ(panel.Value(), page);
    EXPECT_EQ(changes, before + (moves ? 1 : 0));
    for (int other = 0; other < 3; ++other)
      EXPECT_EQ(CountColour(w, hex[other]) > 0, other == page) << hex[other];
  }
  // Three pages have the indexes 0 to 2, so 3 is the first one refused, and the panel stays on
  // page 1 where the loop left it.
  EXPECT_THROW(panel.SetValue(3), platform::OutOfBoundsException);
  EXPECT_EQ(panel.Value(), 1);
}

// Each test gets a fresh window that is sized but not yet shown, so it can add its controls and
// handlers first.
class ValueWindow : public ::testing::Test {
 protected:
  void SetUp() override { w.SetBounds(150, 150, 320, 200); }
  platform::Window w;
};

TEST_F(ValueWindow, CheckBoxesAndRadioButtonsReportEveryChange) {
  auto& check = w.Add<platform::CheckBox>("Check", 10, 10, 120, 20);
  // Qt reads "&" in a caption as a shortcut marker; the caption must still read back unchanged.
  check.SetCaption("A&B");
  auto& r1 = w.Add<platform::RadioButton>("Radio", 10, 40, 120, 20);
  auto& r2 = w.Add<platform::RadioButton>("Radio", 10, 70, 120, 20);
  int checks = 0, radio1 = 0, radio2 = 0;
  check.OnAction = [&] { ++checks; };
  r1.OnAction = [&] { ++radio1; };
  r2.OnAction = [&] { ++radio2; };
  wt::ShowAndWait(w);

  wt::MoveTo(w, 18, 20);
  wt::Xdo("click 1");
  Settle(150);
  EXPECT_TRUE(check.Value());
  EXPECT_EQ(checks, 1);
  // A change made by code raises the action just as the click did.
  check.SetValue(false);
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(check.Caption(), "A&B");

  wt::MoveTo(w, 18, 80);
  wt::Xdo("click 1");
  Settle(150);
  EXPECT_TRUE(r2.Value());
  EXPECT_EQ(radio2, 1);
  // Both buttons sit on the same window and exclude each other, so switching r1 on clears r2.
  r1.SetValue(true);
  EXPECT_FALSE(r2.Value());
  EXPECT_EQ(radio1, 1);
  EXPECT_EQ(radio2, 1);  // switching off raises nothing
}

TEST_F(ValueWindow, PopupMenuStartsWithNothingAndReportsTheChosenRow) {
  auto& menu = w.Add<platform::PopupMenu>("Devices", 10, 10, 200, 26);
  int changes = 0;
  menu.OnChange = [&] { ++changes; };
  // A row whose text is "-" is an ordinary row; with the separator at index 1, "A&B" gets index 2.
  menu.AddRow("-");
  menu.AddSeparator();
  menu.AddRow("A&B");
  menu.SetRowTag(2, "00:11:22");
  // Adding rows selects nothing and raises no change.
  EXPECT_EQ(menu.ListIndex(), -1);
  EXPECT_EQ(menu.Text(), "");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(menu.ListCount(), 3);
  wt::ShowAndWait(w);

  // The user opens the menu and picks the last row with the keyboard.
  wt::MoveTo(w, 100, 23);
  wt::Xdo("click 1");
  Settle(300);
  wt::Xdo("key End Return");
  Settle(300);
  EXPECT_EQ(menu.ListIndex(), 2);
  EXPECT_EQ(menu.Text(), "A&B");
  EXPECT_EQ(menu.RowTag(menu.ListIndex()), "00:11:22");
  EXPECT_EQ(changes, 1);
  // -1 clears the choice and counts as a change; with three rows, 3 is already out of range.
  menu.SetListIndex(-1);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(menu.Text(), "");
  EXPECT_THROW(menu.SetListIndex(3), platform::OutOfBoundsException);
}

TEST_F(ValueWindow, SliderReportsLiveOrAtTheReleaseAndWhenTheRangeMovesTheValue) {
  for (bool live : {true, false}) {
    SCOPED_TRACE(live ? "live scroll" : "no live scroll");
    platform::Window win;
    win.SetBounds(150, 150, 320, 100);
    auto& slider = win.Add<platform::Slider>("Level", 10, 40, 300, 20);
    slider.SetMaximum(255);
    slider.SetLiveScroll(live);
    int changes = 0;
    slider.OnValueChanged = [&] { ++changes; };
    wt::ShowAndWait(win);
    // Grab the handle at the left end and drag it to the middle in steps.
    wt::MoveTo(win, 16, 50);
    wt::Press();
    // Five moves, x = 40 to 160. The slider spans 10 to 310, so the drag ends mid-way, near 127 of
    // 255 and well above the 80 checked below.
    for (int x = 40; x <= 160; x += 30) {
      wt::MoveTo(win, x, 50);
      Settle(60);
    }
    // Taken before the release, to tell reports made during the drag from the one at its end.
    const int duringDrag = changes;
    wt::Release();
    Settle(150);
    EXPECT_GT(slider.Value(), 80);
    if (live) {
      EXPECT_GE(duringDrag, 3);
    } else {
      EXPECT_EQ(duringDrag, 0);
      EXPECT_EQ(changes, 1);
    }
    // A smaller maximum moves the value into the range, and that is a change too.
    const int before = changes;
    slider.SetMaximum(50);
    EXPECT_EQ(slider.Value(), 50);
    EXPECT_EQ(changes, before + 1);
    // Setting the value it already has reports nothing.
    slider.SetValue(50);
    EXPECT_EQ(changes, before + 1);
  }
}

TEST_F(ValueWindow, TextFieldTakesTypedTextUpToItsLimit) {
  auto& field = w.Add<platform::TextField>("PassCodeEF", 10, 10, 120, 26);
  field.SetLimitText(4);
  int changes = 0;
  field.OnTextChange = [&] { ++changes; };
  wt::ShowAndWait(w);
  wt::MoveTo(w, 50, 23);
  wt::Xdo("click 1");
  // Six digits against a limit of four: the first four each raise a change, while 5 and 6 are
  // dropped silently.
  wt::Xdo("type --delay 30 123456");
  Settle(200);
  EXPECT_EQ(field.Text(), "1234");
  EXPECT_EQ(changes, 4);
  // The same text again is no change, but emptying the field is.
  field.SetText("1234");
  EXPECT_EQ(changes, 4);
  field.SetText("");
  EXPECT_EQ(changes, 5);
}

}  // namespace
