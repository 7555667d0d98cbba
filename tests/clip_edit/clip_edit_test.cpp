// Edit mode of the clip list in the real window: checking with Shift ranges, grouping (the group
// read back with Python's plistlib), ungrouping, deleting, the list arrows, and the refusal of a
// group of more than 80 items with nothing lost.
#include <cstdio>
#include <fstream>

#include "core/data_add.h"
#include "platform/picture_codecs.h"
#include "tests/pictures/picture_fixtures.h"
#include "sync/group_message.h"
#include "tests/clip_edit/clip_window.h"
#include "ui/commands/command_line.h"
#include "ui/main/list_edit_cc.h"
#include "ui/main/picture_button.h"

namespace {

using namespace clipwindow;
using SnapquilModule::gData;
using Strings = std::vector<std::string>;

// Fixture for these tests. States gives one mark per row: "0" outside edit mode, and within it "3"
// for an unchecked row and "2" for a checked one.
class EditMode : public ClipWindow {
 protected:
  SyncWin& ShowClips(int n) {
    // The clips go in before the window opens, so its rows start out matching gData.
    gData = Numbered(n);
    return Show();
  }
  // The items of a clip's message as plistlib reads them: one line per item's "string", then
  // "title=" and the clip's title.
  std::string PlistItems(const DataClass& clip) {
    const std::string raw = folder + "/raw.bin";
    {
      // The inner block closes the stream, which flushes the bytes to disk before Python opens the
      // file.
      std::ofstream out(raw, std::ios::binary);
      out << clip.mRaw;
    }
    // The first 8 bytes are a header, four fixed bytes and a four-byte length, so the property
    // list starts at d[8:].
    return testsupport::ShellOutput(
        "python3 -c \"import plistlib,sys; d=open(sys.argv[1],'rb').read(); c=plistlib.loads(d[8:])['1'];"
        " [print(i.get('string')) for i in c['items']]; print('title=' + c.get('title',''))\" " + raw);
  }
};

TEST_F(EditMode, EnteringAndLeavingRewriteEveryRowAndTheToolbarLayout) {
  SyncWin& w = ShowClips(4);
  // Two rows get marks of their own first, so the four equal marks below show that entering
  // rewrites rows whatever they held.
  w.ListD->SetCell(1, 1, "1");
  w.ListD->SetCell(2, 1, "2");
  w.lec->SetSaveIconS(true);
  w.DoEditModeSelItemEdit();
  EXPECT_TRUE(w.mEditMode);
  EXPECT_EQ(w.lec->mEditMode, 1);
  EXPECT_EQ(w.mLastSelect, -1);
  EXPECT_EQ(States(w), (Strings{"3", "3", "3", "3"}));
  for (RavBtnCV* b : {w.lec->SendBtn(), w.lec->ClearBtn(), w.lec->GroupBtn(), w.lec->MoveBtn()}) {
    EXPECT_TRUE(b->Visible());
    EXPECT_FALSE(b->Enabled());
  }
  // A count that matches no checked row, to show that leaving sets it to zero by itself.
  w.mSelCount = 3;
  w.DoEditModeSelItemCancel();
  EXPECT_FALSE(w.mEditMode);
  EXPECT_EQ(w.mSelCount, 0);
  EXPECT_EQ(w.lec->mEditMode, 0);
  EXPECT_TRUE(w.lec->SaveBtnS()->Enabled());
  EXPECT_EQ(States(w), (Strings{"0", "0", "0", "0"}));
}

TEST_F(EditMode, ChecksFollowTheShiftRuleAndTheButtonsTheCount) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> clicks;  // row, Shift held
    Strings states;                            // of 8 rows
  };
  // A click flips its row; with Shift, the rows from the anchor to it all take the clicked row's
  // new mark rather than flipping one by one. In the last case rows 1 to 4 are checked, then 6;
  // Shift on 3 unchecks 3, so 3 to 6 end unchecked, row 5 included, and only 1 and 2 stay checked.
  const Case cases[] = {
      {"anchor 2, Shift on 6", {{2, false}, {6, true}}, {"3", "3", "2", "2", "2", "2", "2", "3"}},
      {"anchor 6, Shift on 2", {{6, false}, {2, true}}, {"3", "3", "2", "2", "2", "2", "2", "3"}},
      {"Shift on the anchor itself", {{4, false}, {4, true}}, {"3", "3", "3", "3", "3", "3", "3", "3"}},
      {"Shift right after entering", {{5, true}}, {"3", "3", "3", "3", "3", "2", "3", "3"}},
      {"unchecking part of a range", {{1, false}, {4, true}, {6, false}, {3, true}}, {"3", "2", "2", "3", "3", "3", "3", "3"}},
  };
  SyncWin& w = ShowClips(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entering again resets the anchor to -1. Without that, "Shift right after entering" would run
    // from row 4, the anchor of the case before, and check two rows.
    w.DoEditModeSelItemEdit();
    for (auto [row, shift] : c.clicks) w.EditModeCheckRow(row, shift);
    EXPECT_EQ(States(w), c.states);
    EXPECT_EQ(w.mLastSelect, c.clicks.back().first);
    w.DoEditModeSelItemCancel();
  }
}

