#pragma once
// The mosaic dialog: rectangles of a picture pixelated in flat cells of 2 to 32 pixels. Apply
// bakes the current rectangle into the picture and keeps the dialog open for the next one; OK
// gives the picture with the current rectangle pixelated, Cancel nothing. Movable modal; Return
// and Escape press no button, and a close by the window manager cancels.
#include <string>

#include "imaging/dialogs/trim_cc.h"
#include "platform/controls.h"
#include "platform/picture.h"
#include "platform/timer.h"
#include "platform/window.h"

class MosaicWin : public platform::Window {
 public:
  MosaicWin();
  ~MosaicWin() override;

  static MosaicWin& Get();
  static MosaicWin* Current();

  // Runs the dialog on the picture (never changed): the result after OK, nil after Cancel, a
  // close by the window manager, or for a nil picture.
  platform::PicturePtr DoMosaic(const platform::PicturePtr& picture);

  static std::string kCellSize();
  static std::string kSize();

  static constexpr int kWidth = 480, kHeight = 420;
  static constexpr int kMinWidth = 420, kMinHeight = 140;

  bool mOK = false;
  platform::PicturePtr mPic;

  platform::Label* StaticText1 = nullptr;
  TrimCC* tcc = nullptr;
  platform::PushButton* OKbtn = nullptr;
  platform::PushButton* CancelBtn = nullptr;
  platform::Label* StaticText2 = nullptr;
  platform::Label* sizeST = nullptr;
  platform::Timer Timer1;
  platform::Label* rval = nullptr;
  platform::UpDownArrows* rotUD = nullptr;
  platform::Slider* rsld = nullptr;
  platform::PushButton* CancelBtn1 = nullptr;  // Apply

  void tcc_updated();
  void OKbtn_Action();
  void CancelBtn_Action();
  void Timer1_Action();
  void rotUD_Up();
  void rotUD_Down();
  void rsld_ValueChanged();
  void rsld_Open();
  void CancelBtn1_Action();

 private:
  bool mRunning = false;
};
