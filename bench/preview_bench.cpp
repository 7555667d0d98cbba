// A preview page of a 12-megapixel PNG clip with transparency (4000 x 3000, its left half clear),
// shown in the main window's picture view; beside it, in the same run, the one scaling of that
// picture to the view's 230 x 285 that a page needs. The page should cost at most 1.5 times the
// scaling: the clip's picture is decoded once, with its mask, when the clip is made, and a page
// neither decodes nor copies it again.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "link/activation.h"
#include "platform/application.h"
#include "platform/picture.h"
#include "platform/timer.h"
#include "plugins/picture_ops.h"
#include "plugins/picture_plugins.h"
#include "tests/support/core_state_reset.h"
#include "ui/main/sync_win.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

std::shared_ptr<DataClass> BigPngClip() {
  static std::shared_ptr<DataClass> clip = [] {
    auto picture = platform::Picture::New(kWidth, kHeight, 32);
    auto g = picture->Graphics();
    g->ForeColor = 0x3080C0;
    g->FillRect(0, 0, kWidth, kHeight);
    g->ForeColor = 0xE04020;
    g->FillOval(500, 500, 3000, 2000);
    auto mask = picture->Mask(true);
    auto mg = mask->Graphics();
    mg->ForeColor = 0xFFFFFF;  // white: clear
    mg->FillRect(0, 0, kWidth / 2, kHeight);
    const std::string bytes = plugins::PictureToPNGStringMBS(picture, 0);
    return std::make_shared<DataClass>(DataValue(), bytes, "", "Big", "", "");
  }();
  return clip;
}

void BM_PreviewPageOfBigPng(benchmark::State& state) {
  char folder[] = "/tmp/preview-bench-XXXXXX";
  if (!mkdtemp(folder)) state.SkipWithError("no scratch folder");
  setenv("XDG_CONFIG_HOME", folder, 1);
  SnapquilModule::ResetState();
  SnapquilModule::gPlaySound = false;
  auto clip = BigPngClip();
  if (clip->mFileType != "PNGf" || !clip->GetPicture() || !clip->GetPicture()->HasMask())
    state.SkipWithError("the clip is not a PNG with transparency");
  SnapquilModule::gData = {clip};
  SyncWin& w = SyncWin::Get();
  if (SnapquilModule::gActivationTimer) SnapquilModule::gActivationTimer->SetMode(platform::Timer::ModeOff);
  w.ListD->SetCell(0, 0, "Showing");
  for (auto _ : state) {
    w.ShowPreview(clip, 0);
    benchmark::DoNotOptimize(w.PreviewCV->Backdrop());
  }
  w.Close();
  SyncWin::Existing();
  platform::DoEvents(50);
  SnapquilModule::ResetState();
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}
BENCHMARK(BM_PreviewPageOfBigPng)->Unit(benchmark::kMillisecond)->MinTime(2);

// The anchor: the picture scaled once to the view's size (its mask with it).
void BM_ScaleBigPngToView(benchmark::State& state) {
  auto picture = BigPngClip()->GetPicture();
  for (auto _ : state) benchmark::DoNotOptimize(plugins::ScaleMBS(picture, 230, 285, false, 0));
}
BENCHMARK(BM_ScaleBigPngToView)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace
