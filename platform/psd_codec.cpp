/*
 * Turns the composite image of a layered document into a Picture and writes a Picture out as such
 * a document. Decoding walks the bytes once through Reader, a bounds-checked cursor, in file
 * order: header, palette, resources, layers, compression word, pixel data. Where one section ends
 * is what locates the next, so the order of the reads matters. Channels are unpacked into separate
 * planes first and then merged into pixels. Encoding emits the same sections in the same order.
 */
#include "platform/psd_codec.h"

#include <QImage>

#include <cstring>
#include <vector>

#include "platform/picture_qt.h"

namespace platform {

namespace {

// Reads big-endian numbers from bytes it only borrows, so the caller's buffer must outlive it. A
// read that fails moves nothing and leaves the output variable as it was.
class Reader {
 public:
  explicit Reader(std::string_view b) : mBytes(b) {}
  // Subtracting from the size, rather than adding n to mPos, keeps a huge length from wrapping
  // round.
  bool Has(std::size_t n) const { return mBytes.size() - mPos >= n; }
  bool Skip(std::size_t n) {
    if (!Has(n)) return false;
    mPos += n;
    return true;
  }
  bool U16(std::uint32_t& v) {
    if (!Has(2)) return false;
    v = (Byte(0) << 8) | Byte(1);
    mPos += 2;
    return true;
  }
  bool U32(std::uint32_t& v) {
    if (!Has(4)) return false;
    v = (Byte(0) << 24) | (Byte(1) << 16) | (Byte(2) << 8) | Byte(3);
    mPos += 4;
    return true;
  }
  std::size_t Pos() const { return mPos; }
  std::size_t Left() const { return mBytes.size() - mPos; }
  const unsigned char* Here() const {
    return reinterpret_cast<const unsigned char*>(mBytes.data()) + mPos;
  }

