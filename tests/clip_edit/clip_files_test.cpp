// The named clip lists in the real window: adding, renaming, the name check of a switch, the
// switch, deleting, the trim into "Old clipping" and moving checked clips into another list. The
// clip files are read back with Python (tests/support/clip_file.py), the catalogue as the text
// file it is.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data_add.h"
#include "core/settings_file.h"
#include "tests/clip_edit/clip_window.h"
#include "ui/main/list_edit_cc.h"
#include "ui/main/picture_button.h"
#include "ui/main/text_link_button.h"

namespace {

using namespace clipwindow;
using SnapquilModule::gData;
using Strings = std::vector<std::string>;
namespace wt = windowtest;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class NamedLists : public ClipWindow {
 protected:
  // The texts of a clip file as Python reads them, newest first; {"unreadable"} when it fails.
  Strings FileTexts(const std::string& fileName) {
    const std::string out = testsupport::ShellOutput("python3 " + std::string(SNAPQUIL_SOURCE_DIR) +
                                                     "/tests/support/clip_file.py '" + DataFile(fileName) + "' 2>&1");
    std::istringstream lines(out);
    std::string line;
    Strings texts;
    if (!std::getline(lines, line) || line.rfind("1 ", 0) != 0) return {"unreadable: " + out};
    while (std::getline(lines, line)) {
      auto q = line.find('\'');
      texts.push_back(q == std::string::npos ? line : line.substr(q + 1, line.size() - q - 2));
    }
    return texts;
  }
  // The catalogue's entries as "file name count", from its text lines.
  Strings Catalogue() {
    std::istringstream in(Slurp(DataFile(ClipDataModule::kCatalogueFileName)));
    std::string current, currentName, file, name, count, skip;
    std::getline(in, current);
    std::getline(in, currentName);
    Strings entries{"current " + current + " " + currentName};
    while (std::getline(in, file) && std::getline(in, name) && std::getline(in, count)) {
      for (int i = 0; i < 5; ++i) std::getline(in, skip);
      entries.push_back(file + " " + name + " " + count);
    }
    return entries;
  }
  // A list with these clips, added to the catalogue (written); its file name.
  std::string MakeList(const std::string& name, const std::vector<std::shared_ptr<DataClass>>& clips) {
    ClipDataModule::ClipdataFileNew(name);
    const std::string file = ClipDataModule::gClipDataFile.back()->mFileName;
    EXPECT_TRUE(SnapquilModule::WriteClipFile(file, clips));
    ClipDataModule::gClipDataFile.back()->mCount = static_cast<int32_t>(clips.size());
    ClipDataModule::SnapquilClipdataFileWrite();
    return file;
  }
  // The catalogue with the default list holding these clips, then the window over it.
  void Prepare(const std::vector<std::shared_ptr<DataClass>>& current) {
    ClipDataModule::SnapquilClipdataFileRead();
    ASSERT_TRUE(SnapquilModule::WriteClipFile(ClipDataModule::kDefaultClipFileName, current));
  }
  Strings Names(const SyncWin& w) const {
    Strings n;
    for (int i = 0; i < w.flb->ListCount(); ++i) n.push_back(w.flb->Cell(i, 1));
    return n;
  }
  void Click(SyncWin& w, const platform::Control& c) {
    wt::MoveTo(w, c.Left() + c.Width() / 2, c.Top() + c.Height() / 2);
    testsupport::Settle(80);
    wt::Press();
    testsupport::Settle(120);
    wt::Release();
    testsupport::Settle(200);
  }
};

TEST_F(NamedLists, AddingTakesTheFirstFreeUntitledName) {
  Prepare(Numbered(3));
  SyncWin& w = Open();
  w.lec_ActionSelectClip();
  EXPECT_EQ(w.PreviewPanel->Value(), 2);
  EXPECT_TRUE(w.ClipFileCancelST->Enabled());
  Click(w, *w.ClipAddBtn);
  Click(w, *w.ClipAddBtn);
  EXPECT_EQ(Names(w), (Strings{"Clipboard", "Old clipping", "Untitled001", "Untitled002"}));
  EXPECT_FALSE(w.ClipFileCancelST->Enabled());
  EXPECT_FALSE(w.ClipFileCancelBtn->Enabled());

  // With Untitled001 and Untitled003 present the next is Untitled002.
  w.flb->SetCell(3, 1, "Untitled003");
  w.flb_CellLostFocus(3, 1);
  w.MakeNewClipData();
  EXPECT_EQ(Names(w), (Strings{"Clipboard", "Old clipping", "Untitled001", "Untitled003", "Untitled002"}));
  const Strings catalogue = Catalogue();
  ASSERT_EQ(catalogue.size(), 6u);
  EXPECT_EQ(catalogue[0], "current clipdata001 Clipboard");
  EXPECT_EQ(catalogue[3], "Clipdata003 Untitled001 0");
  EXPECT_EQ(catalogue[4], "Clipdata004 Untitled003 0");
  EXPECT_EQ(catalogue[5], "Clipdata005 Untitled002 0");
  // Names are one line of plain text in the catalogue.
  w.flb->SetCell(2, 1, "Two\nlines\r\x01");
  w.flb_CellLostFocus(2, 1);
  EXPECT_EQ(Catalogue()[3], "Clipdata003 Twolines 0");
}

TEST_F(NamedLists, ASwitchChecksTheNamesAndShowsTheOtherList) {
  Prepare(Numbered(3));
  const std::string other = MakeList("Recipes", Numbered(2, "r"));
  SyncWin& w = Open();
  w.lec_ActionSelectClip();
  ASSERT_EQ(Names(w), (Strings{"Clipboard", "Recipes", "Old clipping"}));
  const std::string before = Slurp(DataFile(ClipDataModule::kCatalogueFileName));

  for (const char* bad : {"Clipboard", "", "recipes"}) {
    SCOPED_TRACE(std::string("name \"") + bad + "\"");
    const int beepsBefore = beeps;
    messages.clear();
    w.flb->SetCell(2, 1, bad);
    w.ClipFileDoSelect(1);
    EXPECT_EQ(beeps, beepsBefore + 1);
    EXPECT_EQ(messages, Strings{"Names overlap..."});
    EXPECT_EQ(w.PreviewPanel->Value(), 2);
    EXPECT_EQ(ClipDataModule::gTargetClipdataFileName, "clipdata001");
    EXPECT_TRUE(w.ClipFileCancelST->Enabled());
  }
  EXPECT_EQ(Slurp(DataFile(ClipDataModule::kCatalogueFileName)), before);

  // A clip taken while the page is open stays with the list being left.
  SnapquilModule::DataAddList(TextClip("late"), true);
  w.flb->SetCell(2, 1, "Old clipping");
  w.ClipFileDoSelect(1);
  EXPECT_EQ(w.PreviewPanel->Value(), 0);
  EXPECT_EQ(ClipDataModule::gTargetClipdataFileName, other);
  EXPECT_EQ(w.lec->ClipDataST()->Text(), "Recipes");
  EXPECT_EQ(Texts(), (Strings{"r0", "r1"}));
  EXPECT_EQ(w.ListD->ListCount(), 2);
  EXPECT_EQ(FileTexts("clipdata001"), (Strings{"late", "c0", "c1", "c2"}));
  EXPECT_EQ(Catalogue()[0], "current " + other + " Recipes");
}

TEST_F(NamedLists, TheCurrentListCannotBeDeletedAnotherGoesWithItsFile) {
  Prepare(Numbered(1));
  const std::string a = MakeList("A", Numbered(1, "a"));
  const std::string b = MakeList("B", Numbered(1, "b"));
  SyncWin& w = Open();
  w.lec_ActionSelectClip();
  w.ClipFileDoSelect(1);  // A is current now
  ASSERT_EQ(ClipDataModule::gTargetClipdataFileName, a);
  w.lec_ActionSelectClip();
  w.flb->SetListIndex(1);
  EXPECT_FALSE(w.ClipDelBtn->Enabled());
  w.ClipDelBtn_Action();
  EXPECT_EQ(Names(w), (Strings{"Clipboard", "A", "B", "Old clipping"}));
  w.flb->SetListIndex(0);
  EXPECT_FALSE(w.ClipDelBtn->Enabled());
  w.flb->SetListIndex(2);
  ASSERT_TRUE(w.ClipDelBtn->Enabled());
  Click(w, *w.ClipDelBtn);
  EXPECT_EQ(Names(w), (Strings{"Clipboard", "A", "Old clipping"}));
  EXPECT_FALSE(std::filesystem::exists(DataFile(b)));
  EXPECT_TRUE(std::filesystem::exists(DataFile(a)));
  EXPECT_FALSE(w.ClipFileCancelST->Enabled());
}

TEST_F(NamedLists, OpeningThePageTrimsTheCurrentListIntoOldClipping) {
  Prepare(Numbered(170));
  const std::string old = MakeList("Old clipping", Numbered(5, "o"));
  SyncWin& w = Open();
  ASSERT_EQ(gData.size(), 170u);
  w.lec_ActionSelectClip();
  ASSERT_EQ(gData.size(), 150u);
  EXPECT_EQ(w.ListD->ListCount(), 150);
  EXPECT_EQ(Texts().back(), "c149");
  Strings want;
  for (int i = 150; i < 170; ++i) want.push_back("c" + std::to_string(i));
  for (int i = 0; i < 5; ++i) want.push_back("o" + std::to_string(i));
  EXPECT_EQ(FileTexts(old), want);
  EXPECT_EQ(FileTexts("clipdata001").size(), 150u);
  EXPECT_EQ(Catalogue(), (Strings{"current clipdata001 Clipboard", "clipdata001 Clipboard 150",
                                  old + " Old clipping 25"}));
  EXPECT_EQ(Names(w), (Strings{"Clipboard", "Old clipping"}));
  EXPECT_EQ(w.flb->Cell(1, 2), "25");
}

TEST_F(NamedLists, AMissingOldClippingIsMadeUnderItsNameAndKeepsItAfterARestart) {
  Prepare(Numbered(160));
  SyncWin& w = Open();
  w.lec_ActionSelectClip();
  EXPECT_EQ(gData.size(), 150u);
  const Strings catalogue = Catalogue();
  ASSERT_EQ(catalogue.size(), 3u);
  EXPECT_EQ(catalogue[2], "Clipdata002 Old clipping 10");
  w.ClipFileCancelST_Action();
  w.Close();
  testsupport::Settle(200);

  // As after a restart: the catalogue read afresh, the page opened again.
  SnapquilModule::ResetState();
  ClipDataModule::ResetState();
  SyncWin& again = Open();
  again.lec_ActionSelectClip();
  EXPECT_EQ(Names(again), (Strings{"Clipboard", "Old clipping"}));
  EXPECT_EQ(FileTexts("Clipdata002").size(), 10u);
}

TEST_F(NamedLists, AnUnreadableOldClippingKeepsEveryClip) {
  Prepare(Numbered(155));
  const std::string old = MakeList("Old clipping", {});
  { std::ofstream(DataFile(old), std::ios::binary) << std::string("\0\0\0\1\0\0\0\5garbage", 15); }
  const std::string damaged = Slurp(DataFile(old));
  SyncWin& w = Open();
  w.lec_ActionSelectClip();
  EXPECT_EQ(gData.size(), 155u);
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(Slurp(DataFile(old)), damaged);
  EXPECT_EQ(FileTexts("clipdata001").size(), 155u);
}

TEST_F(NamedLists, MovingCheckedRowsIntoAnotherList) {
  Prepare(Numbered(2, "d"));
  const std::string work = MakeList("Work", Numbered(8));
  const std::string target = MakeList("Target", Numbered(3, "t"));
  SyncWin& w = Open();
  w.lec_ActionSelectClip();
  w.ClipFileDoSelect(1);
  ASSERT_EQ(ClipDataModule::gTargetClipdataFileName, work);
  // Renaming the current list renames it everywhere.
  w.lec_ActionSelectClip();
  w.flb->SetCell(1, 1, "Desk");
  w.flb_CellLostFocus(1, 1);
  EXPECT_EQ(ClipDataModule::gTargetClipdataName, "Desk");
  EXPECT_EQ(w.lec->ClipDataST()->Text(), "Desk");
  w.ClipFileCancelBtn_Action();

  Strings offered;
  platform::MenuItem::SetTestResponder([&](const platform::MenuItem& menu) -> platform::MenuItemPtr {
    platform::MenuItemPtr chosen;
    offered.clear();
    for (int i = 0; i < menu.Count(); ++i) {
      offered.push_back(menu.Item(i)->Text);
      if (menu.Item(i)->Tag == target) chosen = menu.Item(i);
    }
    return chosen;
  });
  w.mSelListIndex = 6;  // c6 pressed before edit mode
  w.DoEditModeSelItemEdit();
  w.EditModeCheckRow(2, false);
  w.EditModeCheckRow(5, false);
  w.lec_DoMove();
  EXPECT_EQ(offered, (Strings{"Clipboard", "Target", "Old clipping"}));
  EXPECT_EQ(FileTexts(target), (Strings{"c2", "c5", "t0", "t1", "t2"}));
  EXPECT_EQ(Texts(), (Strings{"c0", "c1", "c3", "c4", "c6", "c7"}));
  EXPECT_EQ(w.mSelListIndex, 4);  // still on c6
  EXPECT_EQ(FileTexts(work), Texts());
  EXPECT_FALSE(w.mEditMode);
  EXPECT_EQ(States(w), Strings(6, "0"));
  const Strings catalogue = Catalogue();
  ASSERT_EQ(catalogue.size(), 5u);
  EXPECT_EQ(catalogue[0], "current " + work + " Desk");
  EXPECT_EQ(catalogue[2], work + " Desk 6");
  EXPECT_EQ(catalogue[3], target + " Target 5");

  // Nothing checked: the target is rewritten as it was and edit mode ends.
  w.DoEditModeSelItemEdit();
  w.lec_DoMove();
  EXPECT_EQ(FileTexts(target), (Strings{"c2", "c5", "t0", "t1", "t2"}));
  EXPECT_FALSE(w.mEditMode);
}

TEST_F(NamedLists, AnUnreadableTargetOrTheCurrentListMovesNothing) {
  Prepare(Numbered(6));
  const std::string target = MakeList("Target", Numbered(3, "t"));
  { std::ofstream(DataFile(target), std::ios::binary | std::ios::app) << "trailing bytes"; }
  const std::string damaged = Slurp(DataFile(target));
  SyncWin& w = Open();
  for (const std::string& file : {target, std::string("clipdata001"), std::string("Clipdata999")}) {
    SCOPED_TRACE(file);
    messages.clear();
    w.DoEditModeSelItemEdit();
    w.EditModeCheckRow(1, false);
    w.EditModeCheckRow(4, false);
    EXPECT_FALSE(w.DoDataMoveTo(file));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Texts(), (Strings{"c0", "c1", "c2", "c3", "c4", "c5"}));
    EXPECT_TRUE(w.mEditMode);
    EXPECT_EQ(States(w), (Strings{"3", "2", "3", "3", "2", "3"}));
  }
  EXPECT_EQ(Slurp(DataFile(target)), damaged);
}

}  // namespace

