#include "imaging/dialogs/trim_win.h"

#include "core/text_constants.h"
#include "platform/localized.h"

std::string PixelSizeText(long long width, long long height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::string TrimWin::kRotation() { return platform::SystemGetLocalizedString("TrimWin.kRotation", "Rotation"); }
std::string TrimWin::kTrimming() { return platform::SystemGetLocalizedString("TrimWin.kTrimming", "Trimming"); }
std::string TrimWin::kSize() { return platform::SystemGetLocalizedString("TrimWin.kSize", "Size"); }

TrimWin::TrimWin() : platform::Window(platform::Window::Frame::MovableModal) {
  SetTitle(kTrimming());
  SetWidth(kWidth);
  SetHeight(kHeight);
  SetResizable(true);  // before the limits, which it would clear
  SetMinimumSize(kMinWidth, kMinHeight);
  SetMaximumSize(32000, 32000);

  rsld = &Add<platform::Slider>("rsld", 90, 15, 240, 16);
  rsld->LockRight = true;
  rsld->SetMinimum(-270);
  rsld->SetMaximum(270);
  rsld->SetValue(0);
  rsld->SetLineStep(1);
  rsld->SetPageStep(20);
  rsld->SetLiveScroll(true);
  StaticText1 = &Add<platform::Label>("StaticText1", 0, 14, 80, 20);
  StaticText1->SetText(kRotation());
  StaticText1->SetTextAlign(platform::Label::AlignRight);
  StaticText1->SetTextSize(11);
  tcc = &Add<TrimCC>("tcc", 0, 80, kWidth, 320);
  tcc->LockRight = tcc->LockBottom = true;
  tcc->pcv()->SetWidth(kWidth);
  tcc->pcv()->SetHeight(320);
  tcc->mMode = 0;
  tcc->SetmBkC(0x000000);
  auto rightTop = [](platform::Control& c) {
    c.LockLeft = false;
    c.LockRight = true;
  };
  OKbtn = &Add<platform::PushButton>("OKbtn", 380, 48, 80, 20);
  OKbtn->SetCaption("OK");
  rightTop(*OKbtn);
  CancelBtn = &Add<platform::PushButton>("CancelBtn", 288, 48, 80, 20);
  CancelBtn->SetCaption(SnapquilModule::kCancel());
  rightTop(*CancelBtn);
  rval = &Add<platform::Label>("rval", 375, 14, 30, 20);
  rval->SetText("0");
  rval->SetTextAlign(platform::Label::AlignLeft);
  rval->SetTextSize(11);
  rightTop(*rval);
  resetBtn = &Add<platform::PushButton>("resetBtn", 422, 12, 30, 20);
  resetBtn->SetCaption("0");
  rightTop(*resetBtn);
  StaticText2 = &Add<platform::Label>("StaticText2", 0, 48, 80, 20);
  StaticText2->SetText(kSize());
  StaticText2->SetTextAlign(platform::Label::AlignRight);
  StaticText2->SetTextSize(11);
  sizeST = &Add<platform::Label>("sizeST", 92, 48, 129, 20);
  sizeST->SetText("0 x 0 pixels");
  sizeST->SetTextAlign(platform::Label::AlignLeft);
  sizeST->SetTextSize(11);
  rotUD = &Add<platform::UpDownArrows>("rotUD", 342, 11, 13, 23);
  rightTop(*rotUD);
  Timer1.SetName("TrimWin.Timer1");
  Timer1.SetPeriod(500);

  // Handlers last: the settings above raise none of them.
  rsld->OnValueChanged = [this] { rsld_ValueChanged(); };
  tcc->OnResized = [this] { tcc->UpdatePic(); };
  tcc->OnUpdated = [this] { tcc_updated(); };
  OKbtn->OnAction = [this] { OKbtn_Action(); };
  CancelBtn->OnAction = [this] { CancelBtn_Action(); };
  resetBtn->OnAction = [this] { resetBtn_Action(); };
  rotUD->OnUp = [this] { rotUD_Up(); };
  rotUD->OnDown = [this] { rotUD_Down(); };
  Timer1.SetAction([this] { Timer1_Action(); });
  Timer1.SetMode(platform::Timer::ModeSingle);
}

TrimWin::~TrimWin() { Timer1.SetMode(platform::Timer::ModeOff); }

TrimWin& TrimWin::Get() { return platform::SingleWindow<TrimWin>::Get(); }
TrimWin* TrimWin::Current() { return platform::SingleWindow<TrimWin>::Existing(); }

void TrimWin::rsld_ValueChanged() {
  tcc->SetmRotation(rsld->Value());
  rval->SetText(std::to_string(rsld->Value()));
}

void TrimWin::tcc_updated() {
  sizeST->SetText(PixelSizeText(tcc->mDstW, tcc->mDstH));
  // An empty rectangle has nothing to cut: OK waits until it has.
  OKbtn->SetEnabled(tcc->mDstW > 0 && tcc->mDstH > 0);
}

void TrimWin::Timer1_Action() {
  if (!tcc->mDst) sizeST->SetText("");
  else tcc_updated();
}

void TrimWin::OKbtn_Action() {
  mOK = true;
  mPic = tcc->GetPicture();
  Close();
}

void TrimWin::CancelBtn_Action() { Close(); }
void TrimWin::resetBtn_Action() { rsld->SetValue(0); }
void TrimWin::rotUD_Up() { rsld->SetValue(rsld->Value() + 1); }
void TrimWin::rotUD_Down() { rsld->SetValue(rsld->Value() - 1); }

platform::PicturePtr TrimWin::DoTrimming(const platform::PicturePtr& picture) {
  SetTitle(kTrimming() + " / " + SnapquilModule::kRotationFree());
  if (!picture || mRunning || IsClosed()) return nullptr;
  mRunning = true;
  sizeST->SetText(PixelSizeText(picture->Width(), picture->Height()));
  tcc->SetPicture(picture, 0);
  ShowModal();
  mRunning = false;
  Timer1.SetMode(platform::Timer::ModeOff);
  return mOK ? mPic : nullptr;
}
