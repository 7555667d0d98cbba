// Building and parsing sync messages (a clip with a large picture, an 80-item group) beside
// libplist's binary writer and reader on the same content.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <string>
#include <vector>

#include "clip/bplist.h"
#include "bench/support/bench_data.h"
#include "sync/bplist_encoding.h"
#include "sync/clip_message.h"
#include "sync/group_message.h"
#include "sync/sync_frame.h"

using namespace SnapquilModule;

namespace {
// One identifier serves every item and clip built here, so both libraries write the same text for
// it.
const std::string kOid = "0F1E2D3C-4B5A-69C8-87D6-A5B4C3D2E1F0";

std::string Picture(std::size_t n) { return FillerBytes(n, 12345); }

// Two parallel lists: kinds[i] says how to read values[i], 0 for text and 1 for picture bytes.
// LibplistMessage loops over values and indexes kinds without a check, so kinds must be at least
// as long.
struct Group {
  std::vector<int32_t> kinds;
  std::vector<std::string> values;
};
// Even positions get text and odd ones a picture, each of a different length: item 0 is "clip text
// number 0 with some words", item 1 a picture of 20001 bytes. That makes 40 texts and 40 pictures,
// 801,600 picture bytes in total. The group parsers pick the key to read by this alternation, not
// from kinds, so a change of order here must be made there too.
Group Items80() {
  Group g;
  for (int i = 0; i < 80; ++i) {
    g.kinds.push_back(i % 2);
    g.values.push_back(i % 2 ? Picture(20000 + i) : "clip text number " + std::to_string(i) + " with some words");
  }
  return g;
}

// Text goes in as a C string and would end at a zero byte; picture data is passed with its length,
// so zero bytes survive. The caller owns the returned node until it puts it into a parent.
plist_t LibplistItem(int kind, const std::string& value) {
  plist_t item = plist_new_dict();
  if (kind == 0) plist_dict_set_item(item, "string", plist_new_string(value.c_str()));
  else plist_dict_set_item(item, "imageData", plist_new_data(value.data(), value.size()));
  plist_dict_set_item(item, "createdBy", plist_new_uint(kind == 0 ? 2 : 1));
  plist_dict_set_item(item, "oid", plist_new_string(kOid.c_str()));
  return item;
}

// Nests the items as root, "1", "items", the path BM_ParseClip_libplist walks down again. Each
// node passes to the parent it is set in, so freeing the root frees the whole tree.
plist_t LibplistMessage(const Group& g) {
  plist_t items = plist_new_array();
  for (std::size_t i = 0; i < g.values.size(); ++i) plist_array_append_item(items, LibplistItem(g.kinds[i], g.values[i]));
  plist_t clip = plist_new_dict();
  plist_dict_set_item(clip, "title", plist_new_string("t"));
  plist_dict_set_item(clip, "oid", plist_new_string(kOid.c_str()));
  plist_dict_set_item(clip, "items", items);
  plist_dict_set_item(clip, "creationDate", plist_new_date(360244800, 0));
  plist_t root = plist_new_dict();
  plist_dict_set_item(root, "1", clip);
  return root;
}

// Building the tree, writing it, copying the result and freeing both are all part of the time
// measured by the callers. The buffer belongs to libplist, hence the copy before its own free
// function is called.
std::string LibplistBytes(const Group& g) {
  plist_t root = LibplistMessage(g);
  char* out = nullptr;
  uint32_t len = 0;
  plist_to_bin(root, &out, &len);
  std::string s(out, len);
  plist_to_bin_free(out);
  plist_free(root);
  return s;
}

// The picture and the date are made before the loop, so only the building of the message is timed.
// The argument is the picture's size in bytes, which serves for the throughput and the complexity
// fit alike.
void BM_BuildClip(benchmark::State& state) {
  std::string pic = Picture(state.range(0));
  std::string date = SQLDateToBplistDate("");
  for (auto _ : state) benchmark::DoNotOptimize(CreateSnapquilRecieveBplistData(1, pic, date, kOid, "t"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_BuildClip_libplist(benchmark::State& state) {
  // A group of one picture, the counterpart of the single clip of kind 1 in BM_BuildClip.
  Group g{{1}, {Picture(state.range(0))}};
  for (auto _ : state) benchmark::DoNotOptimize(LibplistBytes(g));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// Each iteration parses the frame afresh, fetches the picture and releases the tree, as the
// libplist case does with plist_free.
void BM_ParseClip(benchmark::State& state) {
  std::string frame = CreateSnapquilRecieveBplistData(1, Picture(state.range(0)), SQLDateToBplistDate(""), kOid, "t");
  for (auto _ : state) {
    auto tree = GetSnapquilBplist(frame);
    benchmark::DoNotOptimize(tree->GetKeyValue("imageData"));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// The cut alone: where the list ends, and one copy of it (the reader itself reads in place).
void BM_CutClip(benchmark::State& state) {
  std::string frame = CreateSnapquilRecieveBplistData(1, Picture(state.range(0)), SQLDateToBplistDate(""), kOid, "t");
  for (auto _ : state) benchmark::DoNotOptimize(PickupBplistString(frame));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_ParseClip_libplist(benchmark::State& state) {
  // libplist wants the bare binary list, so the first 8 bytes of the frame are dropped, once and
  // outside the timing.
  std::string list = CreateSnapquilRecieveBplistData(1, Picture(state.range(0)), SQLDateToBplistDate(""), kOid, "t").substr(8);
  for (auto _ : state) {
    plist_t root = nullptr;
    plist_from_bin(list.data(), static_cast<uint32_t>(list.size()), &root);
    plist_t item = plist_array_get_item(plist_dict_get_item(plist_dict_get_item(root, "1"), "items"), 0);
    uint64_t n = 0;
    const char* p = plist_get_data_ptr(plist_dict_get_item(item, "imageData"), &n);
    // The pointer leads into the tree, so the bytes are copied out before plist_free.
    benchmark::DoNotOptimize(std::string(p, n));
    plist_free(root);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_BuildGroup80(benchmark::State& state) {
  Group g = Items80();
  for (auto _ : state) benchmark::DoNotOptimize(CreateSnapquilBindDataRaw(g.kinds, g.values, "", "", "t"));
}

void BM_BuildGroup80_libplist(benchmark::State& state) {
  Group g = Items80();
  for (auto _ : state) benchmark::DoNotOptimize(LibplistBytes(g));
}

void BM_ParseGroup80(benchmark::State& state) {
  Group g = Items80();
  std::string frame = CreateSnapquilBindDataRaw(g.kinds, g.values, "", "", "t");
  for (auto _ : state) {
    auto tree = GetSnapquilBplist(frame);
    int32_t n = tree->CountItems("items");
    // NthItem counts from 1, so the parity is the reverse of that in Items80: i = 1 is the text at
    // index 0, i = 2 the 20001-byte picture at index 1.
    for (int32_t i = 1; i <= n; ++i) {
      auto item = tree->NthItem("items", i);
      benchmark::DoNotOptimize(item->GetKeyValue(i % 2 ? "string" : "imageData"));
    }
  }
}

void BM_ParseGroup80_libplist(benchmark::State& state) {
  Group g = Items80();
  std::string list = CreateSnapquilBindDataRaw(g.kinds, g.values, "", "", "t").substr(8);
  for (auto _ : state) {
    plist_t root = nullptr;
    plist_from_bin(list.data(), static_cast<uint32_t>(list.size()), &root);
    plist_t items = plist_dict_get_item(plist_dict_get_item(root, "1"), "items");
    uint32_t n = plist_array_get_size(items);
    for (uint32_t i = 0; i < n; ++i) {
      plist_t item = plist_array_get_item(items, i);
      uint64_t len = 0;
      // Indexes count from 0 here, so odd ones are the pictures. Both calls set len, which the
      // copy below needs.
      const char* p = i % 2 ? plist_get_data_ptr(plist_dict_get_item(item, "imageData"), &len)
                            : plist_get_string_ptr(plist_dict_get_item(item, "string"), &len);
      benchmark::DoNotOptimize(std::string(p, len));
    }
    plist_free(root);
  }
}
}  // namespace

// Sizes are 1, 5 and 20 MiB, and the two parse cases add 32 MiB. The clip benchmarks read
// state.range(0) and need an Arg; the group ones have a fixed content and take none.
BENCHMARK(BM_BuildClip)->Arg(1 << 20)->Arg(5 << 20)->Arg(20 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildClip_libplist)->Arg(1 << 20)->Arg(5 << 20)->Arg(20 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseClip)->Arg(1 << 20)->Arg(5 << 20)->Arg(20 << 20)->Arg(32 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutClip)->Arg(1 << 20)->Arg(5 << 20)->Arg(20 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseClip_libplist)->Arg(1 << 20)->Arg(5 << 20)->Arg(20 << 20)->Arg(32 << 20)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildGroup80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildGroup80_libplist)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseGroup80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseGroup80_libplist)->Unit(benchmark::kMicrosecond);
