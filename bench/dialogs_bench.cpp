// The region editor and the tint removal on a 4000 x 3000 picture. Targets: a margin drag step
// (the drag event and the paint it asks for) at most 1.5 times one paint of the editor's canvas
// (BM_EditorPaint, the anchor); an angle step at most 1.2 times one turn of the picture plus one
// scaling to the canvas (BM_TurnAndScale); the tint removal at most 1.2 times the same per-pixel
// formula in a plain loop over the pixels (BM_TintPlainLoop), and the dialog's OK, which runs that
// pass as a cooperative job (BM_TintDialogOk), without any gap of the event loop over 50 ms
// meanwhile (its counter max_gap_ms; a longer gap fails the run).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>

#include "imaging/dialogs/blue_tint.h"
#include "imaging/dialogs/erase_blue_tint_win.h"
#include "platform/timer.h"
#include "imaging/dialogs/trim_cc.h"
#include "platform/window.h"
#include "plugins/picture_ops.h"
#include "plugins/rotate_mbs.h"

namespace {

platform::PicturePtr BigPicture() {
  static platform::PicturePtr pic = [] {
    auto p = platform::Picture::New(4000, 3000);
    auto s = p->RGBSurface();
    for (int y = 0; y < 3000; ++y)
      for (int x = 0; x < 4000; ++x) s->SetPixel(x, y, platform::RGB(x & 255, y & 255, (x ^ y) & 255));
    return p;
  }();
  return pic;
}

struct EditorRig {
  EditorRig() {
    win = std::make_unique<platform::Window>();
    win->SetBounds(40, 40, 480, 320);
    tcc = &win->Add<TrimCC>("tcc", 0, 0, 480, 320);
    tcc->pcv()->SetWidth(480);
    tcc->pcv()->SetHeight(320);
    tcc->SetPicture(BigPicture(), 0);
    tcc->SetmTLeft(50);
    canvas = platform::Picture::New(480, 320);
  }
  std::unique_ptr<platform::Window> win;
  TrimCC* tcc = nullptr;
  platform::PicturePtr canvas;
};

void BM_EditorPaint(benchmark::State& state) {
  EditorRig rig;
  auto g = rig.canvas->Graphics();
  for (auto _ : state) rig.tcc->DrawPic(*g);
}
BENCHMARK(BM_EditorPaint)->Unit(benchmark::kMillisecond);

void BM_MarginDragStep(benchmark::State& state) {
  EditorRig rig;
  auto g = rig.canvas->Graphics();
  const int x = int(rig.tcc->mfl) - 5, y = int(rig.tcc->mft + rig.tcc->mfhm) + 5;
  rig.tcc->pcv_MouseDown(x, y);
  int step = 0;
  for (auto _ : state) {
    rig.tcc->pcv_MouseDrag(x + (++step & 1), y);
    rig.tcc->DrawPic(*g);
  }
}
BENCHMARK(BM_MarginDragStep)->Unit(benchmark::kMillisecond);

void BM_AngleStep(benchmark::State& state) {
  EditorRig rig;
  int step = 0;
  for (auto _ : state) rig.tcc->SetmRotation((++step & 1) ? 30 : 31);
}
BENCHMARK(BM_AngleStep)->Unit(benchmark::kMillisecond);

void BM_TurnAndScale(benchmark::State& state) {
  auto pic = BigPicture();
  int step = 0;
  for (auto _ : state) {
    auto turned = plugins::RotateMBS(pic, (++step & 1) ? 30 : 31, 0);
    const double r = std::min(460.0 / turned->Width(), 300.0 / turned->Height());
    benchmark::DoNotOptimize(plugins::ScaleMBS(turned, int(turned->Width() * r + 0.5), int(turned->Height() * r + 0.5)));
  }
}
BENCHMARK(BM_TurnAndScale)->Unit(benchmark::kMillisecond);

void BM_Tint(benchmark::State& state) {
  auto pic = BigPicture();
  for (auto _ : state) benchmark::DoNotOptimize(blue_tint::Apply(pic, 15, 25));
}
BENCHMARK(BM_Tint)->Unit(benchmark::kMillisecond);

void BM_TintPlainLoop(benchmark::State& state) {
  auto pic = BigPicture();
  for (auto _ : state) {
    auto dst = platform::Picture::New(pic->Width(), pic->Height(), 24);
    auto in = pic->RGBSurface();
    auto out = dst->RGBSurface();
    for (int y = 0; y < pic->Height(); ++y)
      for (int x = 0; x < pic->Width(); ++x) out->SetPixel(x, y, blue_tint::Pixel(in->Pixel(x, y), 15, 1.25));
    benchmark::DoNotOptimize(dst);
  }
}
BENCHMARK(BM_TintPlainLoop)->Unit(benchmark::kMillisecond);

void BM_TintDialogOk(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  double worst = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto win = std::make_unique<EraseBlueTintWin>();
    win->SetOrgPic(BigPicture());
    win->Show();
    QCoreApplication::processEvents();
    Clock::time_point last = Clock::now();
    double gap = 0;
    platform::Timer tick([&] {
      const Clock::time_point now = Clock::now();
      gap = std::max(gap, std::chrono::duration<double, std::milli>(now - last).count());
      last = now;
    });
    tick.SetPeriod(2);
    tick.SetMode(platform::Timer::ModeMultiple);
    state.ResumeTiming();
    last = Clock::now();
    win->PushButton1_Action();
    while (!win->IsClosed()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    state.PauseTiming();
    tick.SetMode(platform::Timer::ModeOff);
    worst = std::max(worst, gap);
    if (!win->mAic) state.SkipWithError("no result");
    win.reset();
    QCoreApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["max_gap_ms"] = worst;
  if (worst > 50) state.SkipWithError("the event loop stalled for more than 50 ms");
}
BENCHMARK(BM_TintDialogOk)->Unit(benchmark::kMillisecond);

}  // namespace