namespace {

TEST_F(NamedLists, TheUserRenamesTheCurrentListInPlace) {
  Prepare(Numbered(2, "d"));
  const std::string work = MakeList("Work", Numbered(3));
  SyncWin& w = Open();
  w.lec_ActionSelectClip();
  w.ClipFileDoSelect(1);
  ASSERT_EQ(ClipDataModule::gTargetClipdataFileName, work);
  w.lec_ActionSelectClip();
  testsupport::Settle(300);
  // Select the row, then a click on its name opens the editor.
  const int x = w.flb->Left() + 80, y = w.flb->Top() + 30 + 15;
  for (int i = 0; i < 2; ++i) {
    wt::MoveTo(w, x, y);
    testsupport::Settle(100);
    wt::Press();
    testsupport::Settle(80);
    wt::Release();
    testsupport::Settle(700);
  }
  wt::Xdo("key ctrl+a");
  wt::Xdo("type --delay 40 Desk");
  wt::Xdo("key Return");
  ASSERT_TRUE(testsupport::WaitFor([&] { return ClipDataModule::gTargetClipdataName == "Desk"; }, 5000))
      << w.flb->Cell(1, 1);
  EXPECT_EQ(w.lec->ClipDataST()->Text(), "Desk");
  EXPECT_EQ(Catalogue()[0], "current " + work + " Desk");
  EXPECT_FALSE(w.ClipFileCancelST->Enabled());
  platform::MenuItemPtr menu = w.MakeMoveMenu();
  for (int i = 0; i < menu->Count(); ++i) EXPECT_NE(menu->Item(i)->Tag, work);
  EXPECT_EQ(menu->Count(), 2);
}

}  // namespace

