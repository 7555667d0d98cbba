// Opening the page of named lists with 170 clips in the current list and 5 in "Old clipping": the
// trim reads "Old clipping", rewrites it with the 20 oldest clips in front and the current list's
// file is written with the 150 left (the catalogue with the new counts). Beside it, in the same
// run, the store's writer writing the same two files from clips in memory. The opening should take
// at most 1.5 times the two writes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/clip_catalogue.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "link/activation.h"
#include "platform/application.h"
#include "platform/thread.h"
#include "tests/support/core_state_reset.h"
#include "ui/main/sync_win.h"

namespace {

constexpr int kClips = 170;

std::vector<std::shared_ptr<DataClass>> Clips(int n, const std::string& prefix) {
  std::vector<std::shared_ptr<DataClass>> clips;
  const std::string body(600, 'x');
  for (int i = 0; i < n; ++i)
    clips.push_back(std::make_shared<DataClass>(DataValue(prefix + std::to_string(i) + " " + body), "", "", "", "", ""));
  return clips;
}

void ScratchData() {
  static bool made = false;
  if (made) return;
  char folder[] = "/tmp/clipfiles-bench-XXXXXX";
  if (mkdtemp(folder)) setenv("XDG_CONFIG_HOME", folder, 1);
  made = true;
}

// The catalogue with the default list of 170 clips and "Old clipping" of 5, read as at start.
std::string Prepare() {
  SnapquilModule::ResetState();
  SnapquilModule::gPlaySound = false;
  ClipDataModule::SnapquilClipdataFileRead();
  SnapquilModule::WriteClipFile(ClipDataModule::kDefaultClipFileName, Clips(kClips, "c"));
  std::string old;
  for (const auto& e : ClipDataModule::gClipDataFile)
    if (e->mDataName == "Old clipping") old = e->mFileName;
  if (old.empty()) {
    ClipDataModule::ClipdataFileNew("Old clipping");
    old = ClipDataModule::gClipDataFile.back()->mFileName;
  }
  SnapquilModule::WriteClipFile(old, Clips(5, "o"));
  ClipDataModule::SnapquilClipdataFileWrite();
  ClipDataModule::SnapquilClipdataFileRead();
  SnapquilModule::SnapquilDataRead();
  return old;
}

void BM_OpenListsPageWithTrim(benchmark::State& state) {
  ScratchData();
  for (auto _ : state) {
    state.PauseTiming();
    Prepare();
    SyncWin& w = SyncWin::Get();
    if (SnapquilModule::gActivationTimer) SnapquilModule::gActivationTimer->SetMode(platform::Timer::ModeOff);
    state.ResumeTiming();
    w.lec_ActionSelectClip();
    state.PauseTiming();
    if (SnapquilModule::gData.size() != 150) state.SkipWithError("the list was not trimmed");
    w.Close();
    platform::DoEvents(20);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenListsPageWithTrim)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StoreWritesTheSameTwoFiles(benchmark::State& state) {
  ScratchData();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string old = Prepare();
    std::vector<std::shared_ptr<DataClass>> moved(SnapquilModule::gData.begin() + 150, SnapquilModule::gData.end());
    std::vector<std::shared_ptr<DataClass>> oldClips = Clips(5, "o");
    moved.insert(moved.end(), oldClips.begin(), oldClips.end());
    SnapquilModule::gData.resize(150);
    state.ResumeTiming();
    SnapquilModule::WriteClipFile(old, moved);
    SnapquilModule::SnapquilDataWrite();
  }
}
BENCHMARK(BM_StoreWritesTheSameTwoFiles)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
