// A window released while a loop runs nested in one of its own handlers (the events of a DoEvents,
// a call run aside, a modal window, a message box) is taken apart only once that handler has
// returned: the handler goes on with its window whole, and the window goes afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/message_dialog.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "plugins/run_aside.h"
#include "tests/support/test_support.h"

namespace {

class Probe : public platform::Window {
 public:
  explicit Probe(bool& gone) : mGone(gone) { SetTitle("Probe"); }
  ~Probe() override { mGone = true; }

 private:
  bool& mGone;
};

TEST(WindowRelease, NeverUnderALoopNestedInItsOwnHandler) {
  // How the handler lets events run until it is told to stop.
  struct Loop {
    const char* what;
    std::function<void(const std::function<bool()>& stop)> run;
  };
  const Loop loops[] = {
      {"DoEvents",
       [](const std::function<bool()>& stop) {
         while (!stop()) platform::DoEvents(5);
       }},
      {"a call run aside",
       [](const std::function<bool()>& stop) {
         auto ended = std::make_shared<std::atomic<bool>>(false);
         platform::Timer poll([&] {
           if (stop()) ended->store(true);
         });
         poll.SetPeriod(5);
         poll.SetMode(platform::Timer::ModeMultiple);
         plugins::RunAsideWhileEventsRun(
             [ended] {
               while (!ended->load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
             },
             {});
       }},
      {"a modal window",
       [](const std::function<bool()>& stop) {
         platform::Window modal;
         platform::Timer poll([&] {
           if (stop()) modal.Close();
         });
         poll.SetPeriod(5);
         poll.SetMode(platform::Timer::ModeMultiple);
         modal.ShowModal();
       }},
      {"a message box",
       [](const std::function<bool()>& stop) {
         platform::Timer poll([&] {
           if (!stop()) return;
           if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) box->reject();
         });
         poll.SetPeriod(5);
         poll.SetMode(platform::Timer::ModeMultiple);
         platform::MsgBox("A message");
       }},
  };
  struct Release {
    const char* what;
    void (*release)(std::unique_ptr<platform::Window>);
  };
  const Release releases[] = {{"DeleteWindowLater", platform::DeleteWindowLater},
                              {"DeleteWindowSoon", platform::DeleteWindowSoon}};

  for (const Loop& loop : loops) {
    for (const Release& release : releases) {
      SCOPED_TRACE(std::string(loop.what) + ", " + release.what);
      bool gone = false, goneInHandler = true, handled = false, past = false;
      auto owned = std::make_unique<Probe>(gone);
      Probe* w = owned.get();
      auto& button = w->Add<platform::PushButton>("Button", 10, 10, 80, 20);
      // The loop goes on well past the moment a release would take the window apart (at once for
      // DeleteWindowLater, after a quarter second for DeleteWindowSoon).
      platform::Timer pastRelease([&] { past = true; });
      pastRelease.SetPeriod(600);
      platform::Timer closeAndRelease([&] {
        w->Close();
        release.release(std::move(owned));
        pastRelease.SetMode(platform::Timer::ModeSingle);
      });
      closeAndRelease.SetPeriod(20);
      button.OnAction = [&] {
        closeAndRelease.SetMode(platform::Timer::ModeSingle);
        loop.run([&] { return past; });
        goneInHandler = gone;
        // The handler goes on with its window.
        if (!gone) handled = w->Title() == "Probe" && w->IsClosed();
      };
      w->Show();
      button.Push();
      EXPECT_FALSE(goneInHandler) << "the window was taken apart under its own handler";
      EXPECT_TRUE(handled);
      // The test runs outside any event loop: deletions due at this level are run by hand.
      EXPECT_TRUE(testsupport::WaitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone;
      })) << "the released window was never taken apart";
    }
  }
}

}  // namespace
