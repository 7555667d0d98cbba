#include "sync/sync_frame.h"

#include "platform/thread.h"
#include "sync/bplist_encoding.h"

namespace SnapquilModule {
namespace {
constexpr std::string_view kMagic = "bplist00";
constexpr std::size_t kTrailer = 32;

uint64_t BigEndian64(std::string_view b) {
  uint64_t v = 0;
  for (unsigned char c : b) v = v << 8 | c;
  return v;
}

bool IsFrame(std::string_view data) {
  return data.size() >= 8 && data.substr(1, 3) == std::string_view(gHTPTag).substr(1, 3);
}

// Bare data: the list starting at the first "bplist00".
std::string_view CutBare(std::string_view data) {
  std::size_t start = data.find(kMagic);
  if (start == std::string_view::npos) return {};
  std::string_view rest = data.substr(start);
  if (rest.size() == kMagic.size()) return {};
  uint64_t a = 0;
  // A complete list to the end of the data is taken by its own trailer, whatever its objects hold.
  if (BplistTrailerFits(rest, &a)) return rest.substr(0, a);
  // Something follows the list: end it at a later "bplist00" only where a trailer ends there, so
  // the cut never stops inside one of its objects.
  std::size_t firstNext = rest.find(kMagic, 1);
  for (std::size_t next = firstNext; next != std::string_view::npos; next = rest.find(kMagic, next + 1)) {
    if (BplistTrailerFits(rest.substr(0, next), &a)) return rest.substr(0, a);
  }
  // No consistent trailer anywhere: the span up to the next "bplist00", trimmed to the table
  // position its last four bytes give when that lies inside it.
  std::string_view span = rest.substr(0, firstNext);
  uint32_t pos = BigEndianStrToU32(span.substr(span.size() >= 4 ? span.size() - 4 : 0));
  if (pos >= kMagic.size() && pos <= span.size()) span = span.substr(0, pos);
  return span;
}
}  // namespace

std::string KeepAliveFrame() { return gHTPTag; }

std::string CreateSnapquilHeaderFooterData(std::string body, uint32_t tablePos,
                                           const std::vector<uint32_t>& offsets) {
  std::string framed;
  framed.reserve(8 + body.size() + kFrameTailRoom(offsets.size()));
  framed.append(8, '\0');
  framed += body;
  return FinishSnapquilFrame(std::move(framed), tablePos, offsets);
}

std::string FinishSnapquilFrame(std::string frame, uint32_t tablePos, const std::vector<uint32_t>& offsets) {
  int w = tablePos <= 0xFF ? 1 : tablePos <= 0xFFFF ? 2 : tablePos <= 0xFFFFFF ? 3 : 4;
  uint32_t n = offsets.empty() ? 0 : static_cast<uint32_t>(offsets.size() - 1);
  frame.reserve(frame.size() + std::size_t{n} * w + kTrailer);
  for (uint32_t i = 1; i <= n; ++i) {
    uint32_t v = offsets[i];
    for (int b = w - 1; b >= 0; --b) frame += static_cast<char>(v >> (8 * b) & 0xFF);
    platform::Yield();
  }
  frame.append(6, '\0');
  frame += static_cast<char>(w);
  frame += '\x01';
  frame.append(4, '\0');
  frame += BigEndianU32Str(n);
  frame.append(8, '\0');
  frame.append(4, '\0');
  frame += BigEndianU32Str(tablePos);
  uint32_t length = static_cast<uint32_t>(frame.size() - 8);
  frame.replace(0, 4, gHTPTag.substr(0, 4));
  for (int i = 0; i < 4; ++i) frame[4 + i] = static_cast<char>(length >> (8 * i) & 0xFF);
  return frame;
}

bool BplistTrailerFits(std::string_view list, uint64_t* tablePos) {
  if (list.size() < kMagic.size() + kTrailer || list.substr(0, kMagic.size()) != kMagic) return false;
  std::string_view t = list.substr(list.size() - kTrailer);
  unsigned w = static_cast<unsigned char>(t[6]);
  unsigned r = static_cast<unsigned char>(t[7]);
  uint64_t n = BigEndian64(t.substr(8, 8));
  uint64_t a = BigEndian64(t.substr(24, 8));
  if (w < 1 || w > 8 || r < 1 || r > 8) return false;
  uint64_t tableEnd = list.size() - kTrailer;
  if (a < kMagic.size() || a > tableEnd || n > tableEnd) return false;
  if ((tableEnd - a) != n * w) return false;
  if (tablePos) *tablePos = a;
  return true;
}

std::string PickupBplistString(std::string_view data) { return std::string(PickupBplistView(data)); }

std::string_view PickupBplistView(std::string_view data) {
  if (IsFrame(data)) {
    // A frame says how long its list is: the list ends there, and its own trailer says where
    // its objects end.
    uint32_t length = LittleEndianStrToU32(data.substr(4, 4));
    std::string_view list = data.substr(8, length);
    uint64_t a = 0;
    if (BplistTrailerFits(list, &a)) return list.substr(0, a);
    return CutBare(list);
  }
  return CutBare(data);
}

}  // namespace SnapquilModule
