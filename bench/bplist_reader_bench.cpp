// The property-list reader on the messages the program receives: a clip message carrying a
// picture of growing size (the time should grow in step with the bytes) and an 80-item group,
// each beside libplist's binary reader on the same list. Ours reads the list in place, as the
// program reads a received frame; libplist copies data objects into its nodes.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <string>
#include <vector>

#include "clip/bplist.h"
#include "sync/bplist_encoding.h"
#include "sync/clip_message.h"
#include "sync/group_message.h"
#include "sync/sync_frame.h"

namespace {

const std::string kOid = "0F30F517-9A39-58A3-A861-8A7D82803971";

std::string PictureFrame(std::size_t bytes) {
  std::string picture(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) picture[i] = static_cast<char>(i * 2654435761u >> 24);
  return SnapquilModule::CreateSnapquilRecieveBplistData(1, picture, SnapquilModule::SQLDateToBplistDate(""), kOid,
                                                         "picture");
}

std::string GroupFrame() {
  std::vector<int32_t> kinds;
  std::vector<std::string> values;
  for (int i = 0; i < 80; ++i) {
    kinds.push_back(i % 4 == 3 ? 1 : 0);
    values.push_back(i % 4 == 3 ? std::string(2000, static_cast<char>(i)) : "item text number " + std::to_string(i));
  }
  return SnapquilModule::CreateSnapquilBindDataRaw(kinds, values, SnapquilModule::SQLDateToBplistDate(""), kOid,
                                                   "group");
}

void ReadOurs(benchmark::State& state, const std::string& frame, const char* key) {
  const std::string_view objects = SnapquilModule::PickupBplistView(frame);
  for (auto _ : state) {
    BplistClass r(BplistClass::Borrowed{objects});
    benchmark::DoNotOptimize(r.CountItems(key));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * objects.size()));
}

void ReadLibplist(benchmark::State& state, const std::string& frame) {
  const std::string list = frame.substr(8);  // libplist needs the offset table and trailer
  for (auto _ : state) {
    plist_t p = nullptr;
    plist_from_bin(list.data(), static_cast<uint32_t>(list.size()), &p);
    benchmark::DoNotOptimize(p);
    plist_free(p);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * list.size()));
}

void BM_ReadPictureMessage(benchmark::State& state) {
  ReadOurs(state, PictureFrame(static_cast<std::size_t>(state.range(0))), "items");
  state.SetComplexityN(state.range(0));
}
void BM_ReadPictureMessageLibplist(benchmark::State& state) {
  ReadLibplist(state, PictureFrame(static_cast<std::size_t>(state.range(0))));
  state.SetComplexityN(state.range(0));
}
void BM_ReadGroupOf80(benchmark::State& state) { ReadOurs(state, GroupFrame(), "items"); }
void BM_ReadGroupOf80Libplist(benchmark::State& state) { ReadLibplist(state, GroupFrame()); }

// Up to 5 MB and beyond.
BENCHMARK(BM_ReadPictureMessage)->RangeMultiplier(4)->Range(64 << 10, 32 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadPictureMessageLibplist)->RangeMultiplier(4)->Range(64 << 10, 32 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_ReadPictureMessage)->Arg(5 << 20);
BENCHMARK(BM_ReadPictureMessageLibplist)->Arg(5 << 20);
BENCHMARK(BM_ReadGroupOf80);
BENCHMARK(BM_ReadGroupOf80Libplist);

}  // namespace
