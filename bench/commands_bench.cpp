// The clip menu in edit mode over 10,000 clips with 5,000 rows checked (the menu counts the
// checked rows, giving way once per row), against one plain pass reading column 1 of every row
// in the same run. The menu should take at most 1.5 times the plain pass.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "link/link_objects.h"
#include "platform/clipboard.h"
#include "platform/menu.h"
#include "tests/support/core_state_reset.h"
#include "ui/main/sync_win.h"

namespace {

constexpr int kClips = 10000;

SyncWin& OpenWithClips() {
  static SyncWin* window = nullptr;
  if (window) return *window;
  char folder[] = "/tmp/commands-bench-XXXXXX";
  if (mkdtemp(folder)) setenv("XDG_CONFIG_HOME", folder, 1);
  SnapquilModule::ResetState();
  SnapquilModule::gPlaySound = false;
  window = &SyncWin::Get();
  SnapquilModule::StopCheckTimer();
  for (int i = 0; i < kClips; ++i)
    SnapquilModule::DataAddData(
        std::make_shared<DataClass>(DataValue("clip " + std::to_string(i)), "", "", "", "", ""));
  window->mEditMode = true;
  for (int r = 0; r < window->ListD->ListCount(); ++r) window->ListD->SetCell(r, 1, r % 2 ? "2" : "3");
  {
    platform::Clipboard c;
    c.AddRawData("-", "Nada");
  }
  return *window;
}

void BM_EditModeMenu(benchmark::State& state) {
  SyncWin& w = OpenWithClips();
  w.mSelListIndex = 0;
  for (auto _ : state) {
    auto menu = w.MakeListContextMenu();
    benchmark::DoNotOptimize(menu);
  }
  state.counters["checked"] = w.mSelCount;
}
BENCHMARK(BM_EditModeMenu)->Unit(benchmark::kMillisecond);

void BM_ReadColumnOne(benchmark::State& state) {
  SyncWin& w = OpenWithClips();
  for (auto _ : state) {
    int checked = 0;
    for (int r = 0; r < w.ListD->ListCount(); ++r)
      if (w.ListD->Cell(r, 1) == "2") ++checked;
    benchmark::DoNotOptimize(checked);
  }
}
BENCHMARK(BM_ReadColumnOne)->Unit(benchmark::kMillisecond);

}  // namespace
