/*
 * Lays out the strip and passes presses on its function button and arrows to the owner as events.
 * The two arrows share their handlers and are told apart by the index each canvas carries. The
 * constructor builds and binds the controls; the backdrop waits until Open, which paints it at the
 * size the strip has by then.
 */
#include "ui/main/preview_toolbar_cc.h"

#include "core/resources.h"
#include "platform/exceptions.h"
#include "platform/log.h"

PreviewToolbarCC::PreviewToolbarCC() {
  // Made first so that it lies under the other controls; a press that reaches it goes to
  // MouseDown, which declines it.
  mSurface = &Add<platform::Canvas>("PreviewToolbarCC.Surface", 0, 0, 230, 33);
  mSurface->OnMouseDown = [this](int x, int y) { return MouseDown(x, y); };

  mPrevFuncCVB = &Add<platform::Canvas>("PrevFuncCVB", 10, 10, 16, 16);
  mPrevFuncCVB->EraseBackground = false;
  mPrevFuncCVB->SetBackdrop(SnapquilModule::data_edit_function());

  mPrevNumCVB.assign(2, nullptr);
  auto arrow = [this](int index, int left) {
    platform::Canvas& c = Add<platform::Canvas>("PrevNumCVB", left, 8, 18, 19);
    c.SetIndex(index);
    c.EraseBackground = false;
    c.OnMouseDown = [this, &c](int x, int y) { return PrevNumCVB_MouseDown(c, x, y); };
    c.OnMouseEnter = [this, &c] { PrevNumCVB_MouseEnter(c); };
    mPrevNumCVB[static_cast<std::size_t>(index)] = &c;
  };
  // The middle group has no gaps: the left arrow spans 117 to 135, the indicator 135 to 175 and
  // the right arrow 175 to 193.
  arrow(0, 117);

  mPrevNumST = &Add<platform::Label>("PrevNumST", 135, 10, 40, 20);
  mPrevNumST->SetText("12/99");
  mPrevNumST->SetTextAlign(platform::Label::AlignCenter);
  mPrevNumST->SetTextColor(0xFFFFFF);
  mPrevNumST->SetTextSize(10);
  mPrevNumST->SetBold(false);

  arrow(1, 175);

  mPrevFuncCVB->OnMouseDown = [this](int x, int y) { return PrevFuncCVB_MouseDown(x, y); };
  mPrevFuncCVB->OnMouseEnter = [this] { PrevFuncCVB_MouseEnter(); };
}

platform::Canvas* PreviewToolbarCC::PrevNumCVB(int index) const {
  if (index < 0 || index >= static_cast<int>(mPrevNumCVB.size()))
    throw platform::OutOfBoundsException("PrevNumCVB " + std::to_string(index));
  return mPrevNumCVB[static_cast<std::size_t>(index)];
}

void PreviewToolbarCC::Open() {
  platform::PicturePtr back = SnapquilModule::data_edit_bottom_toolbar230x();
  // The resource is stretched over a new picture of the strip's size; if it is missing, that is
  // logged and the undrawn picture still becomes the backdrop.
  auto p = platform::Picture::New(Width(), Height(), 24);
  if (back) p->Graphics()->DrawPicture(back, 0, 0, Width(), Height(), 0, 0, back->Width(), back->Height());
  else platform::DebugLog("PreviewToolbarCC: data_edit_bottom_toolbar230x missing");
  mSurface->SetBackdrop(p);
}

bool PreviewToolbarCC::MouseDown(int, int) { return false; }

bool PreviewToolbarCC::PrevNumCVB_MouseDown(platform::Canvas& member, int, int) {
  if (member.Index() == 0) {
    if (OnLeftArrowDown) OnLeftArrowDown();
  } else if (member.Index() == 1) {
    if (OnRightArrowDown) OnRightArrowDown();
  }
  return false;
}

void PreviewToolbarCC::PrevNumCVB_MouseEnter(platform::Canvas& member) {
  if (member.Enabled()) member.SetMouseCursor(platform::MouseCursor::FingerPointer);
}

bool PreviewToolbarCC::PrevFuncCVB_MouseDown(int, int) {
  if (OnDoFunction) OnDoFunction();
  return false;
}

void PreviewToolbarCC::PrevFuncCVB_MouseEnter() {
  if (mPrevFuncCVB->Enabled()) mPrevFuncCVB->SetMouseCursor(platform::MouseCursor::FingerPointer);
}
