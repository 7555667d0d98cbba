// The list: its own painting (also of the empty slots), whole-row scrolling, the press protocol,
// in-place editing; under real input, read back from the X server.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/listbox.h"
#include "platform/picture.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using platform::Listbox;
using testsupport::Settle;
using testsupport::WaitFor;
namespace wt = windowtest;

std::string Hex(platform::Color c) {
  char b[8];
  std::snprintf(b, sizeof b, "#%06X", c & 0xFFFFFF);
  return b;
}
// Each row paints its own colour; the empty slots below the last row one colour of their own.
platform::Color RowColour(int row) { return platform::RGB(40 + row * 4, 100, 200); }
constexpr platform::Color kEmptySlot = 0x30C0A0;

class ListWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    w.SetBounds(150, 150, 260, 200);
    list.SetDefaultRowHeight(20);
    list.OnCellBackgroundPaint = [this](platform::Graphics& g, int row, int) {
      g.ForeColor = row < list.ListCount() ? RowColour(row) : kEmptySlot;
      g.FillRect(0, 0, g.Width(), g.Height());
      return true;
    };
  }
  void Fill(int rows) {
    for (int i = 0; i < rows; ++i) list.AddRow("row " + std::to_string(i));
  }
  // A point inside a row slot of the list, in window coordinates, away from the text.
  int SlotY(int slot) const { return list.Top() + slot * 20 + 10; }
  int X() const { return list.Left() + list.Width() - 30; }

  platform::Window w;
  Listbox& list = w.Add<Listbox>("ListD", 10, 10, 200, 150);
};

TEST_F(ListWindow, TheSlotsBelowTheLastRowArePainted) {
  Fill(3);
  wt::ShowAndWait(w);
  EXPECT_EQ(wt::WindowPixel(w, X(), SlotY(2)), Hex(RowColour(2)));
  // 150 pixels hold 7.5 rows: slots 3 to 7 are empty, the last one cut by the list's bottom.
  for (int slot : {3, 7}) EXPECT_EQ(wt::WindowPixel(w, X(), SlotY(slot) - 5), Hex(kEmptySlot)) << slot;
  EXPECT_EQ(list.VisibleRows(), 8);
}

TEST_F(ListWindow, WheelNotchesScrollWholeRows) {
  Fill(50);
  wt::ShowAndWait(w);
  wt::MoveTo(w, X(), SlotY(2));
  struct Step {
    int button, notches, wantScroll;  // xdotool button 5 turns down, 4 up
  };
  for (Step s : {Step{5, 3, 3}, Step{4, 1, 2}, Step{4, 4, 0}}) {
    SCOPED_TRACE(std::to_string(s.notches) + " x button " + std::to_string(s.button));
    wt::Xdo("click --repeat " + std::to_string(s.notches) + " --delay 60 " + std::to_string(s.button));
    EXPECT_TRUE(WaitFor([&] { return list.ScrollPosition() == s.wantScroll; }, 3000)) << list.ScrollPosition();
    Settle(150);
    // The first visible row is the one ScrollPosition names.
    EXPECT_EQ(wt::WindowPixel(w, X(), SlotY(0)), Hex(RowColour(s.wantScroll)));
  }
  list.SetScrollPosition(1000);
  EXPECT_EQ(list.ScrollPosition(), 50 - 7);
}

// Rows added or removed in one go: the scroll position follows each change at once, and what
// shows after the changes is the rows it names.
TEST_F(ListWindow, ScrollingFollowsRowsChangedInOneGo) {
  Fill(20);
  wt::ShowAndWait(w);
  list.SetScrollPosition(10);
  Fill(40);
  list.SetScrollPosition(30);  // beyond where the 20 rows could scroll
  EXPECT_EQ(list.ScrollPosition(), 30);
  list.SetScrollPosition(1000);
  EXPECT_EQ(list.ScrollPosition(), 60 - 7);
  Settle(150);
  EXPECT_EQ(list.ScrollPosition(), 60 - 7);
  EXPECT_EQ(wt::WindowPixel(w, X(), SlotY(0)), Hex(RowColour(60 - 7)));
  while (list.ListCount() > 3) list.RemoveRow(list.ListCount() - 1);
  EXPECT_EQ(list.ScrollPosition(), 0);
  Settle(150);
  EXPECT_EQ(wt::WindowPixel(w, X(), SlotY(0)), Hex(RowColour(0)));
  EXPECT_EQ(wt::WindowPixel(w, X(), SlotY(3) + 5), Hex(kEmptySlot));
}

