#include <gtest/gtest.h>

#include <QMetaObject>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "tests/platform_runtime/run_events.h"

using platform::FunctionThread;
using platform::Thread;
using runtimetest::LogCapture;
using runtimetest::RunEventsUntil;

namespace {

bool Ended(const Thread& t) { return t.State() == Thread::kNotRunning; }

// Sets a flag when destroyed: shows that a thread's stack was unwound.
struct Guard {
  bool* flag;
  ~Guard() { *flag = true; }
};

class FailingThread : public Thread {
 public:
  std::function<void()> fail;

 protected:
  void Run() override { fail(); }
};

}  // namespace

TEST(Thread, ThreadsInterleaveAtYieldsWhileTimersFire) {
  int ticks = 0;
  platform::Timer timer([&] { ++ticks; });
  timer.SetPeriod(5);
  timer.SetMode(platform::Timer::ModeMultiple);

  std::vector<char> order;
  auto work = [&](char id) {
    return [&, id] {
      // Busy work that yields once per step, the way the system's loops do.
      while (ticks < 10) {
        if (order.empty() || order.back() != id) order.push_back(id);
        platform::Yield();
      }
    };
  };
  FunctionThread a(work('a')), b(work('b'));
  a.Start();
  b.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(a) && Ended(b); }));
  timer.SetMode(platform::Timer::ModeOff);
  EXPECT_GE(ticks, 10);
  // Each thread got several turns: the sequence of runs switches back and forth.
  EXPECT_GE(order.size(), 4u);
}

TEST(Thread, YieldSwitchesOnlyAfterSomeWork) {
  int otherRuns = 0;
  int switchesSeen = 0;
  bool stop = false;
  FunctionThread other([&] {
    while (!stop) {
      ++otherRuns;
      platform::YieldNow();
    }
  });
  FunctionThread worker([&] {
    platform::YieldNow();  // a fresh slice
    int before = otherRuns;
    for (int i = 0; i < 100; ++i) platform::Yield();
    switchesSeen = otherRuns - before;
    // Forced switches always let the other thread run.
    before = otherRuns;
    for (int i = 0; i < 3; ++i) platform::YieldNow();
    EXPECT_GE(otherRuns - before, 3);
    stop = true;
  });
  other.Start();
  worker.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(worker) && Ended(other); }));
  EXPECT_LE(switchesSeen, 1);  // at most one, should the machine stall the test for a moment
}

TEST(Thread, StateIsFourThenZeroThenFourAndTheThreadRunsAgain) {
  std::vector<int> statesInside;
  int runs = 0;
  FunctionThread* self = nullptr;
  FunctionThread t([&] {
    ++runs;
    statesInside.push_back(self->State());
    platform::YieldNow();
  });
  self = &t;
  EXPECT_EQ(t.State(), 4);
  t.Start();
  EXPECT_EQ(t.State(), 0);
  EXPECT_EQ(runs, 0);  // it begins after the starter has returned
  EXPECT_THROW(t.Start(), platform::ThreadAlreadyRunningException);
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(t); }));
  EXPECT_EQ(runs, 1);
  t.Start();
  EXPECT_EQ(t.State(), 0);
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(t); }));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(statesInside, (std::vector<int>{0, 0}));
  EXPECT_FALSE(platform::CurrentThreadIsFiber());
}

TEST(Thread, FailureEscapingRunIsLoggedAndTheProgramGoesOn) {
  struct Case {
    std::function<void()> fail;
    std::string name;
    std::string line;
  };
  const std::vector<Case> cases = {
      {[] { throw std::runtime_error("boom"); }, "", "FailingThread: boom"},
      {[] { throw 42; }, "", "FailingThread"},
      {[] { throw platform::OutOfBoundsException(); }, "CheckThread", "CheckThread: OutOfBoundsException"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    FailingThread t;
    if (!c.name.empty()) t.SetName(c.name);
    t.fail = c.fail;
    t.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return Ended(t); }));
    EXPECT_TRUE(log.Has(c.line)) << c.line;
    // The failed thread can run again, and other threads go on.
    t.fail = [] {};
    t.Start();
    bool ran = false;
    FunctionThread next([&] { ran = true; });
    next.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return Ended(t) && Ended(next); }));
    EXPECT_TRUE(ran);
  }
}