TEST_F(EditMode, ARowAddedDuringEditModeCannotBeChecked) {
  SyncWin& w = ShowClips(4);
  // A second list makes Move possible.
  ClipDataModule::gClipDataFile = {std::make_shared<ClipDataFileClass>(), std::make_shared<ClipDataFileClass>("Other")};
  w.DoEditModeSelItemEdit();
  w.EditModeCheckRow(2, false);
  EXPECT_TRUE(w.lec->ClearBtn()->Enabled());
  EXPECT_TRUE(w.lec->MoveBtn()->Enabled());
  EXPECT_FALSE(w.lec->GroupBtn()->Enabled());
  EXPECT_FALSE(w.lec->SendBtn()->Enabled());  // no link
  // The new clip goes on top with mark "0", and the checked row moves from 2 to 3 with its mark.
  SnapquilModule::DataAddList(TextClip("arrived"), true);
  ASSERT_EQ(States(w), (Strings{"0", "3", "3", "2", "3"}));
  // Mark "0" makes a row deaf to clicks even in edit mode, with or without Shift, so the other
  // marks stay as they are too.
  w.EditModeCheckRow(0, false);
  w.EditModeCheckRow(0, true);
  EXPECT_EQ(States(w), (Strings{"0", "3", "3", "2", "3"}));
  // Grouping needs a second checked row, while one was enough for Clear and Move.
  w.EditModeCheckRow(4, false);
  EXPECT_TRUE(w.lec->GroupBtn()->Enabled());
  w.EditModeCheckRow(4, false);
  EXPECT_FALSE(w.lec->GroupBtn()->Enabled());
}

TEST_F(EditMode, GroupingRows035AndUngroupingIt) {
  SyncWin& w = ShowClips(7);
  w.DoEditModeSelItemEdit();
  for (int row : {0, 3, 5}) w.EditModeCheckRow(row, false);
  w.DoDataGroup();
  EXPECT_FALSE(w.mEditMode);
  ASSERT_EQ(gData.size(), 5u);
  // The group takes the top row and shows the text of its first item, c0; the rows left over keep
  // their order.
  EXPECT_EQ(Texts(), (Strings{"c0", "c1", "c2", "c4", "c6"}));
  EXPECT_EQ(States(w), (Strings{"0", "0", "0", "0", "0"}));
  EXPECT_EQ(gData[0]->mItemCount, 3);
  EXPECT_EQ(gData[0]->mTitle, "");
  EXPECT_EQ(w.GetCountItems(*gData[0]), 3);
  EXPECT_EQ(w.GetCountItems(*gData[1]), 1);
  EXPECT_EQ(PlistItems(*gData[0]), "c0\nc3\nc5\ntitle=\n");

  // A group with a single clip: the group's items first, then the clip; ungrouped the items come
  // to the top in reverse.
  w.DoEditModeSelItemEdit();
  w.EditModeCheckRow(0, false);
  w.EditModeCheckRow(1, false);
  w.DoDataGroup();
  ASSERT_EQ(gData[0]->mItemCount, 4);
  EXPECT_EQ(PlistItems(*gData[0]), "c0\nc3\nc5\nc1\ntitle=\n");
  // Ungrouping works on the pressed row, not on checked ones, so no edit mode is needed here.
  w.mSelListIndex = 0;
  w.DoDataUngroup();
  EXPECT_EQ(Texts(), (Strings{"c1", "c5", "c3", "c0", "c2", "c4", "c6"}));
  for (const auto& c : gData) EXPECT_EQ(c->mTitle, "");
}

