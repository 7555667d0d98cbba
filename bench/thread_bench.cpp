// Cost of the cooperative threads: a yield inside a thread (time-sliced: mostly no switch), a
// forced switch through the event loop and back, and one thread from start to end.
#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include "platform/thread.h"

namespace {

void RunUntilEnded(platform::Thread& t) {
  while (t.State() != platform::Thread::kNotRunning) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
}

// The measured loop runs inside a thread, where the yields take effect.
void InThread(benchmark::State& state, void (*step)()) {
  platform::FunctionThread t([&] {
    for (auto _ : state) step();
  });
  t.Start();
  RunUntilEnded(t);
}

void BM_YieldTimeSliced(benchmark::State& state) { InThread(state, platform::Yield); }
BENCHMARK(BM_YieldTimeSliced);

void BM_YieldForcedSwitch(benchmark::State& state) { InThread(state, platform::YieldNow); }
BENCHMARK(BM_YieldForcedSwitch);

void BM_YieldOutsideThread(benchmark::State& state) {
  for (auto _ : state) platform::Yield();
}
BENCHMARK(BM_YieldOutsideThread);

void BM_ThreadStartToEnd(benchmark::State& state) {
  int runs = 0;
  platform::FunctionThread t([&] { ++runs; });
  for (auto _ : state) {
    t.Start();
    RunUntilEnded(t);
  }
  benchmark::DoNotOptimize(runs);
}
BENCHMARK(BM_ThreadStartToEnd);

}  // namespace
