#pragma once
// The mosaic dialog: rectangles of a picture pixelated in flat cells of 2 to 32 pixels. Apply
// bakes the current rectangle into the picture and keeps the dialog open for the next one; OK
// gives the picture with the current rectangle pixelated, Cancel nothing. The frame (editor, size
// line, slider with arrows, OK and Cancel) is RegionFrameWin's; the slider holds the cell size.
#include <string>

#include "imaging/dialogs/region_frame_win.h"

class MosaicWin : public RegionFrameWin {
 public:
  MosaicWin();

  static MosaicWin& Get();
  static MosaicWin* Current();

  // Runs the dialog on the picture (never changed): the result after OK, nil after Cancel, a
  // close by the window manager, or for a nil picture.
  platform::PicturePtr DoMosaic(const platform::PicturePtr& picture);

  static std::string kCellSize();
  static std::string kSize();

  platform::PushButton* CancelBtn1 = nullptr;  // Apply

  void rsld_Open();
  void CancelBtn1_Action();

 protected:
  void SliderMoved(int value) override;
  void RectangleChanged(bool some) override;
  void Load(const platform::PicturePtr& picture) override;
};