TEST_F(EditMode, MoreThanEightyItemsAreRefusedAndNothingIsLost) {
  std::vector<std::shared_ptr<DataClass>> eighty = Numbered(80, "g");
  std::shared_ptr<DataClass> group = SnapquilModule::CreateSnapquilBindData(eighty, "");
  ASSERT_EQ(group->mItemCount, 80);
  gData = {TextClip("single"), group, TextClip("other")};
  SyncWin& w = Show();
  w.DoEditModeSelItemEdit();
  w.EditModeCheckRow(0, false);
  w.EditModeCheckRow(1, false);
  // The single clip and the group's 80 items make 81, one over the limit.
  w.DoDataGroup();
  EXPECT_EQ(messages.size(), 1u);
  ASSERT_EQ(gData.size(), 3u);
  // The same object, not an equal copy: a refusal must leave the list untouched. The marks and
  // edit mode stay as well, so the user can change the choice and try again.
  EXPECT_EQ(gData[1], group);
  EXPECT_EQ(Texts()[0], "single");
  EXPECT_EQ(States(w), (Strings{"2", "2", "3"}));
  EXPECT_TRUE(w.mEditMode);

  // Eighty in all is a group.
  w.EditModeCheckRow(0, false);
  // Only the group is checked now, so the total is exactly 80 and passes. It moves to the top,
  // which puts "single" in row 1.
  w.DoDataGroup();
  EXPECT_EQ(messages.size(), 1u);
  ASSERT_EQ(gData.size(), 3u);
  EXPECT_EQ(gData[0]->mItemCount, 80);
  EXPECT_EQ(Texts()[1], "single");
}

TEST_F(EditMode, UngroupKeepsAClipThatGivesNoItemsAndChecksTheRow) {
  gData = Numbered(2);
  // Only the message is spoiled; the clip keeps its text, so Texts still finds "c1".
  gData[1]->mRaw = "not a message";
  SyncWin& w = Show();
  // Row 1 holds the spoiled clip, -1 is no row, 2 is the first index past the end and 7 lies well
  // beyond it. None of them may change the list.
  for (int row : {1, -1, 2, 7}) {
    SCOPED_TRACE(row);
    w.mSelListIndex = row;
    w.DoDataUngroup();
    EXPECT_EQ(Texts(), (Strings{"c0", "c1"}));
  }
  EXPECT_EQ(w.GetCountItems(*gData[1]), 1);
  EXPECT_FALSE(w.DoSeparateData(gData[1]));
}

