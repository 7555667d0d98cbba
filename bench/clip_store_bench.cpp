// Writing and reading the clip store: 10,000 text clips, and 500 picture clips of 1 MB each.
// Targets: more than 100 MB/s both ways; the loaded store at most twice the file size (counter
// mem_per_file_byte: the heap bytes the loaded clips hold; rss_per_file_byte: the resident growth
// after the load, freed blocks the allocator keeps included; peak_rss_per_file_byte: the resident
// growth at the peak of the load, the file's own bytes included); start-up linear in the store
// size (read time per clip the same at every size); a change on disk within the save delay.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/application.h"
#include "platform/streams.h"
#include "sync/clip_message.h"

namespace {

std::string gHome;

void UseScratchFolder() {
  if (!gHome.empty()) return;
  gHome = std::filesystem::temp_directory_path() / ("snapquil-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(gHome);
  setenv("XDG_CONFIG_HOME", gHome.c_str(), 1);
  std::atexit([] { std::filesystem::remove_all(gHome); });
}

std::string StoreFile() { return gHome + "/Ravelo Utilities/Snapquil/Clipdata002"; }

long ResidentBytes() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// Bytes in use on the heap, large blocks mapped on their own included.
long AllocatedBytes() {
  struct mallinfo2 m = mallinfo2();
  return static_cast<long>(m.uordblks + m.hblkhd);
}

// The resident peak since the last reset, in bytes.
long PeakResidentBytes() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  }
  return 0;
}

void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Clips made straight from their messages, so building the store costs no decoding.
std::shared_ptr<DataClass> Clip(int32_t type, const std::string& value) {
  auto c = std::make_shared<DataClass>();
  c->mDataType = type;
  c->mFileType = type == 0 ? "TEXT" : "PNGf";
  c->mRaw = SnapquilModule::CreateSnapquilRecieveBplistData(type, value, "", "", "");
  if (type == 0) c->mData = value;
  else c->mStrPic = value;
  c->mItemCount = 1;
  return c;
}

void Fill(bool pictures, int count) {
  std::mt19937 rng(7);
  SnapquilModule::gData.clear();
  for (int i = 0; i < count; ++i) {
    if (pictures) {
      std::string bytes(1 << 20, '\0');
      for (auto& b : bytes) b = static_cast<char>(rng());
      bytes.replace(0, 8, "\x89PNG\r\n\x1A\n");
      SnapquilModule::gData.push_back(Clip(1, bytes));
    } else {
      std::string text = "clip " + std::to_string(i) + " ";
      while (text.size() < 1000) text += "some words of a copied text, ";
      SnapquilModule::gData.push_back(Clip(0, text));
    }
  }
}

void Prepare(bool pictures, int count) {
  UseScratchFolder();
  ClipDataModule::gTargetClipdataFileName = "Clipdata002";
  ClipDataModule::gTargetClipdataName = "Bench";
  Fill(pictures, count);
}

void BM_Write(benchmark::State& state, bool pictures) {
  Prepare(pictures, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!SnapquilModule::SnapquilDataWrite()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(StoreFile())));
  SnapquilModule::gData.clear();
}

void BM_Read(benchmark::State& state, bool pictures) {
  Prepare(pictures, static_cast<int>(state.range(0)));
  SnapquilModule::SnapquilDataWrite();
  auto fileSize = static_cast<int64_t>(std::filesystem::file_size(StoreFile()));
  double ratio = 0, resident = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SnapquilModule::gData.clear();
    malloc_trim(0);
    long before = AllocatedBytes();
    long residentBefore = ResidentBytes();
    ResetPeakResident();
    state.ResumeTiming();
    SnapquilModule::SnapquilDataRead();
    state.PauseTiming();
    ratio = static_cast<double>(AllocatedBytes() - before) / static_cast<double>(fileSize);
    resident = static_cast<double>(ResidentBytes() - residentBefore) / static_cast<double>(fileSize);
    peak = static_cast<double>(PeakResidentBytes() - residentBefore) / static_cast<double>(fileSize);
    if (SnapquilModule::gData.size() != static_cast<std::size_t>(state.range(0))) state.SkipWithError("read short");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * fileSize);
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["mem_per_file_byte"] = ratio;
  state.counters["rss_per_file_byte"] = resident;
  state.counters["peak_rss_per_file_byte"] = peak;
  SnapquilModule::gData.clear();
}

