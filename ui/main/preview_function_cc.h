#pragma once
// PreviewFunctionCC: the action palette over the bottom of the preview page, 230 x 139: two action
// rows above a cancel row. A press on an action row plays the selection sound and raises
// MouseDownAction with the row's index (1 the top row, 0 the row below it); a press on the cancel
// row plays the sound and hides the palette. The owner writes the captions, acts and hides it.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/controls.h"

class PreviewFunctionCC : public platform::ContainerControl {
 public:
  PreviewFunctionCC();

  platform::Canvas* Canvas1() const { return mCanvas1; }
  // Members 0 and 1; any other index throws OutOfBoundsException.
  platform::Label* ActionST(int index) const;
  platform::Label* CancelST() const { return mCancelST; }
  platform::Canvas* CancelCV() const { return mCancelCV; }
  platform::Canvas* ActionCV(int index) const;

  std::function<void(int32_t index)> OnMouseDownAction;
  // What the cancel row does: the selection sound, and the palette hides.
  void Cancel();

 private:
  bool CancelCV_MouseDown(int x, int y);
  bool ActionCV_MouseDown(platform::Canvas& member, int x, int y);

  platform::Canvas* mCanvas1 = nullptr;
  std::vector<platform::Label*> mActionST;
  platform::Label* mCancelST = nullptr;
  platform::Canvas* mCancelCV = nullptr;
  std::vector<platform::Canvas*> mActionCV;
};
