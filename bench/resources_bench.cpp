// The clip list asks for its row pictures several times per painted row: a cached picture must
// cost no more than a read, and a clipboard watcher tick with no change one marker read.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/resources.h"
#include "plugins/clipboard_mbs.h"

static void BM_CachedPicture(benchmark::State& state) {
  SnapquilModule::SetResourcesFolderOverride(nullptr);
  if (!SnapquilModule::dataBackgroundPatternX()) {
    state.SkipWithError("no Resources folder beside the bench's folder");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(SnapquilModule::dataBackgroundPatternX());
}
BENCHMARK(BM_CachedPicture);

static void BM_MissingPictureLookup(benchmark::State& state) {
  auto empty = std::filesystem::temp_directory_path() / "snapquil-bench-empty-resources";
  std::filesystem::create_directories(empty);
  SnapquilModule::SetResourcesFolderOverride(platform::FolderItem::FromPath(empty.string()));
  SnapquilModule::ResetResourceCaches();
  for (auto _ : state) benchmark::DoNotOptimize(SnapquilModule::ledonMy1());
  SnapquilModule::SetResourcesFolderOverride(nullptr);
  SnapquilModule::ResetResourceCaches();
}
BENCHMARK(BM_MissingPictureLookup);

static void BM_ClipboardMarkerRead(benchmark::State& state) {
  plugins::ClipboardMBS marker;
  for (auto _ : state) benchmark::DoNotOptimize(marker.Handle());
}
BENCHMARK(BM_ClipboardMarkerRead);
