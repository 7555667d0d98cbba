/*
 * Drives the button from mouse events: a drag report flips mMd and the picture when the pointer
 * crosses the edge, and the release reads mMd to decide whether Action runs.
 */
#include "ui/main/picture_button.h"

void RavBtnCV::SetButton(platform::PicturePtr enablePic, platform::PicturePtr disablePic, bool enabled) {
  mEnablePic = std::move(enablePic);
  mDisablePic = std::move(disablePic);
  SetEnabled(enabled);
}

void RavBtnCV::SetEnabled(bool enabled) {
  SetBackdrop(enabled ? mEnablePic : mDisablePic);
  Canvas::SetEnabled(enabled);
}

bool RavBtnCV::Inside(int x, int y) const { return x >= 0 && x <= Width() && y >= 0 && y <= Height(); }

void RavBtnCV::MouseEnter() {
  if (Enabled()) SetMouseCursor(platform::MouseCursor::FingerPointer);
}

// Leaves mMd alone, so only a drag report inside arms the button.
bool RavBtnCV::MouseDown(int, int) { return Enabled(); }

void RavBtnCV::MouseDrag(int x, int y) {
  const bool inside = Inside(x, y);
  if (inside && !mMd) {
    mMd = true;
    SetBackdrop(mDisablePic);
  } else if (!inside && mMd) {
    mMd = false;
    // Disabled while held: it keeps the disabled look.
    SetBackdrop(Enabled() ? mEnablePic : mDisablePic);
  }
}

void RavBtnCV::MouseUp(int, int) {
  // A button disabled while held stays silent and ends in its disabled look.
  if (mMd && Enabled()) {
    // An exception is logged here, so the lines below still restore the picture and clear mMd for
    // the next press.
    platform::CatchAndLog(Name() + ".Action", [this] { Action(); });
  }
  SetBackdrop(Enabled() ? mEnablePic : mDisablePic);
  mMd = false;
}

void RavBtnCV::Action() {
  if (OnAction) OnAction();
}