// A group from elsewhere (Python's plistlib writes it) of more than 80 items, with picture items
// that do not show (past the pixel budget, a type the program does not read): ungrouping keeps
// every item, those pictures as clips of their bytes without value. A group of more items than
// one ungrouping adds (a message may name one item a thousand times) stays whole, and the user
// is told why.
TEST_F(EditMode, UngroupKeepsEveryItemOrTheGroupAndSaysWhy) {
  ASSERT_EQ(testsupport::ShellOutput("convert -size 40x30 xc:orange '" + folder + "/small.png' && "
                                     "convert -size 300x300 xc:navy '" + folder + "/big.png' && echo ok"),
            "ok\n");
  const char odd[] = "RIFF\x10\x00\x00\x00WEBPVP8 not a picture of ours";
  // The length is given because the zero bytes inside would end a C string early; the -1 leaves
  // out the closing zero.
  picturetest::WriteFile(folder + "/odd.webp", std::string(odd, sizeof odd - 1));
  // Texts t0 to t<texts-1>, the three pictures after t0, then the last text named again and again.
  auto group = [&](int texts, int again) {
    // Python reads the pictures from the folder and writes the header and list into group.bin. The
    // repeats are one dict object, which plistlib stores once and refers to again, so a thousand
    // of them add little to the file.
    const std::string raw = folder + "/group.bin";
    const std::string made = testsupport::ShellOutput(
        "python3 -c \"import plistlib,struct,sys; d=sys.argv[1]; n=int(sys.argv[2]);"
        " items=[{'string': 't%d' % i} for i in range(n)]; items+=[items[-1]]*int(sys.argv[3]);"
        " items[1:1]=[{'imageData': open(d+'/'+f,'rb').read(), 'string': f} for f in ('small.png','big.png','odd.webp')];"
        " b=plistlib.dumps({'1': {'items': items, 'title': ''}}, fmt=plistlib.FMT_BINARY);"
        " open(d+'/group.bin','wb').write(b'\\x00HTP'+struct.pack('<I',len(b))+b)\" '" + folder + "' " +
        std::to_string(texts) + " " + std::to_string(again) + " 2>&1 && echo made");
    EXPECT_EQ(made, "made\n");
    return std::make_shared<DataClass>(DataValue(std::string("t0")), "", picturetest::ReadFile(raw), "", "", "");
  };
  // The budget is 1200 pixels, just what small.png needs, so a picture right at the limit still
  // decodes. big.png has 90000.
  platform::SetPictureDecodeLimit(40 * 30);  // big.png is past the budget
  struct Case {
    const char* name;
    int texts, again;
    bool ungrouped;
  };
  for (const Case& c : {Case{"100 texts and three pictures", 100, 0, true},
                        Case{"a text named 1001 times", 1, 1000, false}}) {
    SCOPED_TRACE(c.name);
    messages.clear();
    auto g = group(c.texts, c.again);
    // The 3 stands for the pictures: 103 items in the first case, 1004 in the second.
    const int items = c.texts + c.again + 3;
    ASSERT_EQ(g->mItemCount, items);
    gData = {g, TextClip("below")};
    SyncWin& w = Show();
    w.mSelListIndex = 0;
    w.DoDataUngroup();
    // Its pictures decode in the line of clip commands.
    ASSERT_TRUE(testsupport::WaitFor([] { return !clip_commands::Busy(); }, 20000));
    if (!c.ungrouped) {
      ASSERT_EQ(gData.size(), 2u);
      EXPECT_EQ(gData[0], g);
      ASSERT_EQ(messages.size(), 1u);
      // The message has to name the number of items, here 1004.
      EXPECT_NE(messages[0].find(std::to_string(items)), std::string::npos) << messages[0];
    } else {
      EXPECT_TRUE(messages.empty());
      // The group's row is replaced by its items: 103 of them and "below" make 104 rows.
      ASSERT_EQ(gData.size(), std::size_t(items + 1));
      EXPECT_EQ(w.ListD->ListCount(), static_cast<int>(gData.size()));
      // Each item goes on top of the one before, so the last text, t99, ends in row 0 and t0 in
      // row 102.
      EXPECT_EQ(TextOf(*gData[0]), "t" + std::to_string(c.texts - 1));
      EXPECT_EQ(TextOf(*gData[std::size_t(items - 1)]), "t0");
      EXPECT_EQ(TextOf(*gData.back()), "below");
      // Just above t0, top down: odd.webp, big.png, small.png.
      struct Picture {
        const char* file;
        const char* title;
        bool shown;
      };
      const Picture pictures[] = {{"odd.webp", "odd", false}, {"big.png", "big", false}, {"small.png", "small", true}};
      for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(pictures[k].file);
        // With 103 items this is row 99 for odd.webp, 100 for big.png and 101 for small.png, the
        // reverse of their order in the group.
        const DataClass& clip = *gData[std::size_t(items - 4 + k)];
        EXPECT_EQ(clip.mStrPic, picturetest::ReadFile(folder + "/" + pictures[k].file));
        EXPECT_EQ(clip.mTitle, pictures[k].title);
        EXPECT_EQ(clip.mDataType, 1);
        // An undecoded picture is still of the picture type and keeps its bytes; it only lacks a
        // decoded picture in mData.
        EXPECT_EQ(std::holds_alternative<std::shared_ptr<platform::Picture>>(clip.mData), pictures[k].shown);
      }
    }
    w.Close();
    testsupport::Settle(100);
  }
  // The limit outlives the window, so it is raised again for the tests that follow.
  platform::SetPictureDecodeLimit(std::int64_t(64) * 1024 * 1024);
}

