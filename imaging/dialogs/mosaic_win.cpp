#include "imaging/dialogs/mosaic_win.h"

#include "core/text_constants.h"
#include "imaging/dialogs/trim_win.h"
#include "platform/localized.h"

std::string MosaicWin::kCellSize() {
  return platform::SystemGetLocalizedString("MosaicWin.kCellSize", "Cell Size");
}
std::string MosaicWin::kSize() { return platform::SystemGetLocalizedString("MosaicWin.kSize", "Size"); }

MosaicWin::MosaicWin() : platform::Window(platform::Window::Frame::MovableModal) {
  SetTitle(SnapquilModule::kMosaic());
  SetWidth(kWidth);
  SetHeight(kHeight);
  SetResizable(true);  // before the limits, which it would clear
  SetMinimumSize(kMinWidth, kMinHeight);
  SetMaximumSize(32000, 32000);

  auto rightTop = [](platform::Control& c) {
    c.LockLeft = false;
    c.LockRight = true;
  };
  StaticText1 = &Add<platform::Label>("StaticText1", 0, 14, 80, 20);
  StaticText1->SetText(kCellSize());
  StaticText1->SetTextAlign(platform::Label::AlignRight);
  StaticText1->SetTextSize(11);
  tcc = &Add<TrimCC>("tcc", 0, 80, kWidth, 320);
  tcc->LockRight = tcc->LockBottom = true;
  tcc->pcv()->SetWidth(kWidth);
  tcc->pcv()->SetHeight(320);
  tcc->SetmBkC(0x000000);
  tcc->SetmCellSize(0);
  OKbtn = &Add<platform::PushButton>("OKbtn", 380, 14, 80, 20);
  OKbtn->SetCaption("OK");
  rightTop(*OKbtn);
  CancelBtn = &Add<platform::PushButton>("CancelBtn", 288, 14, 80, 20);
  CancelBtn->SetCaption(SnapquilModule::kCancel());
  rightTop(*CancelBtn);
  StaticText2 = &Add<platform::Label>("StaticText2", 0, 48, 80, 20);
  StaticText2->SetText(kSize());
  StaticText2->SetTextAlign(platform::Label::AlignRight);
  StaticText2->SetTextSize(11);
  sizeST = &Add<platform::Label>("sizeST", 92, 48, 129, 20);
  sizeST->SetText("0 x 0 pixels");
  sizeST->SetTextAlign(platform::Label::AlignLeft);
  sizeST->SetTextSize(11);
  Timer1.SetName("MosaicWin.Timer1");
  Timer1.SetPeriod(500);
  rval = &Add<platform::Label>("rval", 246, 14, 30, 20);
  rval->SetText("4");
  rval->SetTextAlign(platform::Label::AlignLeft);
  rval->SetTextSize(11);
  rightTop(*rval);
  rotUD = &Add<platform::UpDownArrows>("rotUD", 222, 11, 13, 23);
  rightTop(*rotUD);
  rsld = &Add<platform::Slider>("rsld", 90, 15, 120, 16);
  rsld->LockRight = true;
  rsld->SetMinimum(2);
  rsld->SetMaximum(32);
  rsld->SetValue(4);
  rsld->SetLineStep(1);
  rsld->SetPageStep(20);
  rsld->SetLiveScroll(true);
  CancelBtn1 = &Add<platform::PushButton>("CancelBtn1", 380, 48, 80, 20);
  CancelBtn1->SetCaption(SnapquilModule::kApply());
  rightTop(*CancelBtn1);

  tcc->OnResized = [this] { tcc->UpdatePic(); };
  tcc->OnUpdated = [this] { tcc_updated(); };
  OKbtn->OnAction = [this] { OKbtn_Action(); };
  CancelBtn->OnAction = [this] { CancelBtn_Action(); };
  Timer1.SetAction([this] { Timer1_Action(); });
  rotUD->OnUp = [this] { rotUD_Up(); };
  rotUD->OnDown = [this] { rotUD_Down(); };
  rsld->OnValueChanged = [this] { rsld_ValueChanged(); };
  CancelBtn1->OnAction = [this] { CancelBtn1_Action(); };
  // The slider's opening, as the window is built: the editor takes the slider's cell size.
  rsld_Open();
  Timer1.SetMode(platform::Timer::ModeSingle);
}

MosaicWin::~MosaicWin() { Timer1.SetMode(platform::Timer::ModeOff); }

MosaicWin& MosaicWin::Get() { return platform::SingleWindow<MosaicWin>::Get(); }
MosaicWin* MosaicWin::Current() { return platform::SingleWindow<MosaicWin>::Existing(); }

void MosaicWin::tcc_updated() {
  sizeST->SetText(PixelSizeText(tcc->mDstW, tcc->mDstH));
  const bool some = tcc->mDstW > 0 && tcc->mDstH > 0;
  OKbtn->SetEnabled(some);
  CancelBtn1->SetEnabled(some);
}

void MosaicWin::Timer1_Action() {
  if (!tcc->mDst) sizeST->SetText("");
  else tcc_updated();
}

void MosaicWin::OKbtn_Action() {
  mOK = true;
  mPic = tcc->GetPicture();
  Close();
}

void MosaicWin::CancelBtn_Action() { Close(); }
void MosaicWin::rotUD_Up() { rsld->SetValue(rsld->Value() + 1); }
void MosaicWin::rotUD_Down() { rsld->SetValue(rsld->Value() - 1); }

void MosaicWin::rsld_ValueChanged() {
  tcc->SetmCellSize(rsld->Value());
  rval->SetText(std::to_string(rsld->Value()));
}

void MosaicWin::rsld_Open() { tcc->SetmCellSize(rsld->Value()); }

void MosaicWin::CancelBtn1_Action() {
  // The rectangle, the cell size and the mode stay: the user moves on to the next part.
  if (platform::PicturePtr baked = tcc->GetPicture()) tcc->SetPicture(baked, 0);
}

platform::PicturePtr MosaicWin::DoMosaic(const platform::PicturePtr& picture) {
  if (!picture || mRunning || IsClosed()) return nullptr;
  mRunning = true;
  sizeST->SetText(PixelSizeText(picture->Width(), picture->Height()));
  tcc->mMode = 1;
  tcc->SetPicture(picture, 0);
  tcc->SetmCellSize(rsld->Value());
  ShowModal();
  mRunning = false;
  Timer1.SetMode(platform::Timer::ModeOff);
  return mOK ? mPic : nullptr;
}
