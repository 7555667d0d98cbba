#pragma once
// Reassembles sync frames from the byte stream of a connection, whatever the chunks: a header split
// over reads, several frames in one read, keep-alive tags between frames. A frame is the 8-byte
// header (a byte, "HTP", the little-endian length) and that many bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SnapquilModule {

class FrameReader {
 public:
  // Largest frame length accepted; beyond it the stream is given up.
  static constexpr uint64_t kMaxFrameLength = 64u << 20;

  explicit FrameReader(uint64_t maxLength = kMaxFrameLength) : mMax(maxLength) {}

  // Takes the bytes of one read; appends every frame completed by them, header included, to
  // frames. False once the stream announced a frame beyond the limit: the connection should close.
  bool Feed(const std::string& chunk, std::vector<std::string>& frames);
  void Reset();
  bool Failed() const { return mFailed; }
  // Bytes held for the frame in progress.
  std::size_t Pending() const { return mBuffer.size() - mStart; }

 private:
  std::string mBuffer;
  std::size_t mStart = 0;  // first byte not handed on yet
  uint64_t mMax;
  bool mFailed = false;
};

}  // namespace SnapquilModule
