#pragma once
// RavBtnCV: the application's icon button, a canvas drawn by two pictures. The normal picture
// shows while it is enabled and not held; the second one while it is disabled and while a press is
// held with the pointer inside. A release raises Action when the last drag report of the press was
// inside (all four bounds inclusive) and the button is still enabled.
#include <functional>

#include "platform/platform.h"

class RavBtnCV : public platform::Canvas {
 public:
  platform::PicturePtr mEnablePic;
  platform::PicturePtr mDisablePic;
  bool mMd = false;

  // Stores both pictures, then sets the enabled state (and with it the picture).
  void SetButton(platform::PicturePtr enablePic, platform::PicturePtr disablePic, bool enabled);
  // Shows the picture for the state, then sets the control's Enabled property.
  void SetEnabled(bool enabled);

  std::function<void()> OnAction;

 protected:
  void MouseEnter() override;
  bool MouseDown(int x, int y) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y) override;
  // Raised to the owner once per press that ends inside.
  virtual void Action();

 private:
  bool Inside(int x, int y) const;
};
