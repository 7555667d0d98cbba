// Screen shots. On an X display (run it under scripts/env/with_wm_display.sh with
// SNAPQUIL_XVFB_SCREEN=1824x768x24, wide enough for the 20 windows side by side): a full shot
// with 20 windows open, from the countdown's last tick to the result window's last change, beside
// ImageMagick's `import -window root` of the same display in the same run; it should take at
// most twice the import, and its longest stretch without the event loop (reported as
// max_gap_ms) should stay under 100 ms, on a large desktop too (SNAPQUIL_XVFB_SCREEN=3840x2160x24:
// the windows keep their places). Its two halves on their own: the capture, and the
// result window that follows (opened, filled, composed). Without a display too: one drag step of
// a window shot of 20 windows on 1824x768, recomposed; at least 30 a second.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/controls.h"
#include "platform/picture.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "plugins/window_server_mbs.h"
#include "screenshot/cgs_res_win.h"
#include "screenshot/screenshot_module.h"
#include "screenshot/shot_data.h"
#include "screenshot/shot_timer.h"

namespace {

constexpr int kWindows = 20;
constexpr int kWidth = 1824, kHeight = 768;

platform::PicturePtr Solid(int w, int h, platform::Color c) {
  auto p = platform::Picture::New(w, h, 24);
  auto g = p->Graphics();
  g->ForeColor = c;
  g->FillRect(0, 0, w, h);
  return p;
}

// The longest stretch between two turns of the event loop, seen by a 5 ms timer while it runs.
class GapProbe {
 public:
  GapProbe() : mBeat([this] { Beat(); }) {
    mClock.start();
    mBeat.SetPeriod(5);
  }
  void Start() {
    mLast = mClock.nsecsElapsed();
    mBeat.SetMode(platform::Timer::ModeMultiple);
  }
  void Stop() {
    Beat();
    mBeat.SetMode(platform::Timer::ModeOff);
  }
  double LongestMs() const { return mLongest; }

 private:
  void Beat() {
    const qint64 now = mClock.nsecsElapsed();
    mLongest = std::max(mLongest, static_cast<double>(now - mLast) / 1e6);
    mLast = now;
  }
  QElapsedTimer mClock;
  qint64 mLast = 0;
  double mLongest = 0;
  platform::Timer mBeat;
};

// The 20 windows of the full-shot benchmarks, shown and settled.
std::vector<std::unique_ptr<platform::Window>> OpenWindows() {
  std::vector<std::unique_ptr<platform::Window>> windows;
  for (int i = 0; i < kWindows; ++i) {
    auto w = std::make_unique<platform::Window>();
    w->SetBounds(40 + (i % 5) * 340, 40 + (i / 5) * 170, 300, 140);
    w->Add<platform::Canvas>("Back", 0, 0, 300, 140).SetBackdrop(Solid(300, 140, 0x102030u * (i + 1)));
    w->Show();
    windows.push_back(std::move(w));
  }
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1500) platform::DoEvents(50);
  return windows;
}

// The benchmarks that look at the real desktop need an X display.
bool OnX(benchmark::State& state) {
  if (QGuiApplication::platformName() == QLatin1String("xcb")) return true;
  state.SkipWithError("needs an X display");
  return false;
}

// The window server shots read, and a silent shutter, for the time of one benchmark.
class ShotSetup {
 public:
  explicit ShotSetup(std::shared_ptr<plugins::WindowServerMBS> server) {
    plugins::SetWindowServerMBS(std::move(server));
    ScreenShotModule::SetShutterRecorder([] {});
  }
  ~ShotSetup() {
    ScreenShotModule::SetShutterRecorder(nullptr);
    plugins::SetWindowServerMBS(nullptr);
  }
  ShotSetup(const ShotSetup&) = delete;
  ShotSetup& operator=(const ShotSetup&) = delete;
};

