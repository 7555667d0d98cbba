#pragma once
// The scale dialog: a target width and height for a picture of a given size, the two fields kept
// at the source's aspect ratio (the partner field is rewritten 10 ms after an edit), one-pixel
// arrows beside each and a pop-up of percentages of the source width. OK leaves the size in
// ProcessingModule::gSx and gSy, and takes only sizes the picture operations can make: any other
// beeps and the dialog stays. Movable modal; Escape presses Cancel, Return no button, and a close
// by the window manager cancels.
#include <cstdint>
#include <string>

#include "platform/controls.h"
#include "platform/timer.h"
#include "platform/window.h"

class SizeScaleWin : public platform::Window {
 public:
  SizeScaleWin();
  ~SizeScaleWin() override;

  static SizeScaleWin& Get();
  static SizeScaleWin* Current();

  // 1 after OK (gSx and gSy then hold the chosen size), else 0 with both untouched.
  int32_t DoSizeScale(int32_t width, int32_t height);
  // Writes the partner field the last edit left pending.
  void DoSetXY();

  static std::string kSourceD();
  static std::string kScaleD();

  static constexpr int kWidth = 246, kHeight = 120;
  // The largest side OK takes.
  static constexpr int32_t kMaxSide = 32000;

  double mOrgX = 0, mOrgY = 0;
  int32_t mDx = 0, mDy = 0;
  int32_t mRes = 0;
  // 0 nothing pending; 1 the height field is to follow the width; 2 the width the height.
  int32_t mChange = 0;

  platform::TextField* dxEF = nullptr;
  platform::TextField* dyEF = nullptr;
  platform::Label* StaticText1 = nullptr;
  platform::Label* StaticText2 = nullptr;
  platform::UpDownArrows* dxUD = nullptr;
  platform::UpDownArrows* dyUP = nullptr;
  platform::PushButton* Okbtn = nullptr;
  platform::PushButton* CancelBtn = nullptr;
  platform::Label* SrcSizeST = nullptr;
  platform::PopupMenu* ScalePM = nullptr;
  platform::Timer CalcTimer;

  void dxEF_TextChange();
  void dyEF_TextChange();
  void dxUD_Down();
  void dxUD_Up();
  void dyUP_Down();
  void dyUP_Up();
  void Okbtn_Action();
  void CancelBtn_Action();
  void ScalePM_Change();
  void CalcTimer_Action();

 private:
  // Writes a field's text; an unchanged text raises no change of its own, so its handler runs here.
  void WriteField(platform::TextField& field, int32_t value);
  bool mRunning = false;
};
