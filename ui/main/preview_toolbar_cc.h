#pragma once
// PreviewToolbarCC: the strip along the bottom of the preview page, 230 x 33. A function button on
// the left; in the middle the page indicator between a previous-page and a next-page arrow. It
// holds no clip state: its owner sets the indicator's text and the arrows' pictures, enabled
// states and visibility, and hears of presses through three events, raised on the press itself
// (the press is not claimed, whatever the arrow's enabled state).
#include <functional>
#include <vector>

#include "platform/controls.h"

class PreviewToolbarCC : public platform::ContainerControl {
 public:
  PreviewToolbarCC();

  platform::Label* PrevNumST() const { return mPrevNumST; }
  // Member 0 the left arrow, 1 the right arrow; any other index throws OutOfBoundsException.
  platform::Canvas* PrevNumCVB(int index) const;
  platform::Canvas* PrevFuncCVB() const { return mPrevFuncCVB; }

  std::function<void()> OnLeftArrowDown, OnRightArrowDown, OnDoFunction;

 protected:
  // Builds the backdrop once; the owner does not hear of it.
  void Open() override;
  bool MouseDown(int x, int y) override;

 private:
  bool PrevNumCVB_MouseDown(platform::Canvas& member, int x, int y);
  void PrevNumCVB_MouseEnter(platform::Canvas& member);
  bool PrevFuncCVB_MouseDown(int x, int y);
  void PrevFuncCVB_MouseEnter();

  platform::Canvas* mSurface = nullptr;
  platform::Canvas* mPrevFuncCVB = nullptr;
  std::vector<platform::Canvas*> mPrevNumCVB;
  platform::Label* mPrevNumST = nullptr;
};
