// The end of the program with a library call still at work on a worker: it waits a few seconds
// for the call, and a call that goes on past that (a decoder that cannot be stopped) must not see
// the libraries' teardown: the process then ends at its exit without destroying static objects.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "platform/thread.h"
#include "plugins/run_aside.h"
#include "tests/support/test_support.h"

namespace {

// Run by the next test, in a process of its own: a cooperative thread gives up waiting for a call
// that then goes on for SNAPQUIL_TEST_WORK_MS; a static object says when the teardown destroys it.
TEST(RunAside, DISABLED_CallAtWorkAtTheEnd) {
  struct Teardown {
    ~Teardown() {
      std::printf("TEARDOWN\n");
      std::fflush(stdout);
    }
  };
  static Teardown teardown;
  const int ms = std::atoi(std::getenv("SNAPQUIL_TEST_WORK_MS"));
  struct Waiter : platform::Thread {
    int ms = 0;
    bool ended = true;
    void Run() override {
      ended = plugins::RunAsideUnless(
          [ms = ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            std::printf("CALL ENDED\n");
            std::fflush(stdout);
          },
          [] { return true; });
    }
  };
  auto waiter = std::make_shared<Waiter>();
  waiter->ms = ms;
  waiter->Start();
  ASSERT_TRUE(testsupport::WaitFor([&] { return waiter->State() == platform::Thread::kNotRunning; }));
  EXPECT_FALSE(waiter->ended);
}

TEST(RunAside, TheEndNeverTearsDownUnderACallStillAtWork) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  struct Case {
    int workMs;
    bool callEnds;  // within the end's wait: the usual teardown follows
  };
  for (const Case c : {Case{500, true}, Case{60000, false}}) {
    SCOPED_TRACE(c.workMs);
    const std::string out = testsupport::ShellOutput(
        "SNAPQUIL_TEST_WORK_MS=" + std::to_string(c.workMs) + " QT_QPA_PLATFORM=offscreen timeout -s KILL 40 '" + self +
        "' --gtest_also_run_disabled_tests --gtest_filter=RunAside.DISABLED_CallAtWorkAtTheEnd 2>&1; "
        "echo \"STATUS[$?]\"");
    EXPECT_NE(out.find("STATUS[0]"), std::string::npos) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
    EXPECT_EQ(out.find("CALL ENDED") != std::string::npos, c.callEnds) << out;
    EXPECT_EQ(out.find("TEARDOWN") != std::string::npos, c.callEnds) << out;
    EXPECT_EQ(out.find("RunAside: 1 library calls still at work at the end") != std::string::npos, !c.callEnds)
        << out;
  }
}

}  // namespace
