// The sync stream's reassembly: whatever bytes came before and however the reads fell, every frame
// handed on is a whole frame holding a property list, and a good frame whose first read holds at
// least its first 16 bytes still arrives after them.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "link/frame_reader.h"
#include "sync/clip_message.h"

using namespace SnapquilModule;

namespace {
bool WholeFrame(const std::string& f) {
  if (f.size() < 8 + 5 || f[1] != 'H' || f[2] != 'T' || f[3] != 'P') return false;
  uint64_t length = 0;
  for (int i = 0; i < 4; ++i) length |= static_cast<uint64_t>(static_cast<unsigned char>(f[4 + i])) << (8 * i);
  std::string_view body = std::string_view(f).substr(8);
  return length + 8 == f.size() && (body.substr(0, 8) == "bplist00" || body.substr(0, 5) == "<?xml");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string good = CreateSnapquilRecieveBplistData(0, "the good one", "", "", "Memo");
  if (size < 2) return 0;
  // The first byte sets the read sizes of what follows (1 to 256 bytes, varied by the bytes read),
  // the second where the good frame's later reads are cut.
  const unsigned step = data[0], cut = 16 + data[1] % (good.size() - 16);
  std::string_view in(reinterpret_cast<const char*>(data) + 2, size - 2);
  FrameReader r(1u << 20);
  std::vector<std::string> frames;
  bool ok = true;
  for (std::size_t at = 0; at < in.size() && ok;) {
    std::size_t n = 1 + (step + static_cast<unsigned char>(in[at])) % 256;
    ok = r.Feed(in.substr(at, n), frames);
    at += n;
  }
  for (const std::string& f : frames)
    if (!WholeFrame(f)) std::abort();
  if (!ok) return 0;  // a header announcing more than the limit gives the stream up
  std::size_t before = frames.size();
  ok = r.Feed(std::string_view(good).substr(0, cut), frames) && r.Feed(std::string_view(good).substr(cut), frames);
  if (!ok || frames.size() == before || frames.back() != good) std::abort();
  return 0;
}
