#include "platform/application.h"

#include <QApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/log.h"
#include "platform/sound.h"
#include "platform/thread.h"

namespace platform {
namespace {

Application* gCurrent = nullptr;

// Self-pipe: the signal handler only writes the signal number; the event loop reads it.
int gSignalPipe[2] = {-1, -1};
constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnQuitSignal(int sig) {
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(sig);
  if (gSignalPipe[1] >= 0) {
    ssize_t ignored = ::write(gSignalPipe[1], &b, 1);
    (void)ignored;
  }
  errno = saved;
}

// The way out when the process is ended during the run by the platform or a library: Qt's X11
// platform calls exit() once it finds the display connection broken, right after its warning, and
// a library may call exit() on a fatal error. Close is raised there, on the main thread, and the
// process then ends at once: the usual teardown runs into a platform that is half gone (a sound
// object outliving the media framework's statics crashes it).
std::function<bool(const std::string&)> gCloseBeforeFatalEnd;  // true when it raised Close
QtMessageHandler gPreviousMessageHandler = nullptr;

[[noreturn]] void EndNow(int status) {
  std::fflush(nullptr);
  ::_exit(status);
}

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gPreviousMessageHandler) gPreviousMessageHandler(type, context, message);
  if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")) && gCloseBeforeFatalEnd &&
      gCloseBeforeFatalEnd("the display connection broke"))
    EndNow(1);
}

extern "C" void OnExit(int status, void*) {
  if (gCloseBeforeFatalEnd && gCloseBeforeFatalEnd("the program is ended during its run")) EndNow(status);
}

// Exit handlers run in the reverse order of their registration and before the objects made
// earlier are destroyed: registering again after start-up puts ours before what start-up made.
void RegisterExitHandler() { ::on_exit(OnExit, nullptr); }

char gDefaultName[] = "SnapquilVaxil";
int gDefaultArgc = 1;
char* gDefaultArgv[] = {gDefaultName, nullptr};

}  // namespace

struct Application::Impl {
  std::unique_ptr<QApplication> owned;
  std::unique_ptr<QObject> context;  // owns the connections and the signal notifier
  struct sigaction previous[3] = {};
  bool signalsInstalled = false;
  bool opened = false;
  bool closed = false;
  bool quitRequested = false;
  bool inLoop = false;  // inside the event loop of Run
  bool hooked = false;  // owns the fatal-end hooks
  int exitCode = 0;
};

Application::Application() : Application(gDefaultArgc, gDefaultArgv) {}

Application::Application(int& argc, char** argv) : d(std::make_unique<Impl>()) {
  if (!QCoreApplication::instance()) {
    d->owned = std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName("SnapquilVaxil");
  }
  // The program lives on in the status bar when its last window closes.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) gui->setQuitOnLastWindowClosed(false);
  d->context = std::make_unique<QObject>();
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, d->context.get(),
                   [this] { RaiseClose(); });

  if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    DebugLog("Application: no signal pipe");
  }
  if (gSignalPipe[0] >= 0 && !gCurrent) {
    auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, d->context.get());
    QObject::connect(notifier, &QSocketNotifier::activated, d->context.get(), [this] {
      unsigned char b = 0;
      bool got = false;
      while (::read(gSignalPipe[0], &b, 1) == 1) got = true;
      if (got) {
        DebugLog("Quit on signal " + std::to_string(b));
        Quit(0);
      }
    });
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    // A second signal of the same kind ends the program at once, should the way out hang.
    sa.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int i = 0; i < 3; ++i) sigaction(kQuitSignals[i], &sa, &d->previous[i]);
    d->signalsInstalled = true;
  }
  if (!gCloseBeforeFatalEnd) {
    d->hooked = true;
    gCloseBeforeFatalEnd = [this](const std::string& why) {
      // Only a run that has started (Open ran) has files worth writing, and only from the main
      // thread, the one whose state the files are written from.
      if (!d->inLoop || !d->opened || d->closed) return false;
      if (QCoreApplication::instance() && QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
      DebugLog("Close: " + why);
      RaiseClose();
      return true;
    };
    gPreviousMessageHandler = qInstallMessageHandler(OnQtMessage);
  }
  gCurrent = this;
}

Application::~Application() {
  if (d->hooked) {
    qInstallMessageHandler(gPreviousMessageHandler);
    gPreviousMessageHandler = nullptr;
    gCloseBeforeFatalEnd = nullptr;
  }
  if (d->signalsInstalled) {
    for (int i = 0; i < 3; ++i) sigaction(kQuitSignals[i], &d->previous[i], nullptr);
  }
  d->context.reset();
  if (gCurrent == this) gCurrent = nullptr;
  if (d->owned) {
    // Threads still suspended unwind while the Qt application they may use still exists.
    StopAllThreads();
    d->owned.reset();
  }
}

Application* Application::Current() { return gCurrent; }

int Application::Run() {
  d->exitCode = 0;
  if (!d->quitRequested) {
    QTimer::singleShot(0, d->context.get(), [this] { RaiseOpen(); });
    if (d->hooked) RegisterExitHandler();
    d->inLoop = true;
    d->exitCode = QCoreApplication::exec();
    d->inLoop = false;
  }
  d->quitRequested = false;
  RaiseClose();
  FinishSounds();
  return d->exitCode;
}

void Application::Quit(int exitCode) {
  d->quitRequested = true;
  d->exitCode = exitCode;
  QCoreApplication::exit(exitCode);
}

void Application::DoEvents(int milliseconds) { platform::DoEvents(milliseconds); }

void Application::RaiseOpen() {
  if (d->opened) return;
  d->opened = true;
  CatchAndLog("Open", [this] { Open(); });
  if (d->hooked) RegisterExitHandler();
}

void Application::RaiseClose() {
  if (d->closed) return;
  d->closed = true;
  CatchAndLog("Close", [this] { Close(); });
}

void DoEvents(int milliseconds) {
  if (CurrentThreadIsFiber()) {
    // Never a nested event loop on a thread's stack: give way instead.
    if (milliseconds > 0) {
      Thread::Sleep(milliseconds);
    } else {
      YieldNow();
    }
    return;
  }
  if (!QCoreApplication::instance()) return;
  if (milliseconds <= 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace platform

namespace platform {

std::string ShortVersion() { return SNAPQUIL_SHORT_VERSION; }

}  // namespace platform
