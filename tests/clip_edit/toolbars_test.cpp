// The three toolbars of the clip list and the preview on a display with a window manager: their
// layouts, the one button each setter touches, the events real presses (xdotool) raise, and the
// edit toolbar's pixels against ImageMagick's composition of the same resource pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/clip_catalogue.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "platform/platform.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "ui/main/list_edit_cc.h"
#include "ui/main/picture_button.h"
#include "ui/main/preview_function_cc.h"
#include "ui/main/preview_toolbar_cc.h"
#include "ui/main/text_link_button.h"

namespace {

using testsupport::Settle;
using testsupport::ShellOutput;
namespace wt = windowtest;

std::string Resource(const std::string& name) { return std::string(SNAPQUIL_BINARY_DIR) + "/Resources/" + name + ".png"; }

// Clicks the middle of a control sitting in a container placed at (ox, oy) of the window.
void Click(platform::Window& w, const platform::Control& c, int ox, int oy, int dx = -1, int dy = -1) {
  // A negative dx or dy aims at the middle, while 0 or more counts from the control's left or top
  // edge. For a control at left 10 and 24 wide in a container at ox 0, -1 gives x 22 and 6 gives x
  // 16.
  wt::MoveTo(w, ox + c.Left() + (dx < 0 ? c.Width() / 2 : dx), oy + c.Top() + (dy < 0 ? c.Height() / 2 : dy));
  Settle(60);
  wt::Press();
  Settle(120);
  wt::Release();
  Settle(150);
}

// Each test adds its own toolbar to the bare window w, after SetUp has set the module state the
// toolbar shows. The window is closed before that state is reset.
class Toolbars : public ::testing::Test {
 protected:
  void SetUp() override {
    SnapquilModule::ResetState();
    SnapquilModule::gPlaySound = false;
    ClipDataModule::gTargetClipdataName = "Work notes";
    w.SetBounds(200, 150, 230, 260);
    w.SetBackdrop(wt::Solid(230, 260, 0x808080));
  }
  void TearDown() override {
    w.Close();
    Settle(100);
    SnapquilModule::ResetState();
  }
  platform::Window w;
};

// The eight action buttons by name.
std::map<std::string, RavBtnCV*> Buttons(ListEditCC& t) {
  // The last letter of a name tells the layout: a final S belongs to the normal one, no S to the
  // edit one. The tests rely on this, so a new button has to follow it. The map is built anew at
  // each call, but its pointers lead to the live buttons.
  return {{"SaveBtnS", t.SaveBtnS()},   {"ClearBtnS", t.ClearBtnS()}, {"UnGroupBtnS", t.UnGroupBtnS()},
          {"SendBtnS", t.SendBtnS()},   {"MoveBtn", t.MoveBtn()},     {"ClearBtn", t.ClearBtn()},
          {"GroupBtn", t.GroupBtn()},   {"SendBtn", t.SendBtn()}};
}

TEST_F(Toolbars, EditToolbarLayoutsAndTheOneButtonEachSetterTouches) {
  // Set before the toolbar is made; the list arrows are then expected hidden, and the next test
  // sets it true and expects them shown.
  SnapquilModule::gShowArrowForListScroll = false;
  ListEditCC& t = w.Add<ListEditCC>("lec", 0, 0, 230, 33);
  std::vector<std::string> events;
  t.OnDoEdit = [&] { events.push_back("DoEdit"); };
  t.OnDoEditCancel = [&] { events.push_back("DoEditCancel"); };
  wt::ShowAndWait(w);

  // After opening: the normal layout, its buttons moved up to row 6 and disabled.
  EXPECT_EQ(t.mEditMode, 0);
  EXPECT_EQ(t.ClipDataST()->Text(), "Work notes");
  EXPECT_FALSE(t.ListDAD()->Visible());
  EXPECT_EQ(t.EditBtnHelpTag(), "");
  for (auto& [name, b] : Buttons(t)) {
    SCOPED_TRACE(name);
    const bool normal = name.back() == 'S';
    EXPECT_EQ(b->Top(), 6);
    EXPECT_EQ(b->Visible(), normal);
    EXPECT_FALSE(b->Enabled());
  }
  EXPECT_TRUE(t.EditBtn()->Enabled());

  // A disabled button raises nothing; the edit button raises DoEdit and leaves the layout alone.
  Click(w, *t.SaveBtnS(), 0, 0);
  Click(w, *t.EditBtn(), 0, 0);
  EXPECT_EQ(events, std::vector<std::string>{"DoEdit"});
  EXPECT_EQ(t.mEditMode, 0);

  // Each setter changes its own button only, whichever layout is shown.
  const std::vector<std::pair<std::string, std::function<void(bool)>>> setters = {
      {"SaveBtnS", [&](bool e) { t.SetSaveIconS(e); }},     {"ClearBtnS", [&](bool e) { t.SetClearIconS(e); }},
      {"UnGroupBtnS", [&](bool e) { t.SetUnGroupIconS(e); }}, {"SendBtnS", [&](bool e) { t.SetSendIconS(e); }},
      {"MoveBtn", [&](bool e) { t.SetMoveIcon(e); }},       {"ClearBtn", [&](bool e) { t.SetClearIcon(e); }},
      {"GroupBtn", [&](bool e) { t.SetGroupIcon(e); }},     {"SendBtn", [&](bool e) { t.SetSendIcon(e); }}};
  for (bool editLayout : {false, true}) {
    t.EditMode(editLayout);
    for (const auto& [name, set] : setters) {
      SCOPED_TRACE(name + (editLayout ? " in the edit layout" : " in the normal layout"));
      std::map<std::string, bool> before;
      // The states before the call are the yardstick for the other seven buttons. In the round for
      // "MoveBtn", MoveBtn has to be enabled afterwards, and SendBtn has to equal
      // before["SendBtn"].
      for (auto& [other, b] : Buttons(t)) before[other] = b->Enabled();
      set(true);
      for (auto& [other, b] : Buttons(t)) EXPECT_EQ(b->Enabled(), other == name ? true : before[other]) << other;
      set(false);
      EXPECT_FALSE(Buttons(t)[name]->Enabled());
    }
  }

  // The edit layout starts with its four buttons disabled; the normal layout comes back as set.
  t.EditMode(false);
  // Two normal buttons are enabled before the switch, to find out below what a trip through the
  // edit layout does to them.
  t.SetSaveIconS(true);
  t.SetSendIconS(true);
  t.EditMode(true);
  t.SetGroupIcon(true);
  // A second switch to the layout already shown: GroupBtn was enabled just before, and the loop
  // below expects it disabled again, so the call may not return early when the mode is unchanged.
  t.EditMode(true);
  EXPECT_EQ(t.mEditMode, 1);
  EXPECT_EQ(t.EditBtnHelpTag(), "Cancel edit mode");
  EXPECT_EQ(t.EditBtn()->Backdrop(), SnapquilModule::dataEditCancel());
  for (auto& [name, b] : Buttons(t)) {
    SCOPED_TRACE(name);
    EXPECT_EQ(b->Visible(), name.back() != 'S');
    if (name.back() != 'S') {
      EXPECT_FALSE(b->Enabled());
    }
  }
  t.SetSendIconS(false);  // hidden: nothing to see, kept for the normal layout
  t.SetMoveIcon(true);
  EXPECT_EQ(t.MoveBtn()->Backdrop(), SnapquilModule::FolderBtnPicS());
  t.SetMoveIcon(false);
  EXPECT_EQ(t.MoveBtn()->Backdrop(), SnapquilModule::FolderBtnPicD());
  Click(w, *t.EditBtn(), 0, 0);
  EXPECT_EQ(events, (std::vector<std::string>{"DoEdit", "DoEditCancel"}));

  t.EditMode(false);
  EXPECT_EQ(t.EditBtnHelpTag(), "Edit mode");
  // SaveBtnS was enabled before the edit layout came up and returns so. SendBtnS was disabled
  // while hidden, so it comes back disabled, with the matching picture. ClearBtnS was last
  // switched off in the setter loop.
  EXPECT_TRUE(t.SaveBtnS()->Enabled());
  EXPECT_FALSE(t.SendBtnS()->Enabled());
  EXPECT_EQ(t.SendBtnS()->Backdrop(), SnapquilModule::SendBtnPicD());
  EXPECT_FALSE(t.ClearBtnS()->Enabled());
}

TEST_F(Toolbars, EditToolbarPressesBecomeTheirEvents) {
  SnapquilModule::gShowArrowForListScroll = true;
  ListEditCC& t = w.Add<ListEditCC>("lec", 0, 40, 230, 33);
  std::vector<std::string> events;
  // The inner lambda copies the name pointer, which leads to a string literal, so it stays valid
  // after note has returned; a reference to the parameter would dangle. The events vector outlives
  // the presses and is taken by reference.
  auto note = [&](const char* name) { return [&events, name] { events.push_back(name); }; };
  t.OnDoGroup = note("DoGroup");
  t.OnDoClear = note("DoClear");
  t.OnDoClearS = note("DoClearS");
  t.OnDoUnGroupS = note("DoUnGroupS");
  t.OnDoSaveS = note("DoSaveS");
  t.OnDoSend = note("DoSend");
  t.OnDoSendS = note("DoSendS");
  t.OnDoMove = note("DoMove");
  t.OnActionSelectClip = note("ActionSelectClip");
  t.OnListUpDown = [&](bool down) { events.push_back(down ? "Down" : "Up"); };
  // Its entry is absent from the expected list at the end, so the test also fails if one of these
  // presses asks for the mode.
  t.OnIsEditMode = [&] {
    events.push_back("IsEditMode");
    return false;
  };
  wt::ShowAndWait(w);
  EXPECT_TRUE(t.ListDAD()->Visible());

  for (auto* b : {t.SaveBtnS(), t.ClearBtnS(), t.UnGroupBtnS(), t.SendBtnS()}) {
    b->SetEnabled(true);
    Click(w, *b, 0, 40);
  }
  // The same control is pressed twice: 4 pixels below its top gives "Up", 19 pixels below gives
  // "Down".
  Click(w, *t.ListDAD(), 0, 40, 6, 4);
  Click(w, *t.ListDAD(), 0, 40, 6, 19);
  // This click and the press on the bare strip after it account for a single ActionSelectClip
  // between them.
  Click(w, *t.ClipDataST(), 0, 40, 10, 9);
  wt::MoveTo(w, 60, 40 + 3);  // the strip itself, outside every control
  wt::Press();
  Settle(100);
  wt::Release();
  // The switch comes before the buttons are enabled, since entering the edit layout disables its
  // four buttons and their presses would raise nothing.
  t.EditMode(true);
  for (auto* b : {t.MoveBtn(), t.ClearBtn(), t.GroupBtn(), t.SendBtn()}) {
    b == t.MoveBtn() ? t.SetMoveIcon(true) : b->SetEnabled(true);
    Click(w, *b, 0, 40);
  }
  Settle(150);
  EXPECT_EQ(events, (std::vector<std::string>{"DoSaveS", "DoClearS", "DoUnGroupS", "DoSendS", "Up", "Down",
                                              "ActionSelectClip", "DoMove", "DoClear", "DoGroup", "DoSend"}));
}

TEST_F(Toolbars, EditLayoutLooksAsTheResourcePicturesComposed) {
  ListEditCC& t = w.Add<ListEditCC>("lec", 0, 0, 230, 33);
  wt::ShowAndWait(w);
  t.EditMode(true);
  // Clear and Group are enabled, Move and Send stay disabled, so one capture covers both kinds of
  // picture. The composition below has to name the same mix.
  t.SetClearIcon(true);
  t.SetGroupIcon(true);
  Settle(400);
  const std::string dir = testsupport::ScratchDir("toolbar_pixels");
  // The button row only: the list name's text is the toolkit's.
  wt::CaptureWindow(w, 96, 0, 134, 33, dir + "/shown.png");
  const std::string composed = dir + "/composed.png";
  // The crop starts at x 96, as the capture does, so each offset is a window position less 96: +26
  // stands for x 122. The +6 is the row the buttons move to on opening.
  const std::string cmd = "convert " + Resource("data_edit_bottom_button230x") + " -crop 134x33+96+0 +repage " +
                          Resource("FolderBtnPicD") + " -geometry +1+6 -composite " + Resource("dateEditDeleteBtnS") +
                          " -geometry +26+6 -composite " + Resource("dataEditGroupBtnS") +
                          " -geometry +51+6 -composite " + Resource("SendBtnPicD") + " -geometry +76+6 -composite " +
                          Resource("dataEditCancel") + " -geometry +104+6 -composite -alpha off " + composed;
  // Stops here if convert fails, as there would be no composed picture to compare with.
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const std::string ae = ShellOutput("compare -metric AE -fuzz 2% " + dir + "/shown.png " + composed +
                                     " null: 2>&1");
  // Some ImageMagick versions print more after the count, so just the leading digits are compared.
  // An error text without a leading digit gives an empty string, which fails too.
  EXPECT_EQ(ae.substr(0, ae.find_first_not_of("0123456789")), "0") << ae;
}

TEST_F(Toolbars, PreviewToolbarRaisesOnThePressWhateverTheArrowsState) {
  PreviewToolbarCC& t = w.Add<PreviewToolbarCC>("ptc", 0, 100, 230, 33);
  std::vector<std::string> events;
  t.OnLeftArrowDown = [&] { events.push_back("Left"); };
  t.OnRightArrowDown = [&] { events.push_back("Right"); };
  t.OnDoFunction = [&] { events.push_back("Function"); };
  wt::ShowAndWait(w);
  EXPECT_EQ(t.PrevNumST()->Text(), "12/99");
  // The two arrows adjoin the number without a gap: the left one ends where the label starts, and
  // the label ends where the right one starts.
  EXPECT_EQ(t.PrevNumCVB(0)->Left() + t.PrevNumCVB(0)->Width(), t.PrevNumST()->Left());
  EXPECT_EQ(t.PrevNumST()->Left() + t.PrevNumST()->Width(), t.PrevNumCVB(1)->Left());
  // The arrows have the indexes 0 and 1; the next one throws instead of returning a null pointer.
  EXPECT_THROW(t.PrevNumCVB(2), platform::OutOfBoundsException);

  // The left arrow is disabled and gets the disabled picture, yet its press below still raises
  // "Left", unlike a disabled button of the edit toolbar. What differs is the cursor: Standard
  // here, FingerPointer over the right arrow.
  t.PrevNumCVB(0)->SetEnabled(false);
  t.PrevNumCVB(0)->SetBackdrop(SnapquilModule::data_edit_left_arrow_disable());
  t.PrevNumCVB(1)->SetBackdrop(SnapquilModule::data_edit_right_arrow_enable());
  // Held down: one event at the press, nothing at the release.
  wt::MoveTo(w, t.PrevNumCVB(1)->Left() + 9, 100 + 17);
  Settle(100);
  EXPECT_EQ(t.PrevNumCVB(1)->GetMouseCursor(), platform::MouseCursor::FingerPointer);
  wt::Press();
  Settle(400);
  // Checked while the button is still down, which proves that the press raises the event; the
  // final list holds one "Right", so the release added none.
  EXPECT_EQ(events, std::vector<std::string>{"Right"});
  wt::Release();
  Settle(150);
  Click(w, *t.PrevNumCVB(0), 0, 100);
  EXPECT_EQ(t.PrevNumCVB(0)->GetMouseCursor(), platform::MouseCursor::Standard);
  Click(w, *t.PrevFuncCVB(), 0, 100);
  // A click on the number adds nothing: the expected list ends with "Function" from the click
  // before.
  Click(w, *t.PrevNumST(), 0, 100);
  EXPECT_EQ(events, (std::vector<std::string>{"Right", "Left", "Function"}));
}

TEST_F(Toolbars, ActionPaletteRowsRaiseTheirIndexAndCancelHides) {
  PreviewFunctionCC& p = w.Add<PreviewFunctionCC>("pfc", 0, 60, 230, 139);
  std::vector<int> pressed;
  p.OnMouseDownAction = [&](int32_t index) { pressed.push_back(index); };
  wt::ShowAndWait(w);
  const std::string layoutCaption = "\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8\xE3\x82\x92\xE4\xBF\x9D\xE5\xAD\x98";
  // Both rows start with the same caption and the cancel label with none, before the test has set
  // any text.
  EXPECT_EQ(p.ActionST(0)->Text(), layoutCaption);
  EXPECT_EQ(p.ActionST(1)->Text(), layoutCaption);
  EXPECT_EQ(p.CancelST()->Text(), "");

  Click(w, *p.ActionCV(1), 0, 60);  // the top row
  Click(w, *p.ActionCV(0), 0, 60);
  // The index is the row's own number, not its place from the top: row 1 lies uppermost, so
  // pressing downwards gives 1, then 0.
  EXPECT_EQ(pressed, (std::vector<int>{1, 0}));
  // A row press leaves the palette open, so hiding it after a choice is up to whoever handles
  // OnMouseDownAction.
  EXPECT_TRUE(p.Visible());
  Click(w, *p.CancelCV(), 0, 60);
  EXPECT_FALSE(p.Visible());
  // Still two entries: cancelling hides the palette without raising OnMouseDownAction.
  EXPECT_EQ(pressed.size(), 2u);
}

}  // namespace
