/*
 * Builds the action palette on one backdrop canvas and turns presses into a sound plus an event or
 * a hide. Each row is a caption with a canvas laid over it, and that canvas takes the press. The
 * action canvases carry their row's index, which is how one shared handler tells the owner which
 * row was chosen.
 */
#include "ui/main/preview_function_cc.h"

#include <string>

#include "core/resources.h"
#include "platform/exceptions.h"

namespace {

void RowLabel(platform::Label& l, const std::string& text) {
  l.SetText(text);
  l.SetTextAlign(platform::Label::AlignCenter);
  l.SetBold(true);
  l.SetTextColor(0x131313);
  l.SetTextSize(11);
}

template <class T>
T* Member(const std::vector<T*>& members, int index, const char* name) {
  // Checks the index before the cast to an unsigned type, where -1 would turn into a huge number;
  // index 2 of two members throws with the text "ActionST 2".
  if (index < 0 || index >= static_cast<int>(members.size()))
    throw platform::OutOfBoundsException(std::string(name) + " " + std::to_string(index));
  return members[static_cast<std::size_t>(index)];
}

}  // namespace

PreviewFunctionCC::PreviewFunctionCC() {
  const std::string layoutCaption = "\xE3\x82\xA4\xE3\x83\xA1\xE3\x83\xBC\xE3\x82\xB8\xE3\x82\x92\xE4\xBF\x9D\xE5\xAD\x98";
  mCanvas1 = &Add<platform::Canvas>("Canvas1", 0, 0, 230, 139);
  mCanvas1->SetBackdrop(SnapquilModule::preview_function_board230());

  // Sized first because the members are stored by index, and row 1 gets its area before row 0.
  mActionST.assign(2, nullptr);
  mActionCV.assign(2, nullptr);
  auto caption = [&](int index, int top) {
    platform::Label& l = mCanvas1->Add<platform::Label>("ActionST", 15, top, 200, 20);
    l.SetIndex(index);
    RowLabel(l, layoutCaption);
    mActionST[static_cast<std::size_t>(index)] = &l;
  };
  auto area = [&](int index, int top) {
    // Spans its caption with room to spare: row 0's area covers 51 to 81 and its caption 58 to 78.
    platform::Canvas& c = mCanvas1->Add<platform::Canvas>("ActionCV", 8, top, 214, 30);
    c.SetIndex(index);
    c.EraseBackground = false;
    c.OnMouseDown = [this, &c](int x, int y) { return ActionCV_MouseDown(c, x, y); };
    mActionCV[static_cast<std::size_t>(index)] = &c;
  };

  caption(0, 58);
  mCancelST = &mCanvas1->Add<platform::Label>("CancelST", 15, 106, 200, 20);
  RowLabel(*mCancelST, "");
  mCancelCV = &mCanvas1->Add<platform::Canvas>("CancelCV", 8, 99, 214, 35);
  mCancelCV->EraseBackground = false;
  mCancelCV->OnMouseDown = [this](int x, int y) { return CancelCV_MouseDown(x, y); };
  caption(1, 18);
  area(1, 9);
  area(0, 51);
}

platform::Label* PreviewFunctionCC::ActionST(int index) const { return Member(mActionST, index, "ActionST"); }
platform::Canvas* PreviewFunctionCC::ActionCV(int index) const { return Member(mActionCV, index, "ActionCV"); }

bool PreviewFunctionCC::ActionCV_MouseDown(platform::Canvas& member, int, int) {
  SnapquilModule::PlaySound(SnapquilModule::data_cell_selected_m());
  if (OnMouseDownAction) OnMouseDownAction(member.Index());
  return true;
}

bool PreviewFunctionCC::CancelCV_MouseDown(int, int) {
  Cancel();
  return true;
}

void PreviewFunctionCC::Cancel() {
  SnapquilModule::PlaySound(SnapquilModule::data_cell_selected_m());
  SetVisible(false);
}
