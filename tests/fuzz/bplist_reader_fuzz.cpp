// The binary property-list reader on arbitrary bytes: it must stop cleanly and its queries must
// find only what it read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "clip/bplist.h"

namespace {
void Walk(const BplistBaseClass& node, int depth) {
  if (depth > BplistClass::kMaxDepth + 2) std::abort();  // nesting beyond the reader's cap
  for (std::size_t i = 1; i < node.mItem.size(); ++i) {
    if (!node.mItem[i]) std::abort();  // the reader never leaves a gap
    Walk(*node.mItem[i], depth + 1);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  for (const std::string& list : {in, "bplist00" + in}) {
    BplistClass r(list);
    if (r.mItem.empty() || r.mItem[0]) std::abort();
    if (r.mPos > r.mData.size()) std::abort();
    Walk(r, 0);
    r.GetKeyValue("title");
    r.GetKeyValue("");
    int32_t n = r.CountItems("items");
    for (int32_t i = -1; i <= n + 1 && i < 300; ++i) r.GetKeyValue("items", i, "string");
    r.NthItem("item 1", 1);
    r.GetText();
  }
  return 0;
}
