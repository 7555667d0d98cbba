/*
 * Asks for a target size and hands an accepted one to ProcessingModule. An edit in one field
 * computes the partner's number at once, records in mChange which field must follow, and starts a
 * one-shot timer; DoSetXY then writes the partner's text. That write raises a change of its own,
 * which the partner's handler recognises by mChange and uses to end the cycle. Arrows and
 * percentages go through WriteField and so take the same path. DoSizeScale resets this state,
 * blocks in ShowModal and returns mRes.
 */
#include "imaging/dialogs/size_scale_win.h"

#include <algorithm>

#include "core/text_constants.h"
#include "imaging/processing_module.h"
#include "platform/desktop.h"
#include "platform/localized.h"
#include "platform/numbers.h"
#include "plugins/picture_ops.h"

using platform::FloorToInt32;
using platform::ReadNumber;

std::string SizeScaleWin::kSourceD() {
  return platform::SystemGetLocalizedString("SizeScaleWin.kSourceD", "Source: ");
}
std::string SizeScaleWin::kScaleD() {
  return platform::SystemGetLocalizedString("SizeScaleWin.kScaleD", "Scale:  ");
}

SizeScaleWin::SizeScaleWin() : platform::Window(platform::Window::Frame::MovableModal) {
  SetTitle(SnapquilModule::kSizeScale());
  SetResizable(false);
  SetWidth(kWidth);
  SetHeight(kHeight);

  dxEF = &Add<platform::TextField>("dxEF", 72, 44, 52, 22);
  dxEF->SetText("640");
  dxEF->SetTextSize(11);
  dyEF = &Add<platform::TextField>("dyEF", 144, 44, 52, 22);
  dyEF->SetText("480");
  dyEF->SetTextSize(11);
  StaticText1 = &Add<platform::Label>("StaticText1", 4, 12, 64, 20);
  StaticText1->SetText(kSourceD());
  StaticText1->SetTextAlign(platform::Label::AlignRight);
  StaticText1->SetTextSize(11);
  StaticText2 = &Add<platform::Label>("StaticText2", 4, 45, 64, 20);
  StaticText2->SetText(kScaleD());
  StaticText2->SetTextAlign(platform::Label::AlignRight);
  StaticText2->SetTextSize(11);
  dxUD = &Add<platform::UpDownArrows>("dxUD", 126, 43, 13, 23);
  dyUP = &Add<platform::UpDownArrows>("dyUP", 198, 43, 13, 23);
  Okbtn = &Add<platform::PushButton>("Okbtn", 156, 86, 80, 20);
  Okbtn->SetCaption("OK");
  CancelBtn = &Add<platform::PushButton>("CancelBtn", 66, 86, 80, 20);
  CancelBtn->SetCaption(SnapquilModule::kCancel());
  SrcSizeST = &Add<platform::Label>("SrcSizeST", 72, 12, 160, 20);
  SrcSizeST->SetText("640 x 480");
  SrcSizeST->SetTextAlign(platform::Label::AlignLeft);
  SrcSizeST->SetTextSize(11);
  ScalePM = &Add<platform::PopupMenu>("ScalePM", 216, 45, 20, 20);
  for (const char* row : {"500%", "400%", "300%", "200%", "100%", "66.7%", "50%", "33.3%", "25%"})
    ScalePM->AddRow(row);
  ScalePM->SetListIndex(-1);
  CalcTimer.SetName("SizeScaleWin.CalcTimer");
  CalcTimer.SetPeriod(10);
  CalcTimer.SetMode(platform::Timer::ModeOff);

  // Handlers are connected after the starting texts are set: mOrgX and mOrgY are still 0 here, and
  // the change handlers divide by them.
  dxEF->OnTextChange = [this] { dxEF_TextChange(); };
  dyEF->OnTextChange = [this] { dyEF_TextChange(); };
  dxUD->OnDown = [this] { dxUD_Down(); };
  dxUD->OnUp = [this] { dxUD_Up(); };
  dyUP->OnDown = [this] { dyUP_Down(); };
  dyUP->OnUp = [this] { dyUP_Up(); };
  Okbtn->OnAction = [this] { Okbtn_Action(); };
  CancelBtn->OnAction = [this] { CancelBtn_Action(); };
  ScalePM->OnChange = [this] { ScalePM_Change(); };
  CalcTimer.SetAction([this] { CalcTimer_Action(); });
}

SizeScaleWin::~SizeScaleWin() { CalcTimer.SetMode(platform::Timer::ModeOff); }

SizeScaleWin& SizeScaleWin::Get() { return platform::SingleWindow<SizeScaleWin>::Get(); }
SizeScaleWin* SizeScaleWin::Current() { return platform::SingleWindow<SizeScaleWin>::Existing(); }

// With mChange at 2 this change is the echo of DoSetXY writing the width, so the height is not
// computed back. Doing so would lose the typed value to rounding: for a 640 x 480 source, a typed
// height of 100 gives width 133, and 133 would give back height 99.
void SizeScaleWin::dxEF_TextChange() {
  const double v = ReadNumber(dxEF->Text());
  if (mChange == 2) {
    mChange = 0;
  } else {
    // For a 640 x 480 source, a width of 100 gives 100 * 480 / 640 = 75.
    mDy = FloorToInt32((v * mOrgY) / mOrgX);
    mChange = 1;
    CalcTimer.SetMode(platform::Timer::ModeSingle);
  }
  mDx = FloorToInt32(v);
}