 private:
  std::uint32_t Byte(std::size_t i) const {
    return static_cast<unsigned char>(mBytes[mPos + i]);
  }
  std::string_view mBytes;
  std::size_t mPos = 0;
};

constexpr int kModeGrey = 1;
constexpr int kModeIndexed = 2;
constexpr int kModeRGB = 3;
constexpr int kMaxChannels = 56;
constexpr int kMaxSide = 30000;

std::optional<PsdHeader> Header(Reader& r, std::int64_t maxPixels) {
  // One test covers the fixed 26 bytes (4 + 2 + 6 + 2 + 4 + 4 + 2 + 2), so the results of the
  // reads below need no check.
  if (!r.Has(26) || std::memcmp(r.Here(), "8BPS", 4) != 0) return std::nullopt;
  r.Skip(4);
  std::uint32_t version, channels, height, width, depth, mode;
  r.U16(version);
  r.Skip(6);
  r.U16(channels);
  r.U32(height);
  r.U32(width);
  r.U16(depth);
  r.U16(mode);
  if (version != 1) return std::nullopt;
  if (channels < 1 || channels > kMaxChannels) return std::nullopt;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return std::nullopt;
  if (std::int64_t(width) * height > maxPixels || std::int64_t(width) * height > kMaxPictureArea)
    return std::nullopt;
  if (depth != 8 && depth != 16) return std::nullopt;
  if (mode == kModeIndexed && depth != 8) return std::nullopt;
  // Grey and indexed files need one channel, RGB needs three, and other modes are refused;
  // DecodePsd reads planes 1 and 2 of an RGB file on the strength of this.
  if (mode == kModeGrey || mode == kModeIndexed ? channels < 1 : mode == kModeRGB ? channels < 3 : true)
    return std::nullopt;
  PsdHeader h;
  h.channels = static_cast<int>(channels);
  h.width = static_cast<int>(width);
  h.height = static_cast<int>(height);
  h.depth = static_cast<int>(depth);
  h.colorMode = static_cast<int>(mode);
  return h;
}

bool SkipSection(Reader& r) {
  std::uint32_t len;
  return r.U32(len) && r.Skip(len);
}

// One run-length (PackBits) row; false unless it fills exactly `out` from exactly `in`.
bool UnpackRow(const unsigned char* in, std::size_t inLen, unsigned char* out, std::size_t outLen) {
  std::size_t i = 0, o = 0;
  while (i < inLen) {
    // The control byte is signed: 0 to 127 copies the next n + 1 bytes, -1 to -127 repeats the
    // next byte 1 - n times, -128 is skipped. So FE 05 gives n = -2 and writes 05 three times.
    int n = static_cast<signed char>(in[i++]);
    if (n >= 0) {
      std::size_t count = std::size_t(n) + 1;
      if (inLen - i < count || outLen - o < count) return false;
      std::memcpy(out + o, in + i, count);
      i += count;
      o += count;
    } else if (n != -128) {
      std::size_t count = std::size_t(1 - n);
      if (i >= inLen || outLen - o < count) return false;
      std::memset(out + o, in[i++], count);
      o += count;
    }
  }
  return o == outLen;
}

}  // namespace

std::optional<PsdHeader> ReadPsdHeader(std::string_view bytes, std::int64_t maxPixels) {
  Reader r(bytes);
  return Header(r, maxPixels);
}

PicturePtr DecodePsd(std::string_view bytes, std::int64_t maxPixels) {
  Reader r(bytes);
  auto h = Header(r, maxPixels);
  if (!h) return nullptr;
  // Colour mode data: the palette of an indexed file (256 reds, then greens, then blues).
  std::uint32_t paletteLen;
  if (!r.U32(paletteLen) || !r.Has(paletteLen)) return nullptr;
  const unsigned char* palette = r.Here();
  // Three tables of 256 bytes: with 768 present, no one-byte sample can index past the palette.
  if (h->colorMode == kModeIndexed && paletteLen < 768) return nullptr;
  r.Skip(paletteLen);
  if (!SkipSection(r)) return nullptr;  // image resources
  // Layers: a negative layer count says the first extra channel is the composite's transparency.
  std::uint32_t layersLen;
  if (!r.U32(layersLen) || !r.Has(layersLen)) return nullptr;
  bool mergedAlpha = false;
  if (layersLen >= 6) {
    // A second reader confined to the layer section looks at the count, leaving r to skip the
    // section whole. The count is a signed 16-bit number, so its top bit is the sign: 0xFFFF is -1
    // and sets mergedAlpha.
    Reader lr(std::string_view(reinterpret_cast<const char*>(r.Here()), layersLen));
    std::uint32_t infoLen, count;
    if (lr.U32(infoLen) && infoLen >= 2 && lr.U16(count)) mergedAlpha = (count & 0x8000) != 0;
  }
  r.Skip(layersLen);
  std::uint32_t compression;
  if (!r.U16(compression) || compression > 1) return nullptr;

  const bool indexed = h->colorMode == kModeIndexed;
  const bool grey = h->colorMode == kModeGrey || indexed;
  const int colourChannels = grey ? 1 : 3;
  // An RGB file with four channels and a negative layer count uses four planes; with a positive
  // count the fourth is ignored.
  const bool alpha = mergedAlpha && h->channels > colourChannels;
  const int used = colourChannels + (alpha ? 1 : 0);
  const std::size_t bps = h->depth / 8;
  const std::size_t rowBytes = std::size_t(h->width) * bps;
  const std::size_t rows = std::size_t(h->height);

  // planes[c] holds channel c, rows one after another.
  std::vector<std::vector<unsigned char>> planes(used);
  if (compression == 0) {
    // Divides instead of multiplying sizes taken from the file. For 10 x 10 RGB at 8 bits, 299
    // bytes left give 299 / 10 / 10 = 2, below the 3 planes needed.
    if (r.Left() / rowBytes / rows < std::size_t(used)) return nullptr;
    for (int c = 0; c < used; ++c) {
      planes[c].assign(r.Here(), r.Here() + rowBytes * rows);
      r.Skip(rowBytes * rows);
    }
  } else {
    // The table holds a two-byte length for every row of every channel, unused ones too, and must
    // be read whole to reach the data.
    const std::size_t countRows = std::size_t(h->channels) * rows;
    if (r.Left() / 2 < countRows) return nullptr;
    std::vector<std::uint32_t> counts(countRows);
    std::uint64_t total = 0;
    for (auto& n : counts) {
      r.U16(n);
      total += n;
    }
    // Only the channels in use need their data present.
    std::uint64_t needed = 0;
    for (std::size_t i = 0; i < std::size_t(used) * rows; ++i) needed += counts[i];
    // This one test bounds the row reads below, which is why Skip's result is not looked at.
    if (needed > r.Left()) return nullptr;
    (void)total;
    for (int c = 0; c < used; ++c) {
      planes[c].resize(rowBytes * rows);
      for (std::size_t y = 0; y < rows; ++y) {
        std::uint32_t n = counts[c * rows + y];
        if (!UnpackRow(r.Here(), n, planes[c].data() + y * rowBytes, rowBytes)) return nullptr;
        r.Skip(n);
      }
    }
  }

  PicturePtr pic;
  try {
    pic = Picture::New(h->width, h->height, 32);
  } catch (const std::exception&) {
    return nullptr;
  }
  QImage& img = pic->data().image;
  QImage mask;
  if (alpha) {
    mask = QImage(h->width, h->height, QImage::Format_RGB32);
    if (mask.isNull()) return nullptr;
  }
  for (int y = 0; y < h->height; ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(img.scanLine(y));
    QRgb* m = alpha ? reinterpret_cast<QRgb*>(mask.scanLine(y)) : nullptr;
    const std::size_t base = std::size_t(y) * rowBytes;
    for (int x = 0; x < h->width; ++x) {
      const std::size_t at = base + std::size_t(x) * bps;  // high byte first
      // Of a 16-bit sample the top eight bits are kept: 0x80FF becomes 128.
      int rv = planes[0][at];
      int gv = grey ? rv : planes[1][at];
      int bv = grey ? rv : planes[2][at];
      if (indexed) {
        rv = palette[planes[0][at]];
        gv = palette[256 + planes[0][at]];
        bv = palette[512 + planes[0][at]];
      }
      d[x] = qRgb(rv, gv, bv);
      if (m) {
        // The mask is opacity inverted: 255 in the file becomes black, 0 becomes white.
        int level = 255 - planes[colourChannels][at];
        m[x] = qRgb(level, level, level);
      }
    }
  }
  if (alpha) {
    auto mp = Picture::New(h->width, h->height, 32);
    mp->data().image = mask;
    pic->SetMask(mp);
  }
  return pic;
}

std::string EncodePsd(const Picture& picture, bool withMask) {
  const int w = picture.Width(), h = picture.Height();
  const bool alpha = withMask && picture.HasMask();
  const int channels = alpha ? 4 : 3;
  QImage img = alpha ? CompositeImage(picture) : picture.data().image;
  const std::size_t plane = std::size_t(w) * h;

  std::string out;
  auto u16 = [&](std::uint32_t v) {
    out.push_back(char(v >> 8));
    out.push_back(char(v));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v >> 16);
    u16(v & 0xFFFF);
  };
  // Channel c of the picture: 0 red, 1 green, 2 blue, 3 opacity.
  auto writePlane = [&](int c) {
    const int shift = c == 3 ? 24 : 16 - 8 * c;
    for (int y = 0; y < h; ++y) {
      const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      for (int x = 0; x < w; ++x) out.push_back(char((row[x] >> shift) & 0xFF));
    }
  };
  out.reserve(200 + plane * channels * (alpha ? 2 : 1));
  out += "8BPS";
  u16(1);
  out.append(6, '\0');
  u16(channels);
  u32(h);
  u32(w);
  u16(8);
  u16(kModeRGB);
  u32(0);  // colour mode data
  u32(0);  // image resources
  if (!alpha) {
    u32(0);  // no layers
  } else {
    // Readers take the composite's transparency from the first extra channel only when the layer
    // count is negative, which needs one layer: the picture itself.
    const std::uint32_t record = 16 + 2 + 4 * 6 + 12 + 4 + 12;
    // The record comes to 70 bytes, and each channel takes a two-byte compression word plus its
    // plane: a 10 x 10 picture gives 2 + 70 + 4 * 102 = 480.
    std::uint32_t info = 2 + record + 4 * std::uint32_t(2 + plane);
    const bool pad = info % 2 != 0;
    if (pad) ++info;
    u32(4 + info + 4);
    u32(info);
    u16(0xFFFF);  // -1
    u32(0);
    u32(0);
    u32(h);
    u32(w);
    u16(4);
    // This order must match the one in which the planes are written below, opacity first; -1
    // becomes 0xFFFF.
    for (int id : {-1, 0, 1, 2}) {
      u16(static_cast<std::uint16_t>(id));
      u32(static_cast<std::uint32_t>(2 + plane));
    }
    out += "8BIMnorm";
    // The explicit length 4 keeps the zero bytes, at which a plain literal would end.
    out += std::string("\xFF\0\0\0", 4);  // opacity, clipping, flags, filler
    u32(12);                                  // extra data: no mask, no blending ranges, no name
    u32(0);
    u32(0);
    u32(0);
    for (int c : {3, 0, 1, 2}) {
      u16(0);
      writePlane(c);
    }
    if (pad) out.push_back('\0');
    u32(0);  // global layer mask
  }
  u16(0);  // raw composite
  // Opacity goes fourth here, unlike in the layer, since DecodePsd takes the mask from the channel
  // after the colours.
  for (int c = 0; c < channels; ++c) writePlane(c);
  return out;
}

}  // namespace platform
