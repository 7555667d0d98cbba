// Translation. (1) From DoTranslate to the first DocumentComplete of the translation window's
// viewer on a local stand-in page (the web tests' translate_server.py), each time in a new window;
// beside it, in the same run, a bare QWebEngineView (off-the-record profile, as ours) loading the
// same address. Ours should take at most 1.3 times as long. (2) Opening the main window, which
// holds the hidden translation viewer, from the accessor to its first paint; beside it the same
// open with one more hidden viewer added, so the difference is what one hidden viewer costs. The
// window without its viewer should be at most 1.05 times faster: the difference at most about 5% of
// the open. Neither open may start a web engine (the viewer makes its page at its first request).
#include <QApplication>
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "bench/support/paint_watch.h"
#include "core/core_state.h"
#include "core/installation_settings.h"
#include "link/activation.h"
#include "platform/message_dialog.h"
#include "platform/window_qt.h"
#include "tests/support/core_state_reset.h"
#include "ui/main/sync_win.h"
#include "web/google_trans_hv.h"
#include "web/google_translate.h"

namespace {

void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool WaitUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 1);
  return done();
}

// A scratch folder for this run's settings and the server's log, removed at exit.
const std::string& Scratch() {
  static const std::string dir = [] {
    std::string d = std::filesystem::temp_directory_path().string() + "/snapquil-translate-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(d + "/runtime");
    std::filesystem::permissions(d + "/runtime", std::filesystem::perms::owner_all);
    setenv("XDG_CONFIG_HOME", d.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (d + "/runtime").c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-bench-bus", 1);
    return d;
  }();
  return dir;
}

pid_t gServer = -1;

// The stand-in page's base address; the server runs until the end of the run.
std::string ServerBase() {
  static std::string base;
  if (!base.empty()) return base;
  const std::string out = Scratch() + "/server.out";
  const int port = 20000 + getpid() % 20000;
  const std::string cmd = "exec /usr/bin/python3 '" SNAPQUIL_SOURCE_DIR "/tests/translate_windows/translate_server.py' " +
                          std::to_string(port) + " '" + Scratch() + "/server.log'";
  gServer = fork();
  if (gServer == 0) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) dup2(fd, 1);
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::atexit([] {
    if (gServer > 0) {
      kill(gServer, SIGTERM);
      waitpid(gServer, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
  });
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    if (s.str().find("ready") != std::string::npos) return base = "http://127.0.0.1:" + std::to_string(port);
    usleep(50 * 1000);
  }
  return {};
}

// Times one load: START begins it, then the event loop runs until DONE (30 s at most). The
// seconds it took, or -1 when it never completed.
double TimedLoad(const std::function<void()>& start, const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  start();
  const bool ok = WaitUntil(done, 30000);
  return ok ? static_cast<double>(t.nsecsElapsed()) / 1e9 : -1;
}

// One load first (the engine's start is not what is measured), then one timed load per iteration.
void TimeLoads(benchmark::State& state, const std::function<double()>& once) {
  if (once() < 0) return state.SkipWithError("the page never completed");
  for (auto _ : state) {
    const double seconds = once();
    if (seconds < 0) return state.SkipWithError("the page never completed");
    state.SetIterationTime(seconds);
  }
}

const char* kText = "a/b #c \xC3\xBC and some more words to translate";

void BM_DoTranslateToDocumentComplete(benchmark::State& state) {
  const std::string base = ServerBase();
  if (base.empty()) return state.SkipWithError("the stand-in page server did not start");
  SnapquilModule::SetInstallationSetting("TranslatePageUrl", base);
  GoogleTranslateModule::Init();
  GoogleTranslateModule::gLangOriginal = "ja";
  GoogleTranslateModule::gLangTranslation = "en";
  TimeLoads(state, [] {
    GoogleTransWin& w = GoogleTransWin::Get();
    bool done = false;
    w.hv->OnDocumentComplete = [&](const std::string&) { done = true; };
    const double seconds = TimedLoad([&] { w.DoTranslate(kText, 0, 0); }, [&] { return done; });
    w.Close();
    GoogleTransWin::Existing();  // releases the closed window
    Settle(20);
    return seconds;
  });
}
BENCHMARK(BM_DoTranslateToDocumentComplete)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_BareWebViewLoad(benchmark::State& state) {
  const std::string base = ServerBase();
  if (base.empty()) return state.SkipWithError("the stand-in page server did not start");
  SnapquilModule::SetInstallationSetting("TranslatePageUrl", base);
  const QUrl url(QString::fromStdString(GoogleTransWin::TranslationAddress("ja", "en", kText)));
  QWebEngineProfile profile;  // off the record
  TimeLoads(state, [&] {
    auto view = std::make_unique<QWebEngineView>();
    auto* page = new QWebEnginePage(&profile, view.get());
    view->setPage(page);
    bool done = false;
    QObject::connect(view.get(), &QWebEngineView::loadFinished, [&](bool) { done = true; });
    const double seconds = TimedLoad([&] { view->setUrl(url); }, [&] { return done; });
    view.reset();
    Settle(20);
    return seconds;
  });
}
BENCHMARK(BM_BareWebViewLoad)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

using benchsupport::PaintWatch;

// Opens the main window (with extra hidden viewers added before it shows) up to its first paint.
void OpenMainWindow(benchmark::State& state, int extraViewers) {
  Scratch();
  SnapquilModule::ResetState();
  SnapquilModule::gPlaySound = false;
  platform::MessageDialog::SetTestResponder(
      [](const platform::MessageDialog&) { return platform::MessageDialog::CancelChosen; });
  bool enginesStarted = false;
  for (auto _ : state) {
    QElapsedTimer t;
    t.start();
    SyncWin& w = SyncWin::Get();
    for (int i = 0; i < extraViewers; ++i) w.Add<GoogleTransHV>("extra", 235, -59, 404, 34).SetVisible(false);
    QWidget* widget = platform::WindowWidget(w);
    PaintWatch watch;
    widget->installEventFilter(&watch);
    WaitUntil([&] { return widget->windowHandle() && widget->windowHandle()->isExposed() && watch.paints > 0; }, 5000);
    state.SetIterationTime(static_cast<double>(t.nsecsElapsed()) / 1e9);
    widget->removeEventFilter(&watch);
    enginesStarted = enginesStarted || w.gthv->PageMade();
    if (SnapquilModule::gActivationTimer) SnapquilModule::gActivationTimer->SetMode(platform::Timer::ModeOff);
    w.Close();
    SyncWin::Existing();
    Settle(50);
  }
  platform::MessageDialog::SetTestResponder({});
  SnapquilModule::ResetState();
  if (enginesStarted) state.SkipWithError("opening the window made the viewer's page");
}

void BM_OpenMainWindowWithItsViewer(benchmark::State& state) { OpenMainWindow(state, 0); }
BENCHMARK(BM_OpenMainWindowWithItsViewer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_OpenMainWindowWithOneMoreViewer(benchmark::State& state) { OpenMainWindow(state, 1); }
BENCHMARK(BM_OpenMainWindowWithOneMoreViewer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

}  // namespace