// When a result window last changed on the screen (painted, moved or resized).
class ResultWindowWatch : public QObject {
 public:
  ResultWindowWatch() {
    mClock.start();
    qApp->installEventFilter(this);
  }
  ~ResultWindowWatch() override { qApp->removeEventFilter(this); }
  // Nanoseconds on the watch's clock.
  qint64 Now() const { return mClock.nsecsElapsed(); }
  qint64 LastChange() const { return mLast; }
  // Lets events run until the result window has not changed for quietMs.
  void WaitUntilQuiet(int quietMs) {
    while (Now() - mLast < qint64(quietMs) * 1000000) platform::DoEvents(10);
  }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t == QEvent::Paint || t == QEvent::Move || t == QEvent::Resize) {
      auto* widget = qobject_cast<QWidget*>(object);
      const QString title = widget ? widget->window()->windowTitle() : QString();
      if (title == QLatin1String("FullScreen") || title == QString::fromUtf8("名称未設定")) mLast = Now();
    }
    return false;
  }

 private:
  QElapsedTimer mClock;
  qint64 mLast = 0;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The value below which a share q of the values lie (between the two nearest ones).
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const size_t i = static_cast<size_t>(at);
  if (i + 1 >= v.size()) return v.back();
  return v[i] + (v[i + 1] - v[i]) * (at - static_cast<double>(i));
}

