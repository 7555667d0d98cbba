#include "plugins/picture_encoders.h"

#include <turbojpeg.h>
#include <QImage>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/exceptions.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "platform/psd_codec.h"
#include "platform/thread.h"
#include "plugins/gm_codec.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

const platform::Picture& Need(const PicturePtr& picture) {
  if (!picture) throw platform::NilObjectException();
  return *picture;
}

struct Compressor {
  tjhandle h = tjInitCompress();
  ~Compressor() {
    if (h) tjDestroy(h);
  }
};


// The image library writes a TIFF through a memory stream that skips the byte putting a directory
// or a value on an even offset: that byte holds whatever the heap held before. The bytes the file
// lays out (header, directories, values out of line, strips and tiles) are followed, and every byte
// none of them takes is cleared. A file laid out otherwise than followed here is left as it is.
class TiffGaps {
 public:
  explicit TiffGaps(std::string& bytes) : mBytes(bytes), mUsed(bytes.size(), false) {}

  void Clear() {
    if (!Follow()) return;
    for (std::size_t i = 0; i < mBytes.size(); ++i)
      if (!mUsed[i]) mBytes[i] = 0;
  }

 private:
  struct Array {
    std::uint64_t at = 0, count = 0;
    std::uint16_t type = 0;
  };

  std::uint32_t Get(std::uint64_t at, int size) const {
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
      const std::uint32_t byte = static_cast<unsigned char>(mBytes[std::size_t(at) + i]);
      v |= mLittle ? byte << (8 * i) : byte << (8 * (size - 1 - i));
    }
    return v;
  }
  bool Take(std::uint64_t at, std::uint64_t length) {
    if (at > mBytes.size() || length > mBytes.size() - at) return false;
    std::fill(mUsed.begin() + std::ptrdiff_t(at), mUsed.begin() + std::ptrdiff_t(at + length), true);
    return true;
  }
  static int TypeSize(std::uint16_t type) {
    static constexpr int kSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};  // 13 (IFD) is not followed
    return type < std::size(kSizes) ? kSizes[type] : 0;
  }
  // Takes the data whose places and lengths two arrays (of SHORT or LONG) give.
  bool TakeData(const Array& places, const Array& lengths) {
    if (places.count != lengths.count) return false;
    for (std::uint64_t i = 0; i < places.count; ++i) {
      const int ps = TypeSize(places.type), ls = TypeSize(lengths.type);
      if (!Take(Get(places.at + i * ps, ps), Get(lengths.at + i * ls, ls))) return false;
    }
    return true;
  }

  bool Follow() {
    if (mBytes.size() < 8 || (mBytes.compare(0, 2, "II") != 0 && mBytes.compare(0, 2, "MM") != 0)) return false;
    mLittle = mBytes[0] == 'I';
    if (Get(2, 2) != 42 || !Take(0, 8)) return false;
    std::uint64_t ifd = Get(4, 4);
    for (int directories = 0; ifd != 0; ++directories) {
      if (directories == 64 || !Take(ifd, 2)) return false;
      const std::uint32_t entries = Get(ifd, 2);
      if (!Take(ifd + 2, 12ull * entries + 4)) return false;
      Array strips, stripLengths, tiles, tileLengths;
      for (std::uint32_t e = 0; e < entries; ++e) {
        const std::uint64_t entry = ifd + 2 + 12ull * e;
        const std::uint16_t tag = std::uint16_t(Get(entry, 2)), type = std::uint16_t(Get(entry + 2, 2));
        const std::uint64_t count = Get(entry + 4, 4);
        const int size = TypeSize(type);
        if (size == 0) return false;
        const std::uint64_t length = count * std::uint64_t(size);
        const Array value{length <= 4 ? entry + 8 : Get(entry + 8, 4), count, type};
        if (length > 4 && !Take(value.at, length)) return false;
        const bool offsetArray = tag == 273 || tag == 279 || tag == 324 || tag == 325;
        if (offsetArray && size != 2 && size != 4) return false;
        switch (tag) {
          case 273: strips = value; break;
          case 279: stripLengths = value; break;
          case 324: tiles = value; break;
          case 325: tileLengths = value; break;
          // Offsets to data of other kinds (free space, a JPEG stream, directories of their own).
          case 288: case 289: case 330: case 513: case 514: case 34665: case 34853: case 40965: return false;
          default: break;
        }
      }
      if (!TakeData(strips, stripLengths) || !TakeData(tiles, tileLengths)) return false;
      ifd = Get(ifd + 2 + 12ull * entries, 4);
    }
    return true;
  }

  std::string& mBytes;
  std::vector<bool> mUsed;
  bool mLittle = true;
};

}  // namespace

std::string PictureToJPEGStringMBS(const PicturePtr& picture, int quality) {
  const platform::Picture& pic = Need(picture);
  // From a cooperative thread on a worker, on a copy that shares the pixels.
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = pic.Clone(), quality] { return PictureToJPEGStringMBS(copy, quality); });
  Compressor tj;
  if (!tj.h) return {};
  const QImage& img = pic.data().image;  // RGB32: B, G, R, X in memory
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj.h, img.constBits(), img.width(), int(img.bytesPerLine()),
                             img.height(), TJPF_BGRX, &out, &size, TJSAMP_420,
                             std::clamp(quality, 1, 100), 0);
  std::string bytes;
  if (rc == 0 && out) bytes.assign(reinterpret_cast<const char*>(out), size);
  if (out) tjFree(out);
  return bytes;
}

std::string PictureToStringMBS(const PicturePtr& picture, const std::string& codec, int quality,
                               int depth) {
  const platform::Picture& pic = Need(picture);
  return PictureToStringMBS(picture, std::const_pointer_cast<platform::Picture>(pic.Mask()), codec,
                            quality, depth);
}

std::string PictureToStringMBS(const PicturePtr& picture, const PicturePtr& mask,
                               const std::string& codec, int quality, int depth) {
  const platform::Picture& pic = Need(picture);
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = pic.Clone(), mask = mask ? mask->Clone() : nullptr, codec, quality, depth] {
      return PictureToStringMBS(copy, mask, codec, quality, depth);
    });
  const bool grey = depth == 40;
  if (codec == "TIFF") {
    std::string bytes = gm::Encode(picture, mask.get(), "TIFF", grey);
    TiffGaps(bytes).Clear();
    return bytes;
  }
  if (codec == "gif ") return gm::Encode(picture, nullptr, "GIF", grey);
  return {};
}

std::string PictureToFileStringMBS(const PicturePtr& picture, const std::string& fileType, int quality) {
  const platform::Picture& pic = Need(picture);
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = pic.Clone(), fileType, quality] { return PictureToFileStringMBS(copy, fileType, quality); });
  if (fileType == "8BPS") return platform::EncodePsd(pic, false);
  if (fileType == "BMPf") {
    platform::EncodeOptions o;
    o.withMask = false;
    return platform::EncodePicture(pic, platform::PictureFormat::BMP, o);
  }
  return {};
}

}  // namespace plugins
