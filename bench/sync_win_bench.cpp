// Opening the main window with 1,000 clips in the store, from the accessor's call to the window's
// first paint on screen; beside it, in the same run, the same objects (the controls and the five
// timers of the layout) built straight from Qt widgets, 1,000 rows in the list, shown up to their
// first paint. The open
// should stay under 200 ms and at most twice the bare build. Each iteration closes and releases
// its window outside the timed part. The opening as a user starts it, beside CopyQ's, is timed by
// bench/window_reopen.sh.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/paint_watch.h"
#include "clip/data_class.h"
#include "core/core_state.h"
#include "link/activation.h"
#include "platform/window_qt.h"
#include "tests/support/core_state_reset.h"
#include "ui/main/sync_win.h"

namespace {

constexpr int kClips = 1000;

using benchsupport::PaintWatch;

// Runs the event loop until the widget is exposed and has painted (5 s at most).
void WaitFirstPaint(QWidget* w, PaintWatch& watch) {
  QElapsedTimer t;
  t.start();
  while (!(w->windowHandle() && w->windowHandle()->isExposed() && watch.paints > 0) && t.elapsed() < 5000)
    QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void FillStore() {
  SnapquilModule::ResetState();
  SnapquilModule::gPlaySound = false;
  SnapquilModule::gData.clear();
  for (int i = 0; i < kClips; ++i)
    SnapquilModule::gData.push_back(std::make_shared<DataClass>(
        DataValue("clip number " + std::to_string(i) + " with a second line\nof text"), "", "", "", "", ""));
}

// One opening, from the accessor's call to the window's first paint, then the close that releases
// the window (not timed). Gives the milliseconds to the paint; *built those until the accessor
// returned.
double OpenOnce(double* built) {
  QElapsedTimer t;
  t.start();
  SyncWin& w = SyncWin::Get();
  *built = static_cast<double>(t.nsecsElapsed()) / 1e6;
  QWidget* widget = platform::WindowWidget(w);
  PaintWatch watch;
  widget->installEventFilter(&watch);
  WaitFirstPaint(widget, watch);
  const double shown = static_cast<double>(t.nsecsElapsed()) / 1e6;
  widget->removeEventFilter(&watch);
  if (SnapquilModule::gActivationTimer) SnapquilModule::gActivationTimer->SetMode(platform::Timer::ModeOff);
  w.Close();
  SyncWin::Existing();  // releases the closed window
  Settle(50);
  return shown;
}

// The first opening of the run (counter first_open_ms) loads what later ones share (fonts,
// resource pictures); the iterations are the openings after it, each of a window built anew.
void BM_OpenMainWindow(benchmark::State& state) {
  // Close writes the clip file: into a scratch folder.
  char folder[] = "/tmp/syncwin-bench-XXXXXX";
  if (!mkdtemp(folder)) state.SkipWithError("no scratch folder");
  setenv("XDG_CONFIG_HOME", folder, 1);
  FillStore();
  double built = 0, builtSum = 0;
  state.counters["first_open_ms"] = OpenOnce(&built);
  for (auto _ : state) {
    state.SetIterationTime(OpenOnce(&built) / 1e3);
    builtSum += built;
  }
  state.counters["rows"] = kClips;
  state.counters["built_ms"] = builtSum / static_cast<double>(state.iterations());
  SnapquilModule::ResetState();
  std::system(("rm -rf '" + std::string(folder) + "'").c_str());
}
BENCHMARK(BM_OpenMainWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The same objects straight from Qt: two page stacks of three pages, five lists (one with the
// 1,000 rows), three text areas, two fields, labels, buttons, a popup, canvases, five timers.
void BM_BareQtWidgets(benchmark::State& state) {
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    auto top = std::make_unique<QWidget>();
    PaintWatch watch;
    top->installEventFilter(&watch);
    top->setWindowTitle("Bare widgets");
    top->setFixedSize(230, 436);
    std::vector<QWidget*> pages;
    auto stack = [&](int x, int y, int w, int h) {
      auto* s = new QStackedWidget(top.get());
      s->setGeometry(x, y, w, h);
      for (int i = 0; i < 3; ++i) {
        pages.push_back(new QWidget());
        s->addWidget(pages.back());
      }
      return s;
    };
    auto widget = [&](QWidget* w, QWidget* parent, int x, int y, int width, int height) {
      w->setParent(parent);
      w->setGeometry(x, y, width, height);
      return w;
    };
    stack(0, 60, 230, 487);                                                         // 1
    auto* list = new QListWidget();
    widget(list, pages[0], 0, 33, 230, 343);                                        // 2
    for (int i = 0; i < kClips; ++i) list->addItem(QString());
    widget(new QTextEdit(), pages[1], 0, 58, 230, 285);                             // 3
    QWidget* canvas1 = widget(new QWidget(), pages[1], 0, 0, 230, 33);              // 4
    widget(new QLabel("Text"), canvas1, 60, 9, 160, 20);                            // 5
    widget(new QLabel("Back"), canvas1, 18, 10, 30, 20);                            // 6
    widget(new QLineEdit("Untitled"), pages[1], 3, 36, 175, 20);                    // 7
    widget(new QPushButton("Edit"), pages[1], 182, 36, 44, 20);                     // 8
    widget(new QWidget(), pages[1], 0, 343, 230, 33);                               // 9
    widget(new QWidget(), pages[1], 0, 362, 230, 30);                               // 10
    widget(new QWidget(), pages[0], 0, 0, 230, 33);                                 // 11
    widget(new QWidget(), pages[1], 0, 377, 230, 139)->hide();                      // 12
    auto* flb = new QListWidget();
    widget(flb, pages[2], 0, 33, 230, 343);                                         // 13
    flb->addItem("Clipbord");
    widget(new QWidget(), flb, 99, 167, 32, 32)->hide();                            // 14
    QWidget* back = widget(new QWidget(), pages[2], 0, 0, 230, 33);                 // 15
    widget(new QLabel("Folder"), back, 63, 10, 90, 20);                             // 16
    widget(new QLabel("Back"), back, 18, 10, 30, 20);                               // 17
    widget(new QWidget(), pages[2], 195, 7, 24, 22);                                // 18
    widget(new QWidget(), pages[2], 163, 7, 24, 22);                                // 19
    stack(0, 0, 230, 60);                                                           // 20
    widget(new QLineEdit("0000"), pages[3], 82, 30, 64, 24);                        // 21
    widget(new QLabel("Pass code:"), pages[3], 0, 35, 80, 20);                      // 22
    QWidget* name = widget(new QLabel("ServerName"), pages[4], 37, 7, 190, 24);     // 23
    widget(new QWidget(), name, 171, 3, 16, 16)->hide();                            // 24
    widget(new QComboBox(), pages[3], 5, 5, 220, 20);                               // 25
    widget(new QWidget(), pages[4], 0, 0, 32, 32);                                  // 26
    widget(new QWidget(), pages[4], 115, 50, 10, 10)->hide();                       // 27
    widget(new QWidget(), pages[4], 207, 38, 16, 16);                               // 28
    widget(new QPushButton("Add"), pages[3], 153, 32, 40, 22);                      // 29
    widget(new QWidget(), pages[3], 203, 35, 16, 16);                               // 30
    widget(new QWidget(), pages[4], 5, 38, 43, 16);                                 // 31
    QWidget* code = widget(new QWidget(), pages[5], 0, 0, 230, 60);                 // 32
    widget(new QLabel("PASS CODE"), code, 0, 7, 230, 20);                           // 33
    for (int x : {71, 94, 119, 143}) widget(new QLabel("0"), code, x, 30, 16, 20);  // 34-37
    widget(new QWidget(), code, 207, 38, 16, 16);                                   // 38
    widget(new QTextEdit(), top.get(), 567, 199, 290, 265);                         // 39
    widget(new QTextEdit(), top.get(), 257, 199, 290, 264);                         // 40
    std::vector<std::unique_ptr<QTimer>> timers;
    timers.push_back(std::make_unique<QTimer>());                                   // 41
    for (int y : {127, 67, 7}) widget(new QListWidget(), top.get(), 257, y, 600, 60);  // 42-44
    timers.push_back(std::make_unique<QTimer>());                                   // 45
    timers.push_back(std::make_unique<QTimer>());                                   // 46
    widget(new QLabel("status"), top.get(), 148, -49, 100, 20);                     // 47
    widget(new QLabel("EditField"), top.get(), 651, -52, 258, 20);                  // 49
    widget(new QPushButton("Cancel"), top.get(), -70, 404, 60, 20);                 // 50
    widget(new QPushButton("OK"), top.get(), -70, 436, 60, 20);                     // 51
    widget(new QWidget(), top.get(), -54, 15, 3, 100);                              // 52
    timers.push_back(std::make_unique<QTimer>());                                   // 53
    timers.push_back(std::make_unique<QTimer>());                                   // 54
    top->show();
    WaitFirstPaint(top.get(), watch);
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    top->removeEventFilter(&watch);
    top.reset();
    Settle(50);
  }
}
BENCHMARK(BM_BareQtWidgets)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