TEST(Thread, SleepSuspendsOnlyTheSleepingThread) {
  int ticks = 0;
  platform::Timer timer([&] { ++ticks; });
  timer.SetPeriod(20);
  timer.SetMode(platform::Timer::ModeMultiple);
  std::chrono::steady_clock::duration slept{};
  int ticksWhileAsleep = 0;
  FunctionThread t([&] {
    int before = ticks;
    auto start = std::chrono::steady_clock::now();
    Thread::Sleep(300);
    slept = std::chrono::steady_clock::now() - start;
    ticksWhileAsleep = ticks - before;
  });
  t.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(t); }));
  EXPECT_GE(slept, std::chrono::milliseconds(300));
  EXPECT_GE(ticksWhileAsleep, 3);
}

TEST(Thread, DoEventsInsideAThreadGivesWayInsteadOfNesting) {
  bool eventRan = false;
  bool eventRanOnMainContext = false;
  bool threadWasWaiting = false;
  bool inDoEvents = false;
  FunctionThread t([&] {
    QMetaObject::invokeMethod(
        qApp,
        [&] {
          eventRan = true;
          eventRanOnMainContext = !platform::CurrentThreadIsFiber();
          threadWasWaiting = inDoEvents;
        },
        Qt::QueuedConnection);
    for (int i = 0; i < 100 && !eventRan; ++i) {
      inDoEvents = true;
      platform::DoEvents();
      inDoEvents = false;
    }
  });
  t.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(t); }));
  EXPECT_TRUE(eventRan);
  EXPECT_TRUE(eventRanOnMainContext);
  EXPECT_TRUE(threadWasWaiting);
}

TEST(Thread, DestroyingASuspendedThreadUnwindsItsStack) {
  struct Case {
    const char* what;
    std::function<void()> suspend;
    bool runBefore;  // let it reach the suspension point first
  };
  const std::vector<Case> cases = {
      {"yield", [] { for (;;) platform::YieldNow(); }, true},
      {"sleep", [] { Thread::Sleep(600000); }, true},
      {"never resumed", [] { for (;;) platform::YieldNow(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int countBefore = platform::RunningThreadCount();
    bool unwound = false;
    bool started = false;
    bool passed = false;
    auto t = std::make_unique<FunctionThread>([&] {
      Guard g{&unwound};
      started = true;
      c.suspend();
      passed = true;
    });
    t->Start();
    if (c.runBefore) {
      ASSERT_TRUE(RunEventsUntil([&] { return started; }));
    }
    t.reset();
    EXPECT_EQ(unwound, c.runBefore);
    EXPECT_FALSE(passed);
    EXPECT_EQ(platform::RunningThreadCount(), countBefore);
    // The scheduler goes on with other threads.
    bool ran = false;
    FunctionThread next([&] { ran = true; });
    next.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return Ended(next); }));
    EXPECT_TRUE(ran);
  }
}

TEST(Thread, KillEndsAThreadFromOutsideAndFromInside) {
  bool unwoundOutside = false;
  FunctionThread outside([&] {
    Guard g{&unwoundOutside};
    for (;;) platform::YieldNow();
  });
  bool afterKill = false;
  FunctionThread* insideSelf = nullptr;
  FunctionThread inside([&] {
    insideSelf->Kill();
    afterKill = true;
  });
  insideSelf = &inside;
  LogCapture log;
  outside.Start();
  inside.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(inside); }));
  EXPECT_FALSE(afterKill);
  EXPECT_TRUE(log.lines.empty());  // a killed thread is not a failure
  outside.Kill();
  EXPECT_TRUE(unwoundOutside);
  EXPECT_TRUE(Ended(outside));
  outside.Start();  // and can run again
  EXPECT_EQ(outside.State(), 0);
  outside.Kill();
}

