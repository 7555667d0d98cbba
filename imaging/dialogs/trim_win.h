#pragma once
// The trim and rotate dialog: the picture turned by a whole-degree angle (-270 to 270) and the
// rectangle to keep, both chosen on the region editor. OK gives the cut-out, Cancel nothing.
// The frame (editor, size line, slider with arrows, OK and Cancel) is RegionFrameWin's; the
// slider holds the angle, and a reset button beside it sets it back to 0.
#include <string>

#include "imaging/dialogs/region_frame_win.h"

class TrimWin : public RegionFrameWin {
 public:
  TrimWin();

  // The dialog's one window: the open one, else a new one with the layout's values.
  static TrimWin& Get();
  // The open window, or nullptr.
  static TrimWin* Current();

  // Runs the dialog on the picture (never changed): the editor's result after OK, nil after
  // Cancel, a close by the window manager, or for a nil picture.
  platform::PicturePtr DoTrimming(const platform::PicturePtr& picture);

  static std::string kRotation();
  static std::string kTrimming();
  static std::string kSize();

  platform::PushButton* resetBtn = nullptr;

  void resetBtn_Action();

 protected:
  void SliderMoved(int value) override;
  void Load(const platform::PicturePtr& picture) override;
};
