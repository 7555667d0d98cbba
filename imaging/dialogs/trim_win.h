#pragma once
// The trim and rotate dialog: the picture turned by a whole-degree angle (-270 to 270) and the
// rectangle to keep, both chosen on the region editor. OK gives the cut-out, Cancel nothing.
// Movable modal; Return and Escape press no button, and a close by the window manager cancels.
#include <string>

#include "imaging/dialogs/trim_cc.h"
#include "platform/controls.h"
#include "platform/picture.h"
#include "platform/timer.h"
#include "platform/window.h"

class TrimWin : public platform::Window {
 public:
  TrimWin();
  ~TrimWin() override;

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

  static constexpr int kWidth = 480, kHeight = 420;
  // Keeps the editor's canvas at least 40 by 40 and the top rows apart.
  static constexpr int kMinWidth = 420, kMinHeight = 140;

  bool mOK = false;
  platform::PicturePtr mPic;

  platform::Label* StaticText1 = nullptr;
  platform::Slider* rsld = nullptr;
  platform::UpDownArrows* rotUD = nullptr;
  platform::Label* rval = nullptr;
  platform::PushButton* resetBtn = nullptr;
  platform::Label* StaticText2 = nullptr;
  platform::Label* sizeST = nullptr;
  platform::PushButton* CancelBtn = nullptr;
  platform::PushButton* OKbtn = nullptr;
  TrimCC* tcc = nullptr;
  platform::Timer Timer1;

  void rsld_ValueChanged();
  void tcc_updated();
  void OKbtn_Action();
  void CancelBtn_Action();
  void resetBtn_Action();
  void rotUD_Up();
  void rotUD_Down();
  void Timer1_Action();

 private:
  bool mRunning = false;
};

// The size line of the trim and mosaic dialogs: "W x H pixels".
std::string PixelSizeText(long long width, long long height);
