// Cost of the cooperative threads: a yield inside a thread (time-sliced: mostly no switch), a
// forced switch through the event loop and back, one thread from start to end, and many threads
// asleep at once (the scheduler keeps sleepers by wake time: the cost per sleeper stays flat).
#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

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

// n threads each sleeping a few times for 1 to 4 ms, until all have ended; "per_sleep" is the
// processor time of one sleep (start and end of the threads included), not the time slept.
void BM_ManySleepers(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  constexpr int kSleeps = 4;
  std::vector<std::unique_ptr<platform::FunctionThread>> threads;
  for (int i = 0; i < n; ++i)
    threads.push_back(std::make_unique<platform::FunctionThread>([i] {
      for (int k = 0; k < kSleeps; ++k) platform::Thread::Sleep(1 + (i + k) % 4);
    }));
  for (auto _ : state) {
    for (auto& t : threads) t->Start();
    for (auto& t : threads) RunUntilEnded(*t);
  }
  state.counters["per_sleep"] = benchmark::Counter(static_cast<double>(n) * kSleeps * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ManySleepers)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
