/*
 * Arms timers with a period and a mode, then lets RunEventsUntil process events until a condition
 * on captured counters holds. To show that something does not happen, a test runs a second
 * one-shot timer as a delay and checks the count afterwards. Actions come as lambdas or, in
 * CheckTimer, as an override of Action().
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/timer.h"
#include "tests/platform_runtime/run_events.h"

using platform::Timer;
using runtimetest::LogCapture;
using runtimetest::RunEventsUntil;

namespace {

class CheckTimer : public Timer {
 public:
  int fired = 0;

 protected:
  // Counts before throwing, so the count shows how often the timer ran in spite of the failures.
  void Action() override {
    ++fired;
    throw std::runtime_error("no table");
  }
};

}  // namespace

TEST(Timer, SingleFiresOnceTurnsOffAndFiresAgainWhenRearmed) {
  int fired = 0;
  Timer t;
  t.SetAction([&] { ++fired; });
  t.SetPeriod(10);
  EXPECT_EQ(t.Mode(), Timer::ModeOff);
  t.SetMode(Timer::ModeSingle);
  ASSERT_TRUE(RunEventsUntil([&] { return fired == 1; }));
  EXPECT_EQ(t.Mode(), Timer::ModeOff);
  // Nothing more comes while it is off.
  bool waited = false;
  // 100 ms is ten periods of t, time enough for an unwanted repeat to raise the count above 1.
  Timer later([&] { waited = true; });
  later.SetPeriod(100);
  later.SetMode(Timer::ModeSingle);
  ASSERT_TRUE(RunEventsUntil([&] { return waited; }));
  EXPECT_EQ(fired, 1);
  t.SetMode(Timer::ModeSingle);
  ASSERT_TRUE(RunEventsUntil([&] { return fired == 2; }));
}

TEST(Timer, SettingTheModeAgainStartsAFullPeriod) {
  // Re-arming a one-shot timer before it fires puts the shot off: the way a check timer
  // that is armed twice within its period runs one pass.
  std::vector<qint64> sinceArmAtFire;
  QElapsedTimer sinceLastArm;
  Timer t([&] { sinceArmAtFire.push_back(sinceLastArm.elapsed()); });
  t.SetPeriod(200);
  t.SetMode(Timer::ModeSingle);
  sinceLastArm.start();
  int rearms = 0;
  // Ticks at about 100, 200 and 300 ms each put t's shot off, to about 500 ms at last. If
  // re-arming kept the old deadline, t would fire near 200 ms with only about 100 ms on the clock,
  // below the 180 checked at the end.
  Timer rearm([&] {
    if (++rearms <= 3) {
      t.SetMode(Timer::ModeSingle);
      sinceLastArm.restart();
    }
  });
  rearm.SetPeriod(100);
  rearm.SetMode(Timer::ModeMultiple);
  ASSERT_TRUE(RunEventsUntil([&] { return rearms >= 3 && !sinceArmAtFire.empty() && t.Mode() == Timer::ModeOff; }));
  rearm.SetMode(Timer::ModeOff);
  // Every shot comes a full period after the arming before it (coarse timers may be 5% early).
  for (qint64 ms : sinceArmAtFire) EXPECT_GE(ms, 180);
}

TEST(Timer, MultipleRepeatsUntilTurnedOffFromItsAction) {
  int fired = 0;
  Timer t;
  t.SetAction([&] {
    if (++fired == 3) t.SetMode(Timer::ModeOff);
  });
  t.SetPeriod(5);
  t.SetMode(Timer::ModeMultiple);
  ASSERT_TRUE(RunEventsUntil([&] { return t.Mode() == Timer::ModeOff; }));
  Timer wait;
  bool done = false;
  wait.SetAction([&] { done = true; });
  wait.SetPeriod(50);
  wait.SetMode(Timer::ModeSingle);
  ASSERT_TRUE(RunEventsUntil([&] { return done; }));
  EXPECT_EQ(fired, 3);
}

TEST(Timer, FailureInActionIsLoggedAndTheTimerGoesOn) {
  LogCapture log;
  CheckTimer t;
  t.SetPeriod(5);
  t.SetMode(Timer::ModeMultiple);
  ASSERT_TRUE(RunEventsUntil([&] { return t.fired >= 3; }));
  t.SetMode(Timer::ModeOff);
  // Until SetName is called, the log entry starts with the class name; afterwards it starts with
  // the given name.
  EXPECT_TRUE(log.Has("CheckTimer: no table"));
  t.SetName("ClipboardTimer");
  t.SetMode(Timer::ModeSingle);
  ASSERT_TRUE(RunEventsUntil([&] { return log.Has("ClipboardTimer: no table"); }));
}

TEST(Timer, ATimerDestroyedByItsOwnActionIsGone) {
  auto t = std::make_unique<Timer>();
  int fired = 0;
  // The reset comes last because it destroys the Timer whose action is still running.
  t->SetAction([&] {
    ++fired;
    t.reset();
  });
  t->SetPeriod(1);
  t->SetMode(Timer::ModeMultiple);
  ASSERT_TRUE(RunEventsUntil([&] { return !t; }));
  Timer wait;
  bool done = false;
  wait.SetAction([&] { done = true; });
  wait.SetPeriod(30);
  wait.SetMode(Timer::ModeSingle);
  ASSERT_TRUE(RunEventsUntil([&] { return done; }));
  EXPECT_EQ(fired, 1);
}