TEST_F(ListWindow, PressProtocol) {
  struct Case {
    const char* name;
    bool claim;        // MouseDown's answer
    bool cellHandled;  // CellClick's answer
    int wantCellClicks, wantChanges, wantListIndex, wantMinDrags, wantUps;
  };
  const Case cases[] = {
      {"claimed: the handler gets the press, the list does nothing", true, false, 0, 0, -1, 1, 1},
      {"left to the list: CellClick, then selection and Change", false, false, 1, 1, 4, 0, 0},
      {"CellClick handled: no selection", false, true, 1, 0, -1, 0, 0},
  };
  Fill(20);
  wt::ShowAndWait(w);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handlers of the previous pass hold its counters, which are gone by now.
    list.OnChange = nullptr;
    list.SetListIndex(-1);
    int downs = 0, drags = 0, ups = 0, cellClicks = 0, changes = 0, clickedRow = -1;
    list.OnMouseDown = [&](int, int) {
      ++downs;
      return c.claim;
    };
    list.OnMouseDrag = [&](int, int) { ++drags; };
    list.OnMouseUp = [&](int, int) { ++ups; };
    list.OnCellClick = [&](int row, int, int, int) {
      ++cellClicks;
      clickedRow = row;
      return c.cellHandled;
    };
    list.OnChange = [&] { ++changes; };
    wt::MoveTo(w, X(), SlotY(4));
    wt::Xdo("click 1");
    Settle(250);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(cellClicks, c.wantCellClicks);
    if (cellClicks) {
      EXPECT_EQ(clickedRow, 4);
    }
    EXPECT_EQ(changes, c.wantChanges);
    EXPECT_EQ(list.ListIndex(), c.wantListIndex);
    EXPECT_GE(drags, c.wantMinDrags);
    if (!c.claim) {
      EXPECT_EQ(drags, 0);
    }
    EXPECT_EQ(ups, c.wantUps);
    Settle(500);  // the next click is no double click
  }
  list.OnMouseDown = nullptr;
  list.OnMouseDrag = nullptr;
  list.OnMouseUp = nullptr;
  list.OnCellClick = nullptr;
  list.OnChange = nullptr;
}

TEST_F(ListWindow, AnInPlaceEditEndsInCellLostFocusWithoutADoubleClick) {
  list.SetColumnCount(2);
  list.SetColumnWidths("*,100");
  Fill(5);
  for (int r = 0; r < 5; ++r) list.SetCellType(r, 1, Listbox::TypeEditable);
  list.SetCell(2, 1, "old name");
  int lost = 0, doubles = 0, edits = 0, lostRow = -1, lostColumn = -1;
  list.OnCellLostFocus = [&](int r, int c) {
    ++lost;
    lostRow = r;
    lostColumn = c;
  };
  list.OnDoubleClick = [&] { ++doubles; };
  list.OnCellTextChange = [&](int, int) { ++edits; };
  wt::ShowAndWait(w);
  wt::MoveTo(w, X(), SlotY(2));
  wt::Xdo("click 1");  // selects the row
  Settle(700);
  wt::Xdo("click 1");  // a press on the selected row's editable cell opens the editor
  Settle(300);
  wt::Xdo("type --delay 40 Work");
  wt::Xdo("key Return");
  Settle(300);
  EXPECT_EQ(list.Cell(2, 1), "Work");
  EXPECT_EQ(lost, 1);
  EXPECT_EQ(lostRow, 2);
  EXPECT_EQ(lostColumn, 1);
  EXPECT_GE(edits, 1);
  EXPECT_EQ(doubles, 0);

  // A double click raises DoubleClick and opens no editor.
  Settle(600);
  wt::MoveTo(w, X(), SlotY(3));
  wt::Xdo("click --repeat 2 --delay 80 1");
  Settle(300);
  EXPECT_EQ(doubles, 1);
  wt::Xdo("type x");
  Settle(200);
  EXPECT_EQ(list.Cell(3, 1), "");
  EXPECT_EQ(lost, 1);
}

TEST_F(ListWindow, ACheckBoxCellSwitchesOnAPressWithoutSelectingTheRow) {
  list.SetColumnCount(2);
  list.SetColumnWidths("32,*");
  Fill(4);
  for (int r = 0; r < 4; ++r) list.SetCellType(r, 0, Listbox::TypeCheckbox);
  int actions = 0, changes = 0, actionRow = -1;
  list.OnCellAction = [&](int r, int) {
    ++actions;
    actionRow = r;
  };
  list.OnChange = [&] { ++changes; };
  wt::ShowAndWait(w);
  wt::MoveTo(w, list.Left() + 9, SlotY(1));
  wt::Xdo("click 1");
  Settle(200);
  EXPECT_TRUE(list.CellCheck(1, 0));
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(actionRow, 1);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(list.ListIndex(), -1);
  Settle(500);
  wt::Xdo("click 1");
  Settle(200);
  EXPECT_FALSE(list.CellCheck(1, 0));
  EXPECT_EQ(actions, 2);
}

