#include "imaging/dialogs/geometry_dialogs.h"

#include "imaging/dialogs/erase_blue_tint_win.h"
#include "imaging/dialogs/mosaic_win.h"
#include "imaging/dialogs/size_scale_win.h"
#include "imaging/dialogs/trim_win.h"
#include "imaging/processing_module.h"

namespace GeometryDialogs {

namespace {

// One run of the dialog's window through its accessor; the closed window goes once its run has
// been read (the accessor releases it).
template <class Win, class Run>
auto RunDialog(Run run) {
  Win& w = Win::Get();
  auto result = run(w);
  Win::Current();
  return result;
}

}  // namespace

void Install() {
  auto& d = ProcessingModule::TheDialogs();
  d.DoSizeScale = [](int32_t width, int32_t height) {
    return RunDialog<SizeScaleWin>([&](SizeScaleWin& w) { return w.DoSizeScale(width, height); });
  };
  d.DoTrimming = [](const platform::PicturePtr& picture) {
    return RunDialog<TrimWin>([&](TrimWin& w) { return w.DoTrimming(picture); });
  };
  d.DoMosaic = [](const platform::PicturePtr& picture) {
    return RunDialog<MosaicWin>([&](MosaicWin& w) { return w.DoMosaic(picture); });
  };
  d.DoEraseBlueTint = [](const platform::PicturePtr& picture) {
    return RunDialog<EraseBlueTintWin>([&](EraseBlueTintWin& w) { return w.DoEraseBlueTint(picture); });
  };
}

}  // namespace GeometryDialogs
