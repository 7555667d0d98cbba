// Drops from another process (real XDND), moved by xdotool: files, a text and a PNG arrive in the
// order the source gave them, at the control that takes them, else at the window.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/drag_item.h"
#include "platform/listbox.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"

namespace {

using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

TEST(Drops, FilesTextAndPictureArriveInOrderWhereTheyAreTaken) {
  const std::string dir = testsupport::ScratchDir("drops");
  std::ofstream(dir + "/one.txt") << "1";
  std::ofstream(dir + "/two.txt") << "2";
  ShellOutput("convert -size 7x5 xc:'#10C040' png24:" + dir + "/pic.png");

  platform::Window w;
  w.SetBounds(300, 100, 300, 200);
  w.AcceptFileDrop();
  // The canvas takes all three kinds, while the window above takes only files, so the same drag
  // gives different results depending on where it ends.
  auto& pad = w.Add<platform::Canvas>("Drop", 20, 20, 120, 120);
  pad.AcceptFileDrop();
  pad.AcceptTextDrop();
  pad.AcceptPictureDrop();
  std::vector<std::string> got;
  int padDrops = 0, windowDrops = 0, atX = -1;
  // One drop can carry several items. The object already stands on the first when the handler gets
  // it, so the body runs before NextItem, and the order of got is the order of the items.
  auto collect = [&](platform::DragItem& obj) {
    do {
      if (obj.FolderItemAvailable()) got.push_back("file " + obj.FolderItemPath());
      if (obj.TextAvailable()) got.push_back("text " + obj.Text());
      if (obj.PictureAvailable())
        got.push_back("picture " + std::to_string(obj.Picture()->Width()) + "x" +
                      std::to_string(obj.Picture()->Height()));
    } while (obj.NextItem());
  };
  pad.OnDropObject = [&](platform::DragItem& obj) {
    ++padDrops;
    atX = obj.DropLeft;
    collect(obj);
  };
  w.OnDropObject = [&](platform::DragItem& obj) {
    ++windowDrops;
    collect(obj);
  };
  wt::ShowAndWait(w);

  // The quotes keep the space and the & inside one argument.
  const std::string items = "--file " + dir + "/one.txt --file " + dir + "/two.txt --text 'A&B text' --png " +
                            dir + "/pic.png";
  ASSERT_TRUE(wt::DragFromSource(20, 400, items, w.Left() + 80, w.Top() + 60));
  EXPECT_TRUE(WaitFor([&] { return padDrops == 1; }, 3000));
  // DropLeft counts from the canvas's own left edge: the pointer is at 80 in the window and the
  // canvas starts at 20, which leaves 60.
  EXPECT_EQ(atX, 60);
  EXPECT_EQ(got, (std::vector<std::string>{"file " + dir + "/one.txt", "file " + dir + "/two.txt",
                                           "text A&B text", "picture 7x5"}));

  // Outside the canvas only the window takes the drop, and only the kinds it accepts.
  got.clear();
  // The canvas spans 20 to 140 both ways, so 220, 150 lies beyond it but still within the 300 by
  // 200 window.
  ASSERT_TRUE(wt::DragFromSource(20, 400, items, w.Left() + 220, w.Top() + 150));
  // windowDrops is not reset between the drags, so exactly 1 also shows that the first drop did
  // not reach the window as well.
  EXPECT_TRUE(WaitFor([&] { return windowDrops == 1; }, 3000));
  EXPECT_EQ(padDrops, 1);
  EXPECT_EQ(got, (std::vector<std::string>{"file " + dir + "/one.txt", "file " + dir + "/two.txt"}));
}

TEST(Drops, ATextDroppedOnAListArrivesAtTheRowUnderThePointer) {
  platform::Window w;
  w.SetBounds(300, 100, 240, 200);
  auto& list = w.Add<platform::Listbox>("ListD", 10, 10, 220, 180);
  list.SetDefaultRowHeight(20);
  for (int i = 0; i < 5; ++i) list.AddRow("row " + std::to_string(i));
  list.AcceptTextDrop();
  std::vector<std::string> got;
  // No drop yet; the wait below ends once the handler stores any other value.
  int row = -2;
  list.OnDropObject = [&](platform::DragItem& obj) {
    row = list.RowFromXY(obj.DropLeft, obj.DropTop);
    do {
      if (obj.TextAvailable()) got.push_back(obj.Text());
      // The list accepts only text, so this entry would make the final comparison fail if the
      // dragged file came through.
      if (obj.FolderItemAvailable()) got.push_back("file");
    } while (obj.NextItem());
  };
  wt::ShowAndWait(w);
  const std::string dir = testsupport::ScratchDir("listdrop");
  std::ofstream(dir + "/one.txt") << "1";
  // The y is the list's top (10), three rows of 20 and 8 more: 68 pixels into the list, inside row
  // 3, which covers 60 to 79.
  ASSERT_TRUE(wt::DragFromSource(20, 400, "--file " + dir + "/one.txt --text 'to row 3'", w.Left() + 100,
                             w.Top() + 10 + 3 * 20 + 8));
  EXPECT_TRUE(WaitFor([&] { return row != -2; }, 3000));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(got, (std::vector<std::string>{"to row 3"}));
}

}  // namespace
