// The road into the history: one clipboard watcher pass that finds no change (the work of every
// 700 ms tick while the program idles), and adding a clip to a store of 10,000 clips, directly and
// as an add job run by the scheduler. Target: an add under 5 ms at that size. A burst of add jobs
// started at once (a folder import, received clips) costs per add what a single job does, within
// 1.2 times, with 1,000 in line. The idle program's
// CPU share (target under 0.1 % of one core) is measured by bench/idle_cpu.sh.
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/clipboard.h"
#include "platform/thread.h"
#include "tests/support/core_state_reset.h"

namespace {

using namespace SnapquilModule;

std::shared_ptr<DataClass> Text(const std::string& text) {
  return std::make_shared<DataClass>(DataValue(text), "", "", "", "", "");
}

// A store of n distinct texts of typical length, newest first.
void FillStore(int n) {
  ResetState();
  gPlaySound = false;
  gAutoSend = false;
  gData.clear();
  gData.reserve(n + 1);
  for (int i = n; i > 0; --i)
    gData.push_back(Text("stored clip number " + std::to_string(i) + " with a line of ordinary text"));
}

void BM_ClipboardCheckPassNoChange(benchmark::State& state) {
  ResetState();
  gAutoSend = false;
  {
    platform::Clipboard board;
    board.SetText("on the clipboard while the program idles");
  }
  ClipboardCheckPass();  // takes the change once
  const size_t clips = gData.size();
  for (auto _ : state) ClipboardCheckPass();
  if (gData.size() != clips) state.SkipWithError("a pass without a change added a clip");
}
BENCHMARK(BM_ClipboardCheckPassNoChange)->Unit(benchmark::kMicrosecond);

// A new text: the duplicate scan walks the whole store and finds nothing.
void BM_DataAddListNewText(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FillStore(n);
  int64_t i = 0;
  for (auto _ : state) {
    DataAddList(Text("a new clip " + std::to_string(i++)), true);
    state.PauseTiming();
    gData.erase(gData.begin());
    state.ResumeTiming();
  }
  state.counters["clips"] = static_cast<double>(gData.size());
}
BENCHMARK(BM_DataAddListNewText)->Arg(10000)->Unit(benchmark::kMillisecond);

// A text already stored as the oldest clip: found, removed and put on top.
void BM_DataAddListDuplicate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FillStore(n);
  for (auto _ : state) {
    DataAddList(Text("stored clip number " + std::to_string(1) + " with a line of ordinary text"), true);
    state.PauseTiming();
    std::rotate(gData.begin(), gData.begin() + 1, gData.end());  // back to the oldest place
    state.ResumeTiming();
  }
  if (static_cast<int>(gData.size()) != n) state.SkipWithError("the duplicate was kept");
}
BENCHMARK(BM_DataAddListDuplicate)->Arg(10000)->Unit(benchmark::kMillisecond);

// The way the watcher adds: a job started and run by the scheduler until the add is done (the
// scan gives way to the event loop now and then).
void BM_DataAddJob(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FillStore(n);
  int64_t i = 0;
  for (auto _ : state) {
    StartDataAdd(Text("a new job clip " + std::to_string(i++)), false);
    while (AddsPending() || platform::RunningThreadCount() > 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    state.PauseTiming();
    gData.erase(gData.begin());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_DataAddJob)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// n add jobs started together into a store of 1,000 clips and run until the last has added; the
// jobs behind the first wait in line. All bring the same text, so each add after the first
// replaces the one before and the store keeps its size: every add scans as much as a single one.
// "per_add" is the time of one add.
void BM_QueuedAddJobs(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FillStore(1000);
  for (auto _ : state) {
    for (int k = 0; k < n; ++k) StartDataAdd(Text("a clip received again and again"), true);
    while (AddsPending() || platform::RunningThreadCount() > 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    state.PauseTiming();
    gData.erase(gData.begin());
    state.ResumeTiming();
  }
  if (gData.size() != 1000) state.SkipWithError("the store did not keep its size");
  state.counters["per_add"] = benchmark::Counter(static_cast<double>(n) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_QueuedAddJobs)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