TEST_F(EditMode, DeletingCheckedRowsOrThePressedOne) {
  SyncWin& w = ShowClips(10);
  w.DoEditModeSelItemEdit();
  for (int row : {1, 2, 4}) w.EditModeCheckRow(row, false);
  w.DoDataDelete();
  EXPECT_EQ(Texts(), (Strings{"c0", "c3", "c5", "c6", "c7", "c8", "c9"}));
  EXPECT_FALSE(w.mEditMode);
  EXPECT_EQ(States(w), Strings(7, "0"));

  struct Case {
    const char* name;
    int pressed;
    Strings left;
    int selected;
  };
  // Each case goes on with the list the one before left. Row 3 is c6; once it is gone the
  // selection is on row 3 again, now c7. Removing the last row, c9, leaves nothing to take its
  // place, hence -1.
  const Case cases[] = {
      {"row 3", 3, {"c0", "c3", "c5", "c7", "c8", "c9"}, 3},
      {"the last row", 5, {"c0", "c3", "c5", "c7", "c8"}, -1},
      {"a press on no row", -1, {"c0", "c3", "c5", "c7", "c8"}, -1},
      {"past the end", 9, {"c0", "c3", "c5", "c7", "c8"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the selection cleared, whatever is selected afterwards was set by the delete.
    w.ListD->SetListIndex(-1);
    w.mSelListIndex = c.pressed;
    // This points at c0, so a delete that followed it and not the pressed row would lose c0 and
    // show up in Texts.
    w.mClipMyData = gData[0];
    w.DoDataDelete();
    EXPECT_EQ(Texts(), c.left);
    EXPECT_EQ(w.ListD->ListCount(), static_cast<int>(gData.size()));
    EXPECT_EQ(w.ListD->ListIndex(), c.selected);
  }
}

TEST_F(EditMode, RemovalsKeepThePressedRowAndTheAnchorOnTheirClips) {
  SyncWin& w = ShowClips(10);
  // The clip a row index stands for, "none" for -1.
  auto clipAt = [&](int row) {
    if (row < 0) return std::string("none");
    if (row >= static_cast<int>(gData.size())) return "row " + std::to_string(row) + " past the end";
    // A group shows its first item's text and could pass for a plain clip, so it is told apart by
    // its item count.
    return gData[static_cast<std::size_t>(row)]->mItemCount > 1 ? std::string("group") : TextOf(*gData[row]);
  };
  struct Step {
    const char* name;
    int pressed;
    std::vector<int> clicks;  // in edit mode; the last one is the anchor
    void (SyncWin::*remove)();
    const char *pressedClip, *anchorClip;
  };
  // Clicking a row twice leaves it unchecked and the anchor on it.
  const Step steps[] = {
      {"deleting rows above both", 8, {1, 2, 9, 9}, &SyncWin::DoDataDelete, "c8", "c9"},
      {"grouping rows above both", 4, {0, 2, 7, 7}, &SyncWin::DoDataGroup, "c6", "c9"},
      {"deleting the pressed and the anchor rows", 2, {2, 4}, &SyncWin::DoDataDelete, "none", "none"},
      {"ungrouping the pressed row", 0, {}, &SyncWin::DoDataUngroup, "none", "none"},
  };
  // The steps share one list. The first removes c1 and c2, so pressed row 8 becomes 6, still c8.
  // The second takes c0 and c4 out and puts a group on top, a net shift of one: row 4 becomes 3,
  // still c6. The third deletes c5 and c7, the very rows pressed and anchored, so both indices
  // become -1.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    w.mSelListIndex = s.pressed;
    // The ungrouping step has no clicks and runs outside edit mode, with the anchor still at -1
    // from the step before.
    if (!s.clicks.empty()) {
      w.DoEditModeSelItemEdit();
      for (int row : s.clicks) w.EditModeCheckRow(row, false);
    }
    (w.*s.remove)();
    EXPECT_EQ(clipAt(w.mSelListIndex), s.pressedClip);
    EXPECT_EQ(clipAt(w.mLastSelect), s.anchorClip);
  }
  EXPECT_EQ(Texts(), (Strings{"c4", "c0", "c3", "c6", "c8", "c9"}));
}

TEST_F(EditMode, ListArrowsMoveTheSelectionAndThePressedRow) {
  SyncWin& w = ShowClips(12);
  struct Step {
    bool down;
    int from, to, scroll;
  };
  // Where the selection moves, the list scrolls to two rows above the new one, but not below 0:
  // row 7 gives 5, row 1 gives 0. Down on the last row stays there, and up from row 0 clears the
  // selection.
  const Step steps[] = {{true, -1, 0, 0}, {true, 6, 7, 5}, {false, 2, 1, 0}, {true, 11, 11, -1}, {false, 0, -1, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.from) + (s.down ? " down" : " up"));
    w.ListD->SetListIndex(s.from);
    // No step expects a scroll to 3, so a position of 3 afterwards means the list did not scroll;
    // -1 in the table asks for that.
    w.ListD->SetScrollPosition(3);
    w.mSelListIndex = s.from;
    w.lec_ListUpDown(s.down);
    EXPECT_EQ(w.ListD->ListIndex(), s.to);
    EXPECT_EQ(w.mSelListIndex, s.to);
    EXPECT_EQ(w.ListD->ScrollPosition(), s.scroll >= 0 ? s.scroll : 3);
  }
}

}  // namespace

