// The main window's clip list with 10,000 clips scrolled row by row, a full repaint per step:
// counter "fps" should stay at or above 60. Texts alone, beside a plain Listbox painting flat
// cells with two text lines in the same run: at most 1.3 times its time per frame. A row holding a
// picture of 20 MB (2500 x 2000): its first paint at most 1.2 times one nearest-neighbour scale of
// the picture to the row's width (same run), later paints under 1 ms.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/list_scroll.h"
#include "clip/data_class.h"
#include "core/core_state.h"
#include "link/activation.h"
#include "platform/listbox.h"
#include "platform/picture.h"
#include "platform/picture_qt.h"
#include "platform/window.h"
#include "platform/window_qt.h"
#include "plugins/picture_ops.h"
#include "tests/support/core_state_reset.h"
#include "ui/main/clip_list_thumbs.h"
#include "ui/main/sync_win.h"

namespace {

using namespace SnapquilModule;

constexpr int kRows = 10000;

using benchlist::WaitExposed;

platform::PicturePtr Blocks(int w, int h) {
  auto p = platform::Picture::New(w, h, 32);
  auto g = p->Graphics();
  for (int y = 0; y < h; y += 64)
    for (int x = 0; x < w; x += 64) {
      g->ForeColor = static_cast<platform::Color>((x * 7 + y * 3) & 0xFFFFFF);
      g->FillRect(x, y, 64, 64);
    }
  return p;
}

std::shared_ptr<DataClass> Text(int i) {
  return std::make_shared<DataClass>(
      DataValue("Clip " + std::to_string(i) + " copied from a page, with a second line of text that wraps"), "", "",
      i % 3 ? "" : "Title " + std::to_string(i), "", "");
}

// A clip around a picture without building its bytes: the list paints from the picture.
std::shared_ptr<DataClass> PictureClip(const platform::PicturePtr& p) {
  auto c = std::make_shared<DataClass>();
  c->mData = p;
  c->mDataType = 1;
  c->mFileType = "PNGf";
  c->mItemCount = 1;
  return c;
}

SyncWin& OpenWith(std::vector<std::shared_ptr<DataClass>> clips) {
  ResetState();
  gPlaySound = false;
  gData = std::move(clips);
  SyncWin& w = SyncWin::Get();
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  WaitExposed(benchlist::ScrollArea(*w.ListD)->window());
  return w;
}

void CloseWindow() {
  if (SyncWin* w = SyncWin::Existing()) w->Close();
  QApplication::processEvents();
  clip_list::ForgetThumbnails();
  ResetState();
}

void Scroll(benchmark::State& state, SyncWin& w) { benchlist::ScrollRowByRow(state, *w.ListD, kRows); }

void BM_ClipListScrollMixed(benchmark::State& state) {
  const std::vector<platform::PicturePtr> pictures = {Blocks(100, 40), Blocks(800, 600), Blocks(4000, 3000),
                                                      Blocks(300, 2000)};
  std::vector<std::shared_ptr<DataClass>> clips;
  for (int i = 0; i < kRows; ++i)
    clips.push_back(i % 4 == 1 ? PictureClip(pictures[static_cast<size_t>(i / 4) % pictures.size()]) : Text(i));
  Scroll(state, OpenWith(std::move(clips)));
  CloseWindow();
}
BENCHMARK(BM_ClipListScrollMixed)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ClipListScrollTexts(benchmark::State& state) {
  std::vector<std::shared_ptr<DataClass>> clips;
  for (int i = 0; i < kRows; ++i) clips.push_back(Text(i));
  Scroll(state, OpenWith(std::move(clips)));
  CloseWindow();
}
BENCHMARK(BM_ClipListScrollTexts)->Unit(benchmark::kMillisecond)->UseRealTime();

// A plain Listbox of the list's size: flat cells with two lines of text.
void BM_PlainListboxTwoLines(benchmark::State& state) {
  benchlist::PlainList plain(230, 343, kRows, 68, {10, 11, 21, 34, 0x333333, "copied from a page, with a second line"});
  benchlist::ScrollRowByRow(state, plain.list, kRows);
}
BENCHMARK(BM_PlainListboxTwoLines)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- A row with a 20 MB picture ----

constexpr int kBigW = 2500, kBigH = 2000;

// One cell painted as the list paints it: through a painter already open on the target.
void PaintCell(SyncWin& w, QImage& cell) {
  QPainter p(&cell);
  auto g = platform::GraphicsForPainter(&p, cell.width(), cell.height());
  benchmark::DoNotOptimize(w.ListD_CellBackgroundPaint(*g, 0, 0));
}

void BM_BigPictureFirstPaint(benchmark::State& state) {
  SyncWin& w = OpenWith({PictureClip(Blocks(kBigW, kBigH))});
  QImage cell(230, 68, QImage::Format_RGB32);
  for (auto _ : state) {
    state.PauseTiming();
    clip_list::ForgetThumbnails();
    state.ResumeTiming();
    PaintCell(w, cell);
  }
  CloseWindow();
}
BENCHMARK(BM_BigPictureFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BigPictureLaterPaint(benchmark::State& state) {
  SyncWin& w = OpenWith({PictureClip(Blocks(kBigW, kBigH))});
  QImage cell(230, 68, QImage::Format_RGB32);
  PaintCell(w, cell);
  for (auto _ : state) PaintCell(w, cell);
  CloseWindow();
}
BENCHMARK(BM_BigPictureLaterPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One nearest-neighbour scale of the same picture to the row's width.
void BM_BigPictureScaleAlone(benchmark::State& state) {
  auto p = Blocks(kBigW, kBigH);
  for (auto _ : state) benchmark::DoNotOptimize(plugins::ScaleMBS(p, 208, kBigH * 208 / kBigW, false));
}
BENCHMARK(BM_BigPictureScaleAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
