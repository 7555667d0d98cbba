// A list of 10,000 rows whose handlers fill each 230 x 68 cell and draw two lines of text, scrolled
// row by row with a full repaint per step; beside it a bare scroll area painting the same cells in
// the same run. Counter "fps": frames (scroll step plus repaint) per second; the list should stay
// at or above 60 and within 1.5 times the bare area's time per frame.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/list_scroll.h"
#include "platform/fonts_qt.h"

namespace {

constexpr int kRows = 10000, kRowHeight = 68, kWidth = 230, kHeight = 408;

void BM_ListboxScroll(benchmark::State& state) {
  benchlist::PlainList plain(kWidth, kHeight, kRows, kRowHeight);
  benchlist::ScrollRowByRow(state, plain.list, kRows);
}
BENCHMARK(BM_ListboxScroll)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same cells painted straight onto a scroll area's viewport.
class BareList : public QAbstractScrollArea {
 public:
  int first = 0;
  void paintEvent(QPaintEvent*) override {
    QPainter p(viewport());
    p.setFont(platform::PlatformFont("System", 11));
    for (int i = 0; i * kRowHeight < viewport()->height(); ++i) {
      const int row = first + i, y = i * kRowHeight;
      p.fillRect(0, y, viewport()->width(), kRowHeight, row % 2 ? QColor(0xF4F4F4) : QColor(Qt::white));
      p.setPen(QColor(0x202020));
      p.drawText(8, y + 24, QString("Clip %1").arg(row));
      p.drawText(8, y + 48, QStringLiteral("copied from the second line of the clip"));
    }
  }
};

void BM_BareScrollAreaScroll(benchmark::State& state) {
  BareList area;
  area.setFrameShape(QFrame::NoFrame);
  area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area.setGeometry(0, 0, kWidth, kHeight);
  area.show();
  benchlist::WaitExposed(&area);
  int row = 0;
  for (auto _ : state) {
    area.first = row = (row + 1) % (kRows - 10);
    area.viewport()->repaint();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareScrollAreaScroll)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