TEST(ListboxColumns, ColumnWidthsShareWhatIsLeft) {
  struct Case {
    const char* widths;
    int columns;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"32,*,50,34", 4, {32, 84, 50, 34}},
      {",0", 2, {200, 0}},
      {"*,*", 2, {100, 100}},
      {"150,100", 2, {150, 100}},  // too wide: the columns keep their widths
  };
  platform::Window w;
  w.SetBounds(150, 150, 260, 200);
  auto& list = w.Add<Listbox>("List", 0, 0, 200, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.widths);
    list.SetColumnCount(c.columns);
    list.SetColumnWidths(c.widths);
    std::vector<int> got;
    for (int i = 0; i < c.columns; ++i) got.push_back(list.ColumnWidth(i));
    EXPECT_EQ(got, c.want);
  }
}

TEST_F(ListWindow, TheHeadingAndTheGridLinesArePainted) {
  const std::string dir = testsupport::ScratchDir("heading");
  Fill(3);
  list.SetColumnCount(2);
  list.SetColumnWidths("100,*");
  list.SetHasHeading(true);
  list.SetHeading(0, "Name");
  list.GridLinesHorizontal = true;
  wt::ShowAndWait(w);
  const int top = list.Top(), left = list.Left();
  // The heading band, then the rows below it, each closed by a grid line (also the empty slots).
  EXPECT_EQ(wt::WindowPixel(w, X(), top + 5), "#E8E8E8");
  EXPECT_EQ(wt::WindowPixel(w, X(), top + 18), Hex(RowColour(0)));
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(wt::WindowPixel(w, X(), top + 18 + r * 20 + 19), "#D0D0D0");
    EXPECT_EQ(wt::WindowPixel(w, X(), top + 18 + r * 20 + 18), Hex(r < 3 ? RowColour(r) : kEmptySlot));
  }
  // The heading's text is drawn in its column.
  wt::CaptureWindow(w, left, top, 100, 18, dir + "/named.png");
  list.SetHeading(0, "");
  Settle(150);
  wt::CaptureWindow(w, left, top, 100, 18, dir + "/blank.png");
  EXPECT_GT(wt::DifferingPixels(dir + "/named.png", dir + "/blank.png"), 20);
}

TEST_F(ListWindow, ARowDraggedToAnotherPlaceIsReportedAndMovedUnlessTheHandlerDidIt) {
  list.EnableDragReorder = true;
  std::vector<int> reported;
  bool handlerMoves = false;
  list.OnDragReorderRows = [&](int newPosition, int parentRow) {
    reported.push_back(newPosition);
    EXPECT_EQ(parentRow, -1);
    return handlerMoves;
  };
  Fill(5);
  wt::ShowAndWait(w);
  auto drag = [&](int fromRow, int toY) {
    wt::MoveTo(w, X(), SlotY(fromRow));
    wt::Press();
    for (int i = 1; i <= 4; ++i) wt::MoveTo(w, X(), SlotY(fromRow) + (toY - SlotY(fromRow)) * i / 4);
    Settle(100);
    wt::Release();
    Settle(150);
  };
  auto order = [&] {
    std::string s;
    for (int r = 0; r < list.ListCount(); ++r) s += list.Cell(r, 0).substr(4);
    return s;
  };
  struct Case {
    int fromRow, toY;  // toY in window coordinates: near the boundary above the target slot
    bool handled;
    int want;
    const char* wantOrder;
  };
  const int top = list.Top();
  for (Case c : {Case{1, top + 80 + 2, false, 3, "02314"}, Case{3, top + 1, false, 0, "10234"},
                 Case{0, top + 100 - 3, true, 4, "10234"}, Case{2, SlotY(2) + 3, false, -1, "10234"}}) {
    SCOPED_TRACE(std::to_string(c.fromRow) + " to y " + std::to_string(c.toY));
    reported.clear();
    handlerMoves = c.handled;
    drag(c.fromRow, c.toY);
    EXPECT_EQ(reported, c.want < 0 ? std::vector<int>{} : std::vector<int>{c.want});
    EXPECT_EQ(order(), c.wantOrder);
  }
}

}  // namespace
