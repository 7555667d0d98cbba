#include "link/frame_reader.h"

#include <algorithm>

namespace SnapquilModule {
namespace {
constexpr std::string_view kBinary = "bplist00";
constexpr std::string_view kXml = "<?xml";
// Read starts and inner headers that are remembered while they cannot be told apart yet.
constexpr std::size_t kMaxRestarts = 32;
constexpr std::size_t kMaxInner = 16;

bool TagAt(std::string_view b, std::size_t i) {
  return b.size() >= i + 4 && b[i + 1] == 'H' && b[i + 2] == 'T' && b[i + 3] == 'P';
}

uint64_t LittleEndian32(std::string_view b, std::size_t i) {
  uint64_t v = 0;
  for (int k = 0; k < 4; ++k) v |= static_cast<uint64_t>(static_cast<unsigned char>(b[i + k])) << (8 * k);
  return v;
}

uint64_t BigEndian64(std::string_view b, std::size_t i) {
  uint64_t v = 0;
  for (int k = 0; k < 8; ++k) v = v << 8 | static_cast<unsigned char>(b[i + k]);
  return v;
}

// Whether the frame's body is a whole property list: a binary one whose trailer accounts for
// exactly its length, or an XML one that ends its root element.
bool WellFormed(std::string_view body) {
  if (body.substr(0, kBinary.size()) == kBinary) {
    if (body.size() < kBinary.size() + 1 + 32) return false;
    std::string_view t = body.substr(body.size() - 32);
    unsigned w = static_cast<unsigned char>(t[6]), r = static_cast<unsigned char>(t[7]);
    uint64_t n = BigEndian64(t, 8), top = BigEndian64(t, 16), table = BigEndian64(t, 24);
    if (w < 1 || w > 8 || r < 1 || r > 8 || n == 0 || top >= n || n > body.size()) return false;
    return table > kBinary.size() && table + n * w + 32 == body.size();
  }
  std::size_t end = body.find_last_not_of(" \t\r\n");
  return end != std::string_view::npos && end + 1 >= 8 && body.substr(end + 1 - 8, 8) == "</plist>";
}
}  // namespace

FrameReader::Header FrameReader::HeaderAt(std::size_t i, uint64_t* length) const {
  std::string_view b(mBuffer);
  *length = 0;
  if (b.size() < i + 4) return Header::Unknown;
  if (!TagAt(b, i)) return Header::Invalid;
  if (b.size() < i + 8) return Header::Unknown;
  // A keep-alive tag has no length: another tag follows at once. A length of 0 carries nothing.
  if (TagAt(b, i + 4)) {
    *length = 4;
    return Header::KeepAlive;
  }
  uint64_t len = LittleEndian32(b, i + 4);
  if (len == 0) {
    *length = 8;
    return Header::KeepAlive;
  }
  *length = len;
  std::string_view body = b.substr(i + 8);
  bool undecided = false;
  for (std::string_view kind : {kBinary, kXml}) {
    if (len < kind.size()) continue;
    std::size_t n = std::min(body.size(), kind.size());
    if (body.substr(0, n) != kind.substr(0, n)) continue;
    if (n == kind.size()) return Header::Valid;
    undecided = true;
  }
  return undecided ? Header::Unknown : Header::Invalid;
}

void FrameReader::Reset() {
  mBuffer = std::string();
  mStart = 0;
  mFrameSize = 0;
  mRestarts.clear();
  mInner.clear();
  mScanned = 0;
  mFailed = false;
}

std::size_t FrameReader::Wanted() const {
  if (mFrameSize == 0 || mBuffer.size() >= mStart + mFrameSize) return 0;
  return static_cast<std::size_t>(mStart + mFrameSize - mBuffer.size());
}

void FrameReader::Drop(std::size_t upTo) {
  mDropped += upTo - mStart;
  mStart = upTo;
}

void FrameReader::Begin(uint64_t length) {
  mFrameSize = 8 + length;
  ForgetRestartsUpTo(mStart);
  mInner.clear();
  mScanned = mStart + 8;
  std::size_t have = mBuffer.size() - mStart;
  if (have >= mFrameSize) return;  // complete already: handed on at once, nothing to keep
  // The frame is kept in a buffer of its own, sized once from the header.
  if (mStart > 0) {
    mBuffer.erase(0, mStart);
    mScanned -= mStart;
    for (std::size_t& r : mRestarts) r -= mStart;
    mStart = 0;
  }
  if (mBuffer.capacity() < mFrameSize) mBuffer.reserve(static_cast<std::size_t>(mFrameSize));
}

void FrameReader::Hand(std::size_t from, std::size_t size, std::vector<std::string>& frames) {
  std::size_t rest = mBuffer.size() - from - size;
  // Read starts inside the frame were part of it; those after it are looked at from here on.
  mStart = from + size;
  ForgetRestartsUpTo(mStart);
  if (from == 0 && rest <= size) {
    // The buffer itself goes with the frame; what follows moves to a new one.
    std::string tail = mBuffer.substr(size);
    mBuffer.resize(size);
    frames.push_back(std::move(mBuffer));
    mBuffer = std::move(tail);
    for (std::size_t& r : mRestarts) r -= size;
    mStart = 0;
  } else {
    frames.emplace_back(mBuffer, from, size);
  }
  mFrameSize = 0;
  mInner.clear();
}

void FrameReader::ForgetRestartsUpTo(std::size_t at) {
  std::erase_if(mRestarts, [at](std::size_t r) { return r <= at; });
}

bool FrameReader::TryRestart(uint64_t before) {
  for (std::size_t k = 0; k < mRestarts.size();) {
    std::size_t at = mRestarts[k];
    if (at >= before) {
      ++k;
      continue;
    }
    uint64_t len = 0;
    Header h;
    while ((h = HeaderAt(at, &len)) == Header::KeepAlive) at += static_cast<std::size_t>(len);
    if (h == Header::Valid) {
      if (len > mMax) {
        mFailed = true;
        return false;
      }
      Drop(at);
      Begin(len);
      return true;
    }
    if (h == Header::Invalid) {
      mRestarts.erase(mRestarts.begin() + static_cast<std::ptrdiff_t>(k));
    } else {
      ++k;
    }
  }
  return false;
}

bool FrameReader::TryInner(std::vector<std::string>& frames) {
  if (mFrameSize - 8 <= kPlausibleLength) return false;
  std::string_view b(mBuffer);
  std::size_t end = static_cast<std::size_t>(mStart + mFrameSize);
  for (;;) {
    std::size_t p = b.find("HTP", mScanned + 1);
    if (p == std::string_view::npos || p - 1 + 8 >= end) {
      mScanned = std::max(mScanned, b.size() >= 3 ? b.size() - 3 : 0);
      break;
    }
    std::size_t at = p - 1;
    uint64_t len = 0;
    Header h = HeaderAt(at, &len);
    if (h == Header::Unknown) {
      mScanned = at;
      break;
    }
    if (h == Header::Valid && len <= mMax && at + 8 + len < end) {
      if (mInner.size() == kMaxInner) mInner.erase(mInner.begin());
      mInner.push_back({at, 8 + len});
    }
    mScanned = at + 1;
  }
  for (std::size_t k = 0; k < mInner.size();) {
    const Inner f = mInner[k];
    if (f.at + f.size > b.size()) {
      ++k;
      continue;
    }
    if (WellFormed(b.substr(f.at + 8, static_cast<std::size_t>(f.size - 8)))) {
      Drop(f.at);
      Hand(f.at, static_cast<std::size_t>(f.size), frames);
      return true;
    }
    mInner.erase(mInner.begin() + static_cast<std::ptrdiff_t>(k));
  }
  return false;
}

void FrameReader::Compact() {
  if (mStart == mBuffer.size()) {
    mBuffer.clear();
    mStart = 0;
    mScanned = 0;
  } else if (mStart > (1u << 16) && mStart * 2 > mBuffer.size()) {
    // Drop what was handed on once it is most of the buffer, so long streams stay linear.
    mBuffer.erase(0, mStart);
    for (std::size_t& r : mRestarts) r -= mStart;
    for (Inner& f : mInner) f.at -= mStart;
    mScanned = mScanned > mStart ? mScanned - mStart : 0;
    mStart = 0;
  }
}

bool FrameReader::Feed(std::string_view chunk, std::vector<std::string>& frames) {
  return FeedFrom([&](std::string& b) { b.append(chunk); }, frames);
}

bool FrameReader::Process(std::size_t chunkStart, bool readStart, std::vector<std::string>& frames) {
  if (readStart && chunkStart > mStart && (mFrameSize == 0 || chunkStart < mStart + mFrameSize) &&
      mRestarts.size() < kMaxRestarts)
    mRestarts.push_back(chunkStart);
  while (!mFailed) {
    std::string_view b(mBuffer);
    if (mFrameSize == 0) {
      if (b.size() - mStart < 4) break;
      if (!TagAt(b, mStart)) {
        // Not at a frame: skip to the next place a tag could begin (its first byte is not examined).
        std::size_t next = b.find("HTP", mStart + 2);
        Drop(next == std::string_view::npos ? b.size() - 3 : next - 1);
        continue;
      }
      ForgetRestartsUpTo(mStart);
      uint64_t len = 0;
      Header h = HeaderAt(mStart, &len);
      if (h == Header::KeepAlive) {
        // A tag or an empty header that runs into a read beginning with a header gives way to it.
        bool overlaps = false;
        for (std::size_t r : mRestarts) overlaps |= r < mStart + len;
        if (overlaps) {
          if (TryRestart(mStart + len)) continue;
          if (mFailed) break;
          bool undecided = false;
          for (std::size_t r : mRestarts) undecided |= r < mStart + len;
          if (undecided) break;  // wait for the bytes that tell
        }
        mStart += static_cast<std::size_t>(len);
      } else if (h == Header::Invalid) {
        Drop(mStart + 1);
      } else if (h == Header::Valid) {
        if (len > mMax) mFailed = true;
        else Begin(len);
      } else {
        break;  // wait for the bytes that tell
      }
      continue;
    }
    if (TryRestart(mStart + mFrameSize)) continue;
    if (mFailed) break;
    if (b.size() >= mStart + mFrameSize) {
      // Complete: read starts inside it that could not be told apart yet were part of it.
      Hand(mStart, static_cast<std::size_t>(mFrameSize), frames);
      continue;
    }
    if (TryInner(frames)) continue;
    break;
  }
  if (mFailed) {
    mBuffer = std::string();
    mStart = 0;
    mFrameSize = 0;
    mRestarts.clear();
    mInner.clear();
    return false;
  }
  Compact();
  return true;
}

}  // namespace SnapquilModule
