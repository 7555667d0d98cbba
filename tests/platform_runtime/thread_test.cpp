#include <gtest/gtest.h>

#include <QMetaObject>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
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

// A local of Run reads a member of the subclass as it is destroyed.
class MemberReadingThread : public Thread {
 public:
  explicit MemberReadingThread(std::string* seen) : mSeen(seen) {}

 protected:
  void Run() override {
    struct Reader {
      MemberReadingThread* self;
      ~Reader() { *self->mSeen = self->mText; }
    } reader{this};
    for (;;) Thread::Suspend();
  }

 private:
  std::string* mSeen;
  std::string mText = "a member long enough to live outside the string object";
};

// Notes its start and end hooks, with the state each one saw.
class HookedThread : public Thread {
 public:
  explicit HookedThread(std::function<void()> body) : mBody(std::move(body)) {}
  std::vector<std::string> events;

 protected:
  void Run() override { mBody(); }
  void Starting() override { events.push_back("starting " + std::to_string(State())); }
  void Ended() override { events.push_back("ended " + std::to_string(State())); }

 private:
  std::function<void()> mBody;
};

// The process's mapped address space in bytes.
std::size_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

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
      {"suspend", [] { for (;;) Thread::Suspend(); }, true},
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
  // Shared, and held by another owner as well (as a global holds a watcher).
  bool unwoundShared = false;
  auto shared = std::make_shared<FunctionThread>([&] {
    Guard g{&unwoundShared};
    ++started;
    Thread::Suspend();
  });
  shared->Start();
  // Kept alive by the scheduler alone: unwound before its subclass part goes.
  std::string seen;
  std::make_shared<MemberReadingThread>(&seen)->Start();
  ASSERT_TRUE(RunEventsUntil([&] { return started == 3; }));
  platform::StopAllThreads();
  EXPECT_EQ(seen, "a member long enough to live outside the string object");
  EXPECT_TRUE(unwoundJob);
  EXPECT_TRUE(unwoundOwned);
  EXPECT_TRUE(unwoundShared);
  EXPECT_TRUE(job.expired());  // the scheduler let go of the job it kept alive
  EXPECT_TRUE(Ended(owned));
  EXPECT_TRUE(Ended(*shared));
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(platform::RunningThreadCount(), 0);
}

TEST(Thread, SleepersWakeInTheOrderOfTheirWakeTimes) {
  std::vector<int> woke;
  std::vector<std::unique_ptr<FunctionThread>> threads;
  for (int ms : {90, 30, 60, 0, 30}) {
    threads.push_back(std::make_unique<FunctionThread>([&woke, ms] {
      Thread::Sleep(ms);
      woke.push_back(ms);
    }));
    threads.back()->Start();
  }
  // One sleeper goes away before its time; the others are not held up by it.
  bool goneRan = false;
  auto gone = std::make_unique<FunctionThread>([&] {
    Thread::Sleep(45);
    goneRan = true;
  });
  gone->Start();
  ASSERT_TRUE(RunEventsUntil([&] { return woke.size() >= 2; }));
  gone.reset();
  ASSERT_TRUE(RunEventsUntil([&] { return woke.size() == 5; }));
  EXPECT_EQ(woke, (std::vector<int>{0, 30, 30, 60, 90}));
  EXPECT_FALSE(goneRan);
}

TEST(Thread, SuspendWaitsForResumeAndRemembersAnEarlyOne) {
  std::vector<std::string> steps;
  bool stop = false;
  bool goOn = false;
  int spins = 0;
  FunctionThread other([&] {
    while (!stop) {
      ++spins;
      platform::YieldNow();
    }
  });
  FunctionThread t([&] {
    steps.push_back("suspend");
    Thread::Suspend();
    steps.push_back("resumed");
    while (!goOn) platform::YieldNow();
    Thread::Suspend();  // resumed before it got here: returns at once
    steps.push_back("early");
    Thread::Suspend();  // two early ones count as one: this one waits
    steps.push_back("last");
  });
  auto spinAWhile = [&] {
    const int from = spins;
    return RunEventsUntil([&] { return spins > from + 20; });
  };
  EXPECT_NO_THROW(Thread::Suspend());  // outside a thread: nothing to wait for
  t.Resume();                          // not running: forgotten
  other.Start();
  t.Start();
  ASSERT_TRUE(spinAWhile());
  // Suspended: the thread stays put while the others go on.
  EXPECT_EQ(steps, std::vector<std::string>{"suspend"});
  EXPECT_EQ(t.State(), 0);
  t.Resume();
  ASSERT_TRUE(RunEventsUntil([&] { return steps.size() == 2; }));
  t.Resume();
  t.Resume();
  goOn = true;
  ASSERT_TRUE(RunEventsUntil([&] { return steps.size() == 3; }));
  ASSERT_TRUE(spinAWhile());
  EXPECT_EQ(steps.size(), 3u);
  t.Resume();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(t); }));
  EXPECT_EQ(steps, (std::vector<std::string>{"suspend", "resumed", "early", "last"}));
  stop = true;
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(other); }));
}

