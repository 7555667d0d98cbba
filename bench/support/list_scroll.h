#pragma once
// The list benchmarks' common steps: waiting until a window is on screen, scrolling a Listbox row
// by row with a full repaint per step (counter "fps"), and the plain Listbox they measure against.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "platform/color.h"
#include "platform/listbox.h"
#include "platform/window.h"
#include "platform/window_qt.h"

namespace benchlist {

// A repaint before the window is on screen paints nothing: wait for it (a few seconds at most).
inline void WaitExposed(QWidget* w) {
  QElapsedTimer t;
  t.start();
  while (!(w->windowHandle() && w->windowHandle()->isExposed()) && t.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  QApplication::processEvents();
}

inline QAbstractScrollArea* ScrollArea(platform::Listbox& list) {
  return static_cast<QAbstractScrollArea*>(list.impl().widget.data());
}

// One step per iteration: the next row at the top and a full repaint, cycling through the first
// ROWS - 10 rows. Counter "fps": steps per second.
inline void ScrollRowByRow(benchmark::State& state, platform::Listbox& list, int rows) {
  QAbstractScrollArea* area = ScrollArea(list);
  int row = 0;
  for (auto _ : state) {
    list.SetScrollPosition(row = (row + 1) % (rows - 10));
    area->viewport()->repaint();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// How a plain list paints its cells: two background colours in turn, the row's text and a fixed
// second line in one colour and size, starting at (x, firstY) and (x, secondY) of the cell.
struct PlainCells {
  int textSize = 11;
  int x = 8, firstY = 24, secondY = 48;
  platform::Color textColor = 0x202020;
  std::string secondLine = "copied from the second line of the clip";
};

// A plain Listbox filling a window of its own: ROWS rows "Clip N" of ROW_HEIGHT, no scroll bar,
// cells painted by its handlers. On screen once made.
class PlainList {
 public:
  PlainList(int width, int height, int rows, int rowHeight, PlainCells cells = {})
      : list(window.Add<platform::Listbox>("List", 0, 0, width, height)), mCells(std::move(cells)) {
    window.SetBounds(0, 0, width, height);
    list.SetScrollBarVertical(false);
    list.SetDefaultRowHeight(rowHeight);
    for (int i = 0; i < rows; ++i) list.AddRow("Clip " + std::to_string(i));
    list.OnCellBackgroundPaint = [](platform::Graphics& g, int row, int) {
      g.ForeColor = row % 2 ? 0xF4F4F4 : 0xFFFFFF;
      g.FillRect(0, 0, g.Width(), g.Height());
      return true;
    };
    list.OnCellTextPaint = [this](platform::Graphics& g, int row, int, int, int) {
      g.ForeColor = mCells.textColor;
      g.TextSize = mCells.textSize;
      g.DrawString(list.Cell(row, 0), mCells.x, mCells.firstY);
      g.DrawString(mCells.secondLine, mCells.x, mCells.secondY);
      return true;
    };
    window.Show();
    WaitExposed(ScrollArea(list)->window());
  }
  PlainList(const PlainList&) = delete;
  PlainList& operator=(const PlainList&) = delete;

  platform::Window window;
  platform::Listbox& list;

 private:
  PlainCells mCells;
};

}  // namespace benchlist
