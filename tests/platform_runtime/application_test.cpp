/*
 * Drives the application object inside the test process, then the built program from outside.
 * CountingApp counts its Open and Close hooks while a timer, a thread or Open itself leaves the
 * loop. The last test starts the real executable in a scratch home, waits for a file that shows it
 * is up, sends it a signal and judges it by its exit status, its error output and the files it
 * left.
 */
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <signal.h>

#include <functional>
#include <string>

#include "platform/application.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "tests/platform_runtime/run_events.h"
#include "tests/support/test_support.h"

using platform::Application;
using runtimetest::RunEventsUntil;

namespace {

// Open calls onOpen, so a test can arrange its way out at a point where Run has already begun.
class CountingApp : public Application {
 public:
  int opens = 0;
  int closes = 0;
  // Set when a Qt application object exists and Open was called on that object's thread.
  bool loopRanAtOpen = false;
  std::function<void()> onOpen;

 protected:
  void Open() override {
    ++opens;
    loopRanAtOpen = QCoreApplication::instance() && qApp->thread() == QThread::currentThread();
    if (onOpen) onOpen();
  }
  void Close() override { ++closes; }
};

// Counts matches that do not overlap, since each search resumes after the previous match: "aa" in
// "aaaa" gives 2. The part must not be empty, or the search would stay at one place.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace

TEST(Application, OpenAndCloseAreRaisedOnceHoweverTheLoopIsLeft) {
  struct Case {
    const char* how;
    int exitCode;
    std::function<void(CountingApp&, platform::Timer&, platform::FunctionThread&)> quit;
  };
  const Case cases[] = {
      {"timer", 3,
       [](CountingApp& app, platform::Timer& t, platform::FunctionThread&) {
         t.SetAction([&app] { app.Quit(3); });
         t.SetPeriod(20);
         t.SetMode(platform::Timer::ModeSingle);
       }},
      {"thread", 0,
       [](CountingApp&, platform::Timer&, platform::FunctionThread& th) { th.Start(); }},
      {"open itself", 0, [](CountingApp& app, platform::Timer&, platform::FunctionThread&) { app.Quit(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    CountingApp app;
    EXPECT_EQ(Application::Current(), &app);
    platform::Timer timer;
    // Only the "thread" case starts this. The yields make the quit come from a thread that has
    // already given way several times.
    platform::FunctionThread thread([] {
      for (int i = 0; i < 3; ++i) platform::YieldNow();
      Application::Current()->Quit();
    });
    app.onOpen = [&] { c.quit(app, timer, thread); };
    EXPECT_EQ(app.opens, 0);  // not before the loop runs
    EXPECT_EQ(app.Run(), c.exitCode);
    EXPECT_EQ(app.opens, 1);
    EXPECT_EQ(app.closes, 1);
    EXPECT_TRUE(app.loopRanAtOpen);
  }
  // Each pass destroyed its application at the end of its scope, so none may remain registered.
  EXPECT_EQ(Application::Current(), nullptr);
}

TEST(Application, DoEventsOnTheMainContextRunsWaitingEvents) {
  bool ran = false;
  // A queued call is posted even on the same thread, so the flag stays false until DoEvents
  // handles it.
  QMetaObject::invokeMethod(qApp, [&] { ran = true; }, Qt::QueuedConnection);
  platform::DoEvents();
  EXPECT_TRUE(ran);
}

// The built program: started offscreen, a quit signal ends it cleanly once it has started, and
// the way out writes its settings file.
TEST(Application, TheProgramExitsCleanlyOnQuitSignalsAndSavesOnTheWayOut) {
  const QString program = QString(SNAPQUIL_BINARY_DIR) + "/bin/SnapquilVaxil";
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    // One home per signal, such as "quit-15" for SIGTERM, so files from an earlier pass cannot
    // satisfy the wait below.
    std::string home = testsupport::ScratchDir("quit-" + std::to_string(sig));
    const std::string data = home + "/config/Ravelo Utilities/Snapquil/";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", QString::fromStdString(home));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(home + "/config"));
    env.insert("XDG_CACHE_HOME", QString::fromStdString(home + "/cache"));
    env.insert("SNAPQUIL_DIALOG_ANSWER", "cancel");
    p.setProcessEnvironment(env);
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted(30000));
    std::string err;
    // The first start has asked its question and written the clip list once Open has run.
    ASSERT_TRUE(RunEventsUntil(
        [&] {
          err += p.readAllStandardError().toStdString();
          // Also stops waiting when the program has died, so the state check below fails promptly
          // with the collected error output.
          return QFileInfo::exists(QString::fromStdString(data + "clipdata001")) ||
                 p.state() == QProcess::NotRunning;
        },
        60000))
        << err;
    ASSERT_EQ(p.state(), QProcess::Running) << err;
    ::kill(static_cast<pid_t>(p.processId()), sig);
    ASSERT_TRUE(p.waitForFinished(60000));
    err += p.readAllStandardError().toStdString();
    // A process ended by the signal's default action would be reported as CrashExit, so this shows
    // that the program handled it.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err;
    EXPECT_EQ(p.exitCode(), 0) << err;
    // The newline ends the number: without it, "signal 1" would also match "signal 15".
    EXPECT_EQ(Count(err, "Quit on signal " + std::to_string(sig) + "\n"), 1) << err;
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data + "info.txt"))) << err;
  }
}
