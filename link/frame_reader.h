#pragma once
// Reassembles sync frames from the byte stream of a connection, whatever the chunks: a header split
// over reads, several frames in one read, keep-alive tags between frames. A frame is the 8-byte
// header (a byte, "HTP", the little-endian length) and that many bytes, which begin with
// "bplist00" or "<?xml"; a tag followed by anything else is no header and is skipped.
//
// Recovery: a read that begins with a header while a frame is still incomplete discards the
// incomplete frame and starts the new one, so a frame cut off by its sender costs only itself.
// A frame that announces more than kPlausibleLength is also given up for a complete, well-formed
// frame found inside its bytes, so a forged length cannot hold back the frames behind it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace SnapquilModule {

class FrameReader {
 public:
  // Largest frame length accepted; beyond it the stream is given up.
  static constexpr uint64_t kMaxFrameLength = 64u << 20;
  // Frames announcing more than this are searched for frames inside them while they wait.
  static constexpr uint64_t kPlausibleLength = 16u << 20;

  explicit FrameReader(uint64_t maxLength = kMaxFrameLength) : mMax(maxLength) {}

  // Takes the bytes of one read; appends every frame completed by them, header included, to
  // frames. False once the stream announced a frame beyond the limit: the connection should close.
  bool Feed(std::string_view chunk, std::vector<std::string>& frames);
  // The same, with the bytes appended to the given buffer by read(std::string&), so they are
  // copied once. readStart is false for a further part of the same read.
  template <class ReadInto>
  bool FeedFrom(ReadInto&& read, std::vector<std::string>& frames, bool readStart = true) {
    if (mFailed) return false;
    std::size_t at = mBuffer.size();
    read(mBuffer);
    return Process(at, readStart, frames);
  }
  // How many bytes the frame in progress still lacks (0 when none is in progress), so a caller can
  // read up to its end and no further.
  std::size_t Wanted() const;

  void Reset();
  bool Failed() const { return mFailed; }
  // Bytes held for the frame in progress.
  std::size_t Pending() const { return mBuffer.size() - mStart; }
  // Bytes skipped or discarded so far (not frames, or frames given up).
  uint64_t Dropped() const { return mDropped; }

 private:
  enum class Header { Valid, Invalid, Unknown, KeepAlive };
  // What stands at position i of the buffer; for a header, its length in *length.
  Header HeaderAt(std::size_t i, uint64_t* length) const;
  bool Process(std::size_t chunkStart, bool readStart, std::vector<std::string>& frames);
  void Drop(std::size_t upTo);
  void Begin(uint64_t length);
  void Hand(std::size_t from, std::size_t size, std::vector<std::string>& frames);
  // Starts over at a read start before `before` that begins with a header.
  bool TryRestart(uint64_t before);
  void ForgetRestartsUpTo(std::size_t at);
  bool TryInner(std::vector<std::string>& frames);
  void Compact();

  std::string mBuffer;
  std::size_t mStart = 0;       // first byte not handed on yet
  uint64_t mFrameSize = 0;      // size of the frame at mStart, header included; 0 while looking
  std::vector<std::size_t> mRestarts;  // read starts not yet told apart, after mStart
  struct Inner {
    std::size_t at;
    uint64_t size;
  };
  std::vector<Inner> mInner;    // headers inside an implausibly long frame
  std::size_t mScanned = 0;     // inner headers looked for up to here
  uint64_t mMax;
  uint64_t mDropped = 0;
  bool mFailed = false;
};

}  // namespace SnapquilModule
