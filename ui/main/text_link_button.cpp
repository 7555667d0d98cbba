/*
 * Carries a text label through one press as a link: MouseDown accepts the press, MouseDrag keeps
 * in mMd whether the pointer is inside, and MouseUp reads mMd to decide whether the action runs.
 */
#include "ui/main/text_link_button.h"

void RavBtnST::SetEnabled(bool enabled) { Label::SetEnabled(enabled); }

bool RavBtnST::Inside(int x, int y) const { return x >= 0 && x <= Width() && y >= 0 && y <= Height(); }

void RavBtnST::Open() {
  mOrgColor = TextColor();
  Label::Open();  // the owner's Open
}

void RavBtnST::MouseEnter() {
  if (Enabled()) SetMouseCursor(platform::MouseCursor::FingerPointer);
}

bool RavBtnST::MouseDown(int, int) { return Enabled(); }

void RavBtnST::MouseDrag(int x, int y) {
  const bool inside = Inside(x, y);
  // Acts only when the pointer crosses the edge, so repeated reports on the same side change
  // nothing.
  if (inside && !mMd) {
    SetTextColor(kPressedColor);
    mMd = true;
  } else if (!inside && mMd) {
    SetTextColor(mOrgColor);
    mMd = false;
  }
}

void RavBtnST::MouseUp(int, int) {
  // A label disabled while held stays silent.
  if (mMd && Enabled()) {
    platform::CatchAndLog(Name() + ".Action", [this] { Action(); });
  }
  SetTextColor(mOrgColor);
  mMd = false;
}

void RavBtnST::Action() {
  if (OnAction) OnAction();
}