namespace {

// A double click as a user makes it on the page of lists: on a row it opens that row's list, also
// on the row selected already (where a single click opens the name editor); below the last row,
// with no row selected, it opens the first list.
TEST_F(NamedLists, ADoubleClickOpensTheListOfTheRowOrTheFirst) {
  Prepare(Numbered(2));
  const std::string other = MakeList("Recipes", Numbered(2, "r"));
  SyncWin& w = Open();
  const std::string first = ClipDataModule::kDefaultClipFileName;
  // Each case starts on the list the one before opened.
  struct Case {
    const char* what;
    bool onRow;        // on row 1 (else near the bottom of the list, where no row is)
    bool selectFirst;  // a click on the row first
    std::string from, file;
    Strings texts;
  };
  const Case cases[] = {
      {"a row not selected", true, false, first, other, {"r0", "r1"}},
      {"below the last row, no row selected", false, false, other, first, {"c0", "c1"}},
      {"the selected row", true, true, first, other, {"r0", "r1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ClipDataModule::gTargetClipdataFileName, c.from);
    w.lec_ActionSelectClip();
    ASSERT_EQ(w.PreviewPanel->Value(), 2);
    ASSERT_EQ(w.flb->ListIndex(), -1);
    ASSERT_LT(w.flb->ListCount() * 30, w.flb->Height() - 40) << "no room below the rows";
    testsupport::Settle(300);
    // The name of row 1, or a point near the list's bottom edge.
    wt::MoveTo(w, w.flb->Left() + 80, w.flb->Top() + (c.onRow ? 30 + 15 : w.flb->Height() - 20));
    testsupport::Settle(100);
    if (c.selectFirst) {
      wt::Xdo("click 1");
      testsupport::Settle(700);  // well apart from the double click
      ASSERT_EQ(w.flb->ListIndex(), 1);
    }
    wt::Xdo("click --repeat 2 --delay 80 1");
    testsupport::Settle(700);  // past the time a single click would wait to open the editor
    EXPECT_EQ(w.PreviewPanel->Value(), 0);
    EXPECT_EQ(ClipDataModule::gTargetClipdataFileName, c.file);
    EXPECT_EQ(Texts(), c.texts);
    EXPECT_EQ(Names(w).at(1), "Recipes");
  }
}

// The lists as the screen shows them: each name in bold 13-pixel type (as wide as ImageMagick sets
// it in the same font), each count against its cell's right edge.
TEST_F(NamedLists, NamesAreBoldAndCountsRightAligned) {
  Prepare(Numbered(3));
  MakeList("Recipes", Numbered(12, "r"));
  SyncWin& w = Open();
  w.lec_ActionSelectClip();
  testsupport::Settle(300);
  // The ink of a part of a cell of a row, "WxH+X+Y" in that part.
  auto ink = [&](int row, int column, const std::string& name) {
    int left = w.flb->Left();
    for (int c = 0; c < column; ++c) left += w.flb->ColumnWidth(c);
    const std::string png = folder + "/" + name + ".png";
    wt::CaptureWindow(w, left, w.flb->Top() + 30 * row, w.flb->ColumnWidth(column), 28, png);
    return testsupport::ShellOutput("convert '" + png + "' -fuzz 25% -format '%@' info:");
  };
  const std::string bold = testsupport::ShellOutput("fc-match -f '%{file}' 'DejaVu Sans:bold'");
  for (int row : {0, 1}) {
    SCOPED_TRACE(w.flb->Cell(row, 1));
    int width = 0, height = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(ink(row, 1, "name").c_str(), "%dx%d+%d+%d", &width, &height, &x, &y), 4);
    const int want = std::atoi(testsupport::ShellOutput("convert -density 72 -font '" + bold + "' -pointsize 13 label:'" +
                                                        w.flb->Cell(row, 1) + "' -trim -format '%w' info:").c_str());
    EXPECT_NEAR(width, want, 2);
    ASSERT_EQ(std::sscanf(ink(row, 2, "count").c_str(), "%dx%d+%d+%d", &width, &height, &x, &y), 4);
    EXPECT_GE(x + width, w.flb->ColumnWidth(2) - 5) << "ends at " << x + width;
  }
}

// "Back" disabled after an addition looks disabled: its pixels change, and its white turns grey.
TEST_F(NamedLists, ADisabledBackLooksDisabled) {
  Prepare(Numbered(1));
  SyncWin& w = Open();
  w.lec_ActionSelectClip();
  testsupport::Settle(300);
  const platform::Label& back = *w.ClipFileCancelST;
  const std::string enabled = folder + "/back-enabled.png", disabled = folder + "/back-disabled.png";
  wt::CaptureWindow(w, back.Left(), back.Top(), back.Width(), back.Height(), enabled);
  Click(w, *w.ClipAddBtn);
  ASSERT_FALSE(back.Enabled());
  wt::CaptureWindow(w, back.Left(), back.Top(), back.Width(), back.Height(), disabled);
  EXPECT_GT(wt::DifferingPixels(enabled, disabled), 20);
  // The brightest pixel of each, by ImageMagick.
  auto brightest = [](const std::string& png) {
    return std::atof(testsupport::ShellOutput("convert '" + png + "' -colorspace gray -format '%[fx:maxima]' info:").c_str());
  };
  EXPECT_GT(brightest(enabled), 0.95);
  EXPECT_LT(brightest(disabled), 0.8);
}

}  // namespace