BENCHMARK_CAPTURE(BM_Write, text, false)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, text, false)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Write, pictures, true)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Read, pictures, true)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving as the history changes, on a store of 50 picture clips of 1 MB: the store writer alone,
// and one coalesced save (100 changes, then the write their timer runs, the delay set to 0).
// Target: the coalesced save at most 1.1 times the writer alone, one write per save (counter
// writes_per_save).
constexpr int kSaveStoreClips = 50;

void BM_SaveWriterAlone(benchmark::State& state) {
  Prepare(true, kSaveStoreClips);
  for (auto _ : state) {
    if (!SnapquilModule::SnapquilDataWrite()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(StoreFile())));
  SnapquilModule::gData.clear();
}

void BM_SaveCoalesced(benchmark::State& state) {
  Prepare(true, kSaveStoreClips);
  int64_t writes = 0;
  platform::test_hooks::SetWriteFaultHook([&writes](platform::test_hooks::WriteStep step) {
    if (step == platform::test_hooks::WriteStep::CreateTemporary) ++writes;
    return false;
  });
  SnapquilModule::StartDataSaving(0);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) SnapquilModule::SnapquilDataChanged();
    while (SnapquilModule::SnapquilDataUnsaved()) platform::DoEvents();
  }
  SnapquilModule::StopDataSaving();
  platform::test_hooks::SetWriteFaultHook({});
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(StoreFile())));
  state.counters["writes_per_save"] = static_cast<double>(writes) / static_cast<double>(state.iterations());
  SnapquilModule::gData.clear();
}

BENCHMARK(BM_SaveWriterAlone)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SaveCoalesced)->Unit(benchmark::kMillisecond)->Iterations(10);

// "On disk within 2 s of a change", on a history whose file is about 50 MB: the time from a copied
// text entering the history to the end of the write that holds it, with the program's save delay
// (counters landed_mean_ms and landed_max_ms; the iteration time is the same span), beside the
// store writer alone on the same store (writer_ms, the anchor, measured first in the same run).
// Target: landed_max_ms under 2000 (the write itself inside the delay, however long the writer
// takes: the save starts earlier for a slower writer).
constexpr int64_t kDeadlineStoreBytes = 50'000'000;

void BM_SaveWithinTheDelay(benchmark::State& state) {
  Prepare(true, 1);
  SnapquilModule::SnapquilDataWrite();
  const auto perClip = static_cast<int64_t>(std::filesystem::file_size(StoreFile()));
  Fill(true, static_cast<int>(kDeadlineStoreBytes / perClip));
  using Clock = std::chrono::steady_clock;
  const auto anchorStart = Clock::now();
  if (!SnapquilModule::SnapquilDataWrite()) state.SkipWithError("write failed");
  const double writer = std::chrono::duration<double, std::milli>(Clock::now() - anchorStart).count();
  SnapquilModule::StartDataSaving();
  double sum = 0, longest = 0;
  int copied = 0;
  for (auto _ : state) {
    auto clip = Clip(0, "copied text " + std::to_string(++copied));
    const auto entered = Clock::now();
    SnapquilModule::DataAddList(clip, true);
    while (SnapquilModule::SnapquilDataUnsaved()) platform::DoEvents(1);
    const double landed = std::chrono::duration<double, std::milli>(Clock::now() - entered).count();
    state.SetIterationTime(landed / 1000);
    sum += landed;
    longest = std::max(longest, landed);
  }
  SnapquilModule::StopDataSaving();
  state.counters["store_mb"] = static_cast<double>(std::filesystem::file_size(StoreFile())) / 1e6;
  state.counters["writer_ms"] = writer;
  state.counters["landed_mean_ms"] = sum / static_cast<double>(state.iterations());
  state.counters["landed_max_ms"] = longest;
  SnapquilModule::gData.clear();
}

BENCHMARK(BM_SaveWithinTheDelay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
