/*
 * Fits the region frame out for rotation: the constructor lays out the controls, slider moves go
 * straight to the editor as its angle, and the reset button works through the slider.
 */
#include "imaging/dialogs/trim_win.h"

#include "core/text_constants.h"
#include "platform/localized.h"

std::string TrimWin::kRotation() { return platform::SystemGetLocalizedString("TrimWin.kRotation", "Rotation"); }
std::string TrimWin::kTrimming() { return platform::SystemGetLocalizedString("TrimWin.kTrimming", "Trimming"); }
std::string TrimWin::kSize() { return platform::SystemGetLocalizedString("TrimWin.kSize", "Size"); }

TrimWin::TrimWin() : RegionFrameWin("TrimWin", kTrimming()) {
  // The slider starts at 0, the same value that the reset button restores.
  AddSlider(240, -270, 270, 0);
  AddSliderCaption(kRotation());
  AddEditor();
  tcc->mMode = 0;
  AddOkCancel(48);
  AddValue(375, "0");
  resetBtn = &AddButton("resetBtn", 422, 12, 30, "0");
  AddSizeLine(kSize());
  AddArrows(342);

  // Handlers last: the settings above raise none of them.
  resetBtn->OnAction = [this] { resetBtn_Action(); };
  Connect();
}

TrimWin& TrimWin::Get() { return platform::SingleWindow<TrimWin>::Get(); }
TrimWin* TrimWin::Current() { return platform::SingleWindow<TrimWin>::Existing(); }

void TrimWin::SliderMoved(int value) { tcc->SetmRotation(value); }
void TrimWin::Load(const platform::PicturePtr& picture) { tcc->SetPicture(picture, 0); }
// Sets the slider and not the editor, whose angle is left to SliderMoved; setting the editor alone
// would leave the slider showing the old angle.
void TrimWin::resetBtn_Action() { rsld->SetValue(0); }

platform::PicturePtr TrimWin::DoTrimming(const platform::PicturePtr& picture) {
  SetTitle(kTrimming() + " / " + SnapquilModule::kRotationFree());
  return Run(picture);
}