TEST(Thread, AStartedJobHeldBySharedPointerLivesUntilItsEnd) {
  bool finished = false;
  std::weak_ptr<Thread> watch;
  {
    auto job = std::make_shared<FunctionThread>([&] {
      for (int i = 0; i < 3; ++i) platform::YieldNow();
      finished = true;
    });
    watch = job;
    job->Start();
  }  // the starter forgets it
  EXPECT_FALSE(watch.expired());
  ASSERT_TRUE(RunEventsUntil([&] { return watch.expired(); }));
  EXPECT_TRUE(finished);
}

TEST(Thread, MainContextWorkFromAThreadRunsOutsideItAndPassesFailuresBack) {
  bool onMain = false;
  bool otherRanMeanwhile = false;
  std::string caught;
  int otherSteps = 0;
  bool stop = false;
  FunctionThread other([&] {
    while (!stop) {
      ++otherSteps;
      platform::YieldNow();
    }
  });
  FunctionThread t([&] {
    platform::RunOnMainContext([&] {
      onMain = !platform::CurrentThreadIsFiber();
      // A nested loop here (as a modal dialog runs one) keeps other threads going.
      int start = otherSteps;
      otherRanMeanwhile = RunEventsUntil([&] { return otherSteps >= start + 3; });
    });
    try {
      platform::RunOnMainContext([] { throw std::runtime_error("main failed"); });
    } catch (const std::runtime_error& e) {
      caught = e.what();
    }
    stop = true;
  });
  other.Start();
  t.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(t) && Ended(other); }));
  EXPECT_TRUE(onMain);
  EXPECT_TRUE(otherRanMeanwhile);
  EXPECT_EQ(caught, "main failed");
}

TEST(Thread, DeepStackWorkFitsInAThread) {
  // Qt drawing and picture codecs take close to 100 KB of stack; leave room for that and more.
  std::function<int(int)> deep = [&](int n) {
    volatile char pad[1024];
    pad[0] = static_cast<char>(n);
    return n == 0 ? pad[0] : deep(n - 1) + 1;
  };
  int result = -1;
  FunctionThread t([&] { result = deep(600); });
  t.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(t); }));
  EXPECT_EQ(result, 600);
}

TEST(Thread, EachThreadKeepsItsOwnExceptionWhileItGivesWayInACatchBlock) {
  std::string rethrownA, rethrownB;
  int inFlightC = -1;
  auto handler = [](const char* mine, std::string& rethrown) {
    return [mine, &rethrown] {
      try {
        try {
          throw std::runtime_error(mine);
        } catch (...) {
          platform::YieldNow();  // the other thread throws and catches its own meanwhile
          platform::YieldNow();
          throw;  // must be this thread's exception
        }
      } catch (const std::runtime_error& e) {
        rethrown = e.what();
      }
    };
  };
  FunctionThread a(handler("from a", rethrownA));
  FunctionThread b(handler("from b", rethrownB));
  FunctionThread c([&] {
    platform::YieldNow();
    inFlightC = std::uncaught_exceptions();
  });
  a.Start();
  b.Start();
  c.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(a) && Ended(b) && Ended(c); }));
  EXPECT_EQ(rethrownA, "from a");
  EXPECT_EQ(rethrownB, "from b");
  EXPECT_EQ(inFlightC, 0);
}

TEST(Thread, StopAllThreadsUnwindsEverySuspendedThread) {
  bool unwoundJob = false, unwoundOwned = false;
  int started = 0;
  std::weak_ptr<Thread> job;
  {
    auto j = std::make_shared<FunctionThread>([&] {
      Guard g{&unwoundJob};
      ++started;
      Thread::Sleep(600000);
    });
    job = j;
    j->Start();
  }
  FunctionThread owned([&] {
    Guard g{&unwoundOwned};
    ++started;
    for (;;) platform::YieldNow();
  });
  owned.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return started == 2; }));
  platform::StopAllThreads();
  EXPECT_TRUE(unwoundJob);
  EXPECT_TRUE(unwoundOwned);
  EXPECT_TRUE(job.expired());  // the scheduler let go of the job it kept alive
  EXPECT_TRUE(Ended(owned));
  EXPECT_EQ(platform::RunningThreadCount(), 0);
}
