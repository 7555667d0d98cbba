// A list of 10,000 rows whose handlers fill each 230 x 68 cell and draw two lines of text, scrolled
// row by row with a full repaint per step; beside it a bare scroll area painting the same cells in
// the same run. Counter "fps": frames (scroll step plus repaint) per second; the list should stay
// at or above 60 and within 1.5 times the bare area's time per frame.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include <string>

#include "platform/fonts_qt.h"
#include "platform/listbox.h"
#include "platform/window.h"
#include "platform/window_qt.h"

namespace {

constexpr int kRows = 10000, kRowHeight = 68, kWidth = 230, kHeight = 408;

// A repaint before the window is on screen paints nothing: wait for it (a few seconds at most).
void WaitExposed(QWidget* w) {
  QElapsedTimer t;
  t.start();
  while (!(w->windowHandle() && w->windowHandle()->isExposed()) && t.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
}

void BM_ListboxScroll(benchmark::State& state) {
  platform::Window w;
  w.SetBounds(0, 0, kWidth, kHeight);
  auto& list = w.Add<platform::Listbox>("List", 0, 0, kWidth, kHeight);
  list.SetScrollBarVertical(false);
  list.SetDefaultRowHeight(kRowHeight);
  for (int i = 0; i < kRows; ++i) list.AddRow("Clip " + std::to_string(i));
  list.OnCellBackgroundPaint = [](platform::Graphics& g, int row, int) {
    g.ForeColor = row % 2 ? 0xF4F4F4 : 0xFFFFFF;
    g.FillRect(0, 0, g.Width(), g.Height());
    return true;
  };
  list.OnCellTextPaint = [&list](platform::Graphics& g, int row, int, int, int) {
    g.ForeColor = 0x202020;
    g.TextSize = 11;
    g.DrawString(list.Cell(row, 0), 8, 24);
    g.DrawString("copied from the second line of the clip", 8, 48);
    return true;
  };
  w.Show();
  auto* area = static_cast<QAbstractScrollArea*>(list.impl().widget.data());
  WaitExposed(area->window());
  int row = 0;
  for (auto _ : state) {
    list.SetScrollPosition(row = (row + 1) % (kRows - 10));
    area->viewport()->repaint();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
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
  WaitExposed(&area);
  int row = 0;
  for (auto _ : state) {
    area.first = row = (row + 1) % (kRows - 10);
    area.viewport()->repaint();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareScrollAreaScroll)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
