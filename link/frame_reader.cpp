#include "link/frame_reader.h"

#include <string_view>

namespace SnapquilModule {
namespace {
bool TagAt(std::string_view b, std::size_t i) {
  return b.size() >= i + 4 && b[i + 1] == 'H' && b[i + 2] == 'T' && b[i + 3] == 'P';
}
}  // namespace

void FrameReader::Reset() {
  mBuffer.clear();
  mStart = 0;
  mFailed = false;
}

bool FrameReader::Feed(const std::string& chunk, std::vector<std::string>& frames) {
  if (mFailed) return false;
  mBuffer.append(chunk);
  for (;;) {
    std::string_view b = std::string_view(mBuffer).substr(mStart);
    if (b.size() < 4) break;
    if (!TagAt(b, 0)) {
      // Not at a frame: skip to the next place a tag could begin (its first byte is not examined).
      std::size_t next = b.find("HTP", 2);
      if (next == std::string_view::npos) {
        mStart += b.size() - 3;  // keep what could be the start of a tag
      } else {
        mStart += next - 1;
      }
      continue;
    }
    if (b.size() < 8) break;
    // A keep-alive tag has no length: another tag follows at once.
    if (TagAt(b, 4)) {
      mStart += 4;
      continue;
    }
    uint64_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint64_t>(static_cast<unsigned char>(b[4 + i])) << (8 * i);
    if (length > mMax) {
      mFailed = true;
      mBuffer.clear();
      mStart = 0;
      return false;
    }
    if (length == 0) {  // nothing inside: dropped
      mStart += 8;
      continue;
    }
    if (b.size() < 8 + length) break;
    frames.emplace_back(b.substr(0, 8 + length));
    mStart += 8 + length;
  }
  // Drop what was handed on once it is most of the buffer, so long streams stay linear.
  if (mStart == mBuffer.size()) {
    mBuffer.clear();
    mStart = 0;
  } else if (mStart > (1u << 16) && mStart * 2 > mBuffer.size()) {
    mBuffer.erase(0, mStart);
    mStart = 0;
  }
  return true;
}

}  // namespace SnapquilModule
