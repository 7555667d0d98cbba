#include "imaging/dialogs/mosaic_win.h"

#include "core/text_constants.h"
#include "platform/localized.h"

std::string MosaicWin::kCellSize() {
  return platform::SystemGetLocalizedString("MosaicWin.kCellSize", "Cell Size");
}
std::string MosaicWin::kSize() { return platform::SystemGetLocalizedString("MosaicWin.kSize", "Size"); }

MosaicWin::MosaicWin() : RegionFrameWin("MosaicWin", SnapquilModule::kMosaic()) {
  AddSliderCaption(kCellSize());
  AddEditor();
  tcc->SetmCellSize(0);
  AddOkCancel(14);
  AddSizeLine(kSize());
  AddValue(246, "4");
  AddArrows(222);
  AddSlider(120, 2, 32, 4);
  CancelBtn1 = &AddButton("CancelBtn1", 380, 48, 80, SnapquilModule::kApply());

  CancelBtn1->OnAction = [this] { CancelBtn1_Action(); };
  Connect();
  // The slider's opening, as the window is built: the editor takes the slider's cell size.
  rsld_Open();
}

MosaicWin& MosaicWin::Get() { return platform::SingleWindow<MosaicWin>::Get(); }
MosaicWin* MosaicWin::Current() { return platform::SingleWindow<MosaicWin>::Existing(); }

void MosaicWin::SliderMoved(int value) { tcc->SetmCellSize(value); }

void MosaicWin::RectangleChanged(bool some) {
  RegionFrameWin::RectangleChanged(some);
  CancelBtn1->SetEnabled(some);
}

void MosaicWin::rsld_Open() { tcc->SetmCellSize(rsld->Value()); }

void MosaicWin::CancelBtn1_Action() {
  // The rectangle, the cell size and the mode stay: the user moves on to the next part.
  if (platform::PicturePtr baked = tcc->GetPicture()) tcc->SetPicture(baked, 0);
}

void MosaicWin::Load(const platform::PicturePtr& picture) {
  tcc->mMode = 1;
  tcc->SetPicture(picture, 0);
  tcc->SetmCellSize(rsld->Value());
}

platform::PicturePtr MosaicWin::DoMosaic(const platform::PicturePtr& picture) { return Run(picture); }
