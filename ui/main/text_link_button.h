#pragma once
// RavBtnST: a label that works as a link. Its text turns 777777 while a press is held with the
// pointer inside and returns to the colour it had when it opened; a release raises Action when
// the last drag report of the press was inside (all four bounds inclusive) and the label is still
// enabled. The label takes the platform's Open for itself and raises Open to its owner after it
// has kept its colour.
#include <functional>

#include "platform/platform.h"

class RavBtnST : public platform::Label {
 public:
  static constexpr platform::Color kPressedColor = 0x777777;

  bool mMd = false;
  platform::Color mOrgColor = 0x000000;

  // Sets the control's Enabled property; the platform's disabled look applies.
  void SetEnabled(bool enabled);

  std::function<void()> OnAction;

 protected:
  void Open() override;
  void MouseEnter() override;
  bool MouseDown(int x, int y) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y) override;
  // Raised to the owner once per press that ends inside.
  virtual void Action();

 private:
  bool Inside(int x, int y) const;
};