TEST(Thread, StartAndEndHooksFollowEveryWayARunEnds) {
  struct Case {
    const char* what;
    std::function<void()> body;
    std::function<void(HookedThread&)> end;  // from outside, once it has begun
    std::vector<std::string> events;
  };
  auto suspended = [] { for (;;) Thread::Suspend(); };
  const std::vector<Case> cases = {
      {"returns", [] {}, nullptr, {"starting 0", "ended 4"}},
      {"fails", [] { throw std::runtime_error("no"); }, nullptr, {"starting 0", "ended 4"}},
      {"killed from outside", suspended, [](HookedThread& t) { t.Kill(); }, {"starting 0", "ended 4"}},
      {"unwound at shutdown", suspended, [](HookedThread&) { platform::StopAllThreads(); },
       {"starting 0", "ended 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture quiet;
    bool begun = false;
    HookedThread t([&] {
      begun = true;
      c.body();
    });
    t.Start();
    ASSERT_TRUE(RunEventsUntil([&] { return begun; }));
    if (c.end) c.end(t);
    ASSERT_TRUE(RunEventsUntil([&] { return Ended(t); }));
    EXPECT_EQ(t.events, c.events);
  }
  // Killed before it ever ran; then run again.
  bool ran = false;
  HookedThread t([&] { ran = true; });
  t.Start();
  t.Kill();
  EXPECT_FALSE(ran);
  t.Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(t); }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(t.events, (std::vector<std::string>{"starting 0", "ended 4", "starting 0", "ended 4"}));
}

TEST(Thread, AStartThatCannotMakeItsStackLeavesTheThreadAsItWas) {
  // Started threads hold every pooled stack, so the next start has to map a new one.
  std::vector<std::unique_ptr<FunctionThread>> holders;
  for (int i = 0; i < 24; ++i) {
    holders.push_back(std::make_unique<FunctionThread>([] {}));
    holders.back()->Start();
  }
  bool ran = false;
  auto job = std::make_shared<HookedThread>([&] { ran = true; });
  const int before = platform::RunningThreadCount();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  rlimit tight = saved;
  tight.rlim_cur = AddressSpaceInUse() + 256 * 1024;  // less than one stack
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  bool failed = false;
  try {
    job->Start();
  } catch (const platform::ThreadStartException&) {
    failed = true;
  }
  setrlimit(RLIMIT_AS, &saved);
  EXPECT_TRUE(failed);
  EXPECT_EQ(job->State(), Thread::kNotRunning);
  EXPECT_EQ(job.use_count(), 1);  // no reference kept for a run that never comes
  EXPECT_EQ(platform::RunningThreadCount(), before);
  EXPECT_TRUE(job->events.empty());
  holders.clear();
  // Runnable again once stacks can be had.
  job->Start();
  ASSERT_TRUE(RunEventsUntil([&] { return Ended(*job); }));
  EXPECT_TRUE(ran);
}

TEST(Thread, RunThreadsUntilRunsThemWithoutTheEventLoop) {
  // Nothing here runs the event loop: a pass of the scheduler's timer never comes.
  std::vector<std::string> done;
  FunctionThread yielding([&] {
    for (int i = 0; i < 5; ++i) platform::YieldNow();
    done.push_back("yielding");
  });
  FunctionThread sleeping([&] {
    Thread::Sleep(50);
    done.push_back("sleeping");
  });
  FunctionThread suspended([&] {
    Thread::Suspend();
    done.push_back("suspended");
  });
  yielding.Start();
  sleeping.Start();
  suspended.Start();
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(platform::RunThreadsUntil([&] { return done.size() == 2; }, 10000));
  EXPECT_EQ(done, (std::vector<std::string>{"yielding", "sleeping"}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
  // Nothing left that could change: it returns at once rather than at the time limit.
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::RunThreadsUntil([&] { return done.size() == 3; }, 10000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A thread that never gets there: the time limit ends the wait.
  suspended.Resume();
  FunctionThread spinning([] { for (;;) platform::YieldNow(); });
  spinning.Start();
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::RunThreadsUntil([] { return false; }, 100));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  EXPECT_EQ(done.back(), "suspended");
  spinning.Kill();
}
