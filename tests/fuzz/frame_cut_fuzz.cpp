// The cut of a property list out of frames and bare data, and the parse behind it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "clip/bplist.h"
#include "sync/bplist_encoding.h"
#include "sync/clip_message.h"
#include "sync/sync_frame.h"

using namespace SnapquilModule;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string in(reinterpret_cast<const char*>(data), size);
  // Whatever comes in: either nothing, or "bplist00" and bytes taken from the input.
  std::string cut = PickupBplistString(in);
  if (!cut.empty() && (cut.compare(0, 8, "bplist00") != 0 || in.find(cut) == std::string::npos)) std::abort();
  GetSnapquilBplist(in);

  // Any picture bytes inside our own frame come back whole, "bplist00" among them or not.
  static const std::string date = SQLDateToBplistDate("");
  std::string frame = CreateSnapquilRecieveBplistData(1, in, date, "0F1E2D3C-4B5A-69C8-87D6-A5B4C3D2E1F0", "t");
  uint32_t table = BigEndianStrToU32(frame.substr(frame.size() - 4));
  if (PickupBplistString(frame) != frame.substr(8, table)) std::abort();
  if (PickupBplistString(frame.substr(8)) != frame.substr(8, table)) std::abort();
  return 0;
}