namespace {

using namespace clipwindow;
using SnapquilModule::gData;

TEST_F(EditMode, TheSingleClipButtonsFollowTheSelectionOutsideEditMode) {
  gData = Numbered(3);
  gData.insert(gData.begin() + 1, SnapquilModule::CreateSnapquilBindData(Numbered(2, "g"), ""));
  SyncWin& w = Show();
  struct Case {
    int row;
    bool clear, ungroup, save;
  };
  // The rows are c0, the group, c1 and c2. A group can be ungrouped but not saved, a plain clip
  // the other way round, and no selection turns all of them off.
  const Case cases[] = {{0, true, false, true}, {1, true, true, false}, {-1, false, false, false}, {3, true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    w.ListD->SetListIndex(c.row);
    EXPECT_EQ(w.lec->ClearBtnS()->Enabled(), c.clear);
    EXPECT_EQ(w.lec->UnGroupBtnS()->Enabled(), c.ungroup);
    EXPECT_EQ(w.lec->SaveBtnS()->Enabled(), c.save);
    EXPECT_FALSE(w.lec->SendBtnS()->Enabled());  // no link
  }
  // In edit mode the selection leaves them alone.
  w.ListD->SetListIndex(1);
  w.DoEditModeSelItemEdit();
  w.ListD->SetListIndex(0);
  w.DoEditModeSelItemCancel();
  // The buttons still stand as row 1, the group, set them, although row 0 was selected during edit
  // mode.
  EXPECT_TRUE(w.lec->UnGroupBtnS()->Enabled());
  EXPECT_FALSE(w.lec->SaveBtnS()->Enabled());
}

}  // namespace