// Mirror of dxEF_TextChange: 1 marks the echo here, and a real edit sets 2 so that the width
// follows.
void SizeScaleWin::dyEF_TextChange() {
  const double v = ReadNumber(dyEF->Text());
  if (mChange == 1) {
    mChange = 0;
  } else {
    mDx = FloorToInt32((v * mOrgX) / mOrgY);
    mChange = 2;
    CalcTimer.SetMode(platform::Timer::ModeSingle);
  }
  mDy = FloorToInt32(v);
}

// Writing a different text raises the partner's handler, which clears mChange. An equal text
// raises nothing, so mChange is cleared here; left set, it would make the next real edit of that
// field pass for an echo.
void SizeScaleWin::DoSetXY() {
  if (mChange == 1) {
    const std::string want = std::to_string(mDy);
    if (dyEF->Text() != want) dyEF->SetText(want);
    else mChange = 0;
  } else if (mChange == 2) {
    const std::string want = std::to_string(mDx);
    if (dxEF->Text() != want) dxEF->SetText(want);
    else mChange = 0;
  }
}

void SizeScaleWin::CalcTimer_Action() { DoSetXY(); }

void SizeScaleWin::WriteField(platform::TextField& field, int32_t value) {
  const std::string text = std::to_string(value);
  if (field.Text() != text) {
    field.SetText(text);
  } else if (&field == dxEF) {
    // Reached, for example, when 100% is chosen while the width already shows the source width;
    // the height must still be worked out.
    dxEF_TextChange();
  } else {
    dyEF_TextChange();
  }
}

// Steps from the field's text and stops at 1. Stepping up has no limit here, as Okbtn_Action
// checks the upper bounds.
void SizeScaleWin::dxUD_Down() {
  mDx = FloorToInt32(std::max(1.0, ReadNumber(dxEF->Text()) - 1));
  WriteField(*dxEF, mDx);
}
void SizeScaleWin::dxUD_Up() {
  mDx = FloorToInt32(ReadNumber(dxEF->Text()) + 1);
  WriteField(*dxEF, mDx);
}
void SizeScaleWin::dyUP_Down() {
  mDy = FloorToInt32(std::max(1.0, ReadNumber(dyEF->Text()) - 1));
  WriteField(*dyEF, mDy);
}
void SizeScaleWin::dyUP_Up() {
  mDy = FloorToInt32(ReadNumber(dyEF->Text()) + 1);
  WriteField(*dyEF, mDy);
}

void SizeScaleWin::ScalePM_Change() {
  // The reset to -1 at the end of this method is not a choice and must not be handled as one.
  if (ScalePM->ListIndex() < 0) return;
  const double p = ReadNumber(ScalePM->Text());
  const double share = p / 100;
  // The percentage sets only the width, and the height follows from the rounded width. For 640 x
  // 480, 66.7% gives 426.88, so 426, and then 426 * 480 / 640 = 319.5, so 319.
  mDx = FloorToInt32(mOrgX * share);
  WriteField(*dxEF, mDx);
  // No row stays chosen, so the same row can be chosen again.
  ScalePM->SetListIndex(-1);
}

void SizeScaleWin::Okbtn_Action() {
  // A size the picture operations cannot make (below 1, past the side limit or the pixel
  // budget) is refused here, before anything is allocated.
  if (mDx < 1 || mDy < 1 || mDx > kMaxSide || mDy > kMaxSide || !plugins::PictureSizeAllowedMBS(mDx, mDy)) {
    platform::Beep();
    return;
  }
  mRes = 1;
  // Both numbers are current even if the timer has not yet written the partner's text: typing 320
  // for a 640 x 480 source and pressing OK at once still gives 320 x 240.
  ProcessingModule::gSx = mDx;
  ProcessingModule::gSy = mDy;
  Close();
}

void SizeScaleWin::CancelBtn_Action() {
  mRes = 0;
  Close();
}

int32_t SizeScaleWin::DoSizeScale(int32_t width, int32_t height) {
  if (mRunning || IsClosed()) return 0;
  mRunning = true;
  // The source size must be in place before the texts below, whose change handlers divide by it.
  // Both sides are expected to be above 0.
  mOrgX = width;
  mOrgY = height;
  SrcSizeST->SetText(std::to_string(width) + " x " + std::to_string(height));
  dxEF->SetText(std::to_string(width));
  dyEF->SetText(std::to_string(height));
  // Whether or not the two texts above raised their changes (an unchanged text raises none), the
  // run starts from the source size with nothing pending.
  mDx = width;
  mDy = height;
  mChange = 0;
  CalcTimer.SetMode(platform::Timer::ModeOff);
  ShowModal();
  mRunning = false;
  // An edit just before closing can leave the one-shot timer armed.
  CalcTimer.SetMode(platform::Timer::ModeOff);
  return mRes;
}