// The whole full shot as the user has it: the countdown's last tick closes the countdown window,
// captures, opens the result window and shows the shot; timed until the result window's last
// change. Each shot follows an import of the same screen, so that both meet the same load;
// counters: the medians of both and their ratio (at most 2), their spread (first and third
// quartiles), the longest gap (under 100 ms).
void BM_FullShotFromTheCountdown(benchmark::State& state) {
  if (!OnX(state)) return;
  auto windows = OpenWindows();
  ShotSetup setup(plugins::NewX11WindowServerMBS());
  ResultWindowWatch watch;
  GapProbe probe;
  std::vector<double> ours, imports;
  for (auto _ : state) {
    QElapsedTimer import;
    import.start();
    if (std::system("import -window root rgb:/dev/null") != 0) {
      state.SkipWithError("ImageMagick's import failed");
      break;
    }
    imports.push_back(static_cast<double>(import.nsecsElapsed()) / 1e6);
    ScreenShotModule::DoStartScreenShot(2, 60);
    while (!CountWin::Existing()) platform::DoEvents(10);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 400) platform::DoEvents(20);
    ShotTimer& timer = *ScreenShotModule::gShotTimer;
    timer.SetMode(platform::Timer::ModeOff);
    timer.mShotTime = 0;
    probe.Start();
    const qint64 start = watch.Now();
    timer.Action();
    watch.WaitUntilQuiet(400);
    probe.Stop();
    state.SetIterationTime(static_cast<double>(watch.LastChange() - start) / 1e9);
    ours.push_back(static_cast<double>(watch.LastChange() - start) / 1e6);
    if (ScreenShotModule::ResultWindowCount() != 1) {
      state.SkipWithError("no result window");
      break;
    }
    ScreenShotModule::ResetForTests();
    settle.restart();
    while (settle.elapsed() < 300) platform::DoEvents(20);
  }
  state.counters["median_ms"] = Median(ours);
  state.counters["import_median_ms"] = Median(imports);
  state.counters["ratio"] = Median(imports) > 0 ? Median(ours) / Median(imports) : 0;
  state.counters["q1_ms"] = Quantile(ours, 0.25);
  state.counters["q3_ms"] = Quantile(ours, 0.75);
  state.counters["import_q1_ms"] = Quantile(imports, 0.25);
  state.counters["import_q3_ms"] = Quantile(imports, 0.75);
  state.counters["max_gap_ms"] = probe.LongestMs();
  for (auto& w : windows) w->Close();
}
BENCHMARK(BM_FullShotFromTheCountdown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

void BM_FullShotWith20Windows(benchmark::State& state) {
  if (!OnX(state)) return;
  auto windows = OpenWindows();
  ShotSetup setup(plugins::NewX11WindowServerMBS());
  GapProbe probe;
  for (auto _ : state) {
    state.PauseTiming();
    platform::DoEvents(20);
    state.ResumeTiming();
    probe.Start();
    ShotDataClass job;
    job.mShotMode = 2;
    job.DoScreenShot();
    probe.Stop();
    benchmark::DoNotOptimize(job.mFullPic);
  }
  state.counters["max_gap_ms"] = probe.LongestMs();
  for (auto& w : windows) w->Close();
}
BENCHMARK(BM_FullShotWith20Windows)->Unit(benchmark::kMillisecond);

// The result window of a full shot: opened, filled and composed (what follows the capture), with
// its longest stretch without the event loop; under 100 ms.
void BM_FullShotResult(benchmark::State& state) {
  if (!OnX(state)) return;
  auto windows = OpenWindows();
  ShotSetup setup(plugins::NewX11WindowServerMBS());
  auto job = std::make_shared<ShotDataClass>();
  job->mShotMode = 2;
  job->DoScreenShot();
  GapProbe probe;
  for (auto _ : state) {
    state.PauseTiming();
    platform::DoEvents(20);
    auto shot = std::make_shared<ShotDataClass>(job);
    shot->mFullPic = job->mFullPic;
    shot->mFullLeft = job->mFullLeft;
    shot->mFullTop = job->mFullTop;
    shot->mMousePosX = job->mMousePosX;
    shot->mMousePosY = job->mMousePosY;
    shot->mDtPic = job->mDtPic;
    state.ResumeTiming();
    probe.Start();
    auto win = std::make_unique<CGSResWin>();
    win->Show();
    win->ShowShotResult(shot);
    probe.Stop();
    benchmark::DoNotOptimize(win->mHasPicture);
    state.PauseTiming();
    win->Close();
    platform::DeleteWindowLater(std::move(win));
    state.ResumeTiming();
  }
  state.counters["max_gap_ms"] = probe.LongestMs();
  for (auto& w : windows) w->Close();
}
BENCHMARK(BM_FullShotResult)->Unit(benchmark::kMillisecond);

void BM_ImportRoot(benchmark::State& state) {
  if (!OnX(state)) return;
  for (auto _ : state) {
    if (std::system("import -window root rgb:/dev/null") != 0) {
      state.SkipWithError("ImageMagick's import failed");
      return;
    }
  }
}
BENCHMARK(BM_ImportRoot)->Unit(benchmark::kMillisecond);

// The window server of the drag benchmark: 20 windows with pictures of their own.
class Windows : public plugins::WindowServerMBS {
 public:
  std::vector<plugins::ServerWindow> list;
  std::vector<platform::PicturePtr> pictures;
  std::vector<plugins::ServerProcess> Processes() override { return {{1, "bench"}}; }
  bool OnScreenWindows(std::int32_t, std::vector<plugins::ServerWindow>& out) override {
    out = list;
    return true;
  }
  bool WindowInfo(std::int32_t handle, plugins::ServerWindow& out) override {
    if (handle < 1 || handle > static_cast<int>(list.size())) return false;
    out = list[static_cast<size_t>(handle - 1)];
    return true;
  }
  platform::PicturePtr WindowListImage(double, double, double, double, int, std::int32_t window, int) override {
    if (window < 1 || window > static_cast<int>(pictures.size())) return nullptr;
    return pictures[static_cast<size_t>(window - 1)];
  }
};

void BM_WindowShotDragStep(benchmark::State& state) {
  auto server = std::make_shared<Windows>();
  for (int i = 0; i < kWindows; ++i) {
    const double l = (i % 5) * 340, t = (i / 5) * 170;
    server->list.push_back({i + 1, l, t, 400, 200, 1, 0});
    server->pictures.push_back(Solid(400, 200, 0x203040u * (i + 1)));
  }
  ShotSetup setup(server);
  auto job = std::make_shared<ShotDataClass>();
  job->mShotMode = 0;
  job->DoScreenShot();
  job->mShotLeft = 0;
  job->mShotTop = 0;
  job->mShotWidth = kWidth;
  job->mShotHeight = kHeight;
  job->mShowBackColor = true;
  auto win = std::make_unique<CGSResWin>();
  win->ShowShotResult(job);
  win->sscc_MouseDown(0, 0);
  int x = 0;
  for (auto _ : state) {
    x = x == 0 ? 1 : 0;
    win->sscc_MouseDrag(x, 0);
  }
  state.SetItemsProcessed(state.iterations());
  win->Close();
}
BENCHMARK(BM_WindowShotDragStep)->Unit(benchmark::kMillisecond);

}  // namespace
