#include "platform/picture_codecs.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/jpeg_decoder.h"
#include "platform/picture_qt.h"
#include "platform/png_decoder.h"
#include "platform/psd_codec.h"

namespace platform {

namespace {

std::atomic<std::int64_t> gDecodeLimit{std::int64_t(64) * 1024 * 1024};

// A picture file we would read whole; larger files are refused before reading.
constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t(512) * 1024 * 1024;

const char* QtFormat(PictureFormat f) {
  switch (f) {
    case PictureFormat::PNG: return "png";
    case PictureFormat::JPEG: return "jpeg";
    case PictureFormat::GIF: return "gif";
    case PictureFormat::BMP: return "bmp";
    case PictureFormat::TIFF: return "tiff";
    case PictureFormat::PSD: return nullptr;
  }
  return nullptr;
}

bool WithinLimit(QSize s, std::int64_t limit) {
  return s.width() > 0 && s.height() > 0 && s.width() <= kMaxPictureSide &&
         s.height() <= kMaxPictureSide && std::int64_t(s.width()) * s.height() <= limit &&
         std::int64_t(s.width()) * s.height() <= kMaxPictureArea;
}

// A reader restricted to one format: never guesses another from the content.
void Restrict(QImageReader& r, std::int64_t limitPixels) {
  r.setAutoDetectImageFormat(false);
  r.setDecideFormatFromContent(false);
  r.setAutoTransform(false);
  // Qt counts the limit in MiB of decoded image; leave room for 64-bit intermediate formats.
  std::int64_t mb = (limitPixels * 8 + (1 << 20) - 1) >> 20;
  r.setAllocationLimit(static_cast<int>(std::clamp<std::int64_t>(mb, 1, 1 << 20)));
}

PicturePtr DecodeWithQt(std::string_view bytes, const char* format) {
  const std::int64_t limit = PictureDecodeLimit();
  QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
  QImageReader reader(&buffer, format);
  Restrict(reader, limit);
  if (!reader.canRead()) return nullptr;
  // The declared size is checked before anything is decoded.
  QSize declared = reader.size();
  if (declared.isValid() && !WithinLimit(declared, limit)) return nullptr;
  QImage img;
  if (!reader.read(&img) || img.isNull()) return nullptr;
  if (!WithinLimit(img.size(), limit)) return nullptr;
  return FromQImage(img);
}

// Little- or big-endian numbers of a file, 0 past its end.
struct Numbers {
  std::string_view b;
  bool little = true;
  std::uint32_t Byte(std::size_t i) const { return i < b.size() ? static_cast<unsigned char>(b[i]) : 0; }
  std::uint32_t U16(std::size_t i) const {
    return little ? Byte(i) | Byte(i + 1) << 8 : Byte(i) << 8 | Byte(i + 1);
  }
  std::uint32_t U32(std::size_t i) const {
    return little ? U16(i) | U16(i + 2) << 16 : U16(i) << 16 | U16(i + 2);
  }
};

// A GIF decoder spells out every code of the first frame's compressed data, inside the frame or
// not, and one code can stand for thousands of pixels: a megabyte of codes can keep it busy for
// many seconds on a picture of one pixel. The walk follows the code table's string lengths alone
// (no pixel is made) and refuses a first frame larger than the limit, or whose codes spell out
// more than twice its pixels.
std::string GifRefusal(std::string_view b, std::int64_t limit) {
  const Numbers n{b, true};
  std::size_t pos = 13;
  if (n.Byte(10) & 0x80) pos += 3u << ((n.Byte(10) & 7) + 1);
  const auto skipBlocks = [&] {
    while (pos < b.size() && n.Byte(pos) != 0) pos += 1 + n.Byte(pos);
    ++pos;
  };
  while (pos < b.size() && n.Byte(pos) == 0x21) {  // extensions before the first frame
    pos += 2;
    skipBlocks();
  }
  if (pos >= b.size() || n.Byte(pos) != 0x2C) return {};
  const std::int64_t pixels = std::int64_t(n.U16(pos + 5)) * n.U16(pos + 7);
  if (pixels > limit) return "a GIF frame larger than the decode limit";
  const std::uint32_t packed = n.Byte(pos + 9);
  pos += 10;
  if (packed & 0x80) pos += 3u << ((packed & 7) + 1);
  const int minimum = int(n.Byte(pos++));
  if (minimum < 1 || minimum > 11) return {};
  const int clear = 1 << minimum, end = clear + 1;
  std::vector<std::uint32_t> lengths(4096, 1);
  int next = clear + 2, width = minimum + 1, previous = -1;
  std::uint64_t spelt = 0, bits = 0;
  int held = 0;
  const std::uint64_t most = 2 * std::uint64_t(pixels) + 4096;
  while (pos < b.size() && n.Byte(pos) != 0) {
    const std::size_t block = n.Byte(pos), last = std::min(b.size(), pos + 1 + block);
    for (std::size_t i = pos + 1; i < last; ++i) {
      bits |= std::uint64_t(n.Byte(i)) << held;
      held += 8;
      while (held >= width) {
        const int code = int(bits & ((1u << width) - 1));
        bits >>= width;
        held -= width;
        if (code == clear) {
          next = clear + 2;
          width = minimum + 1;
          previous = -1;
          continue;
        }
        if (code == end) return {};
        // A code past the table spells out as much as any may.
        const std::uint32_t length = code < next ? lengths[code] : code == next && previous >= 0 ? lengths[previous] + 1 : 4096;
        if (previous >= 0 && next < 4096) {
          lengths[next++] = std::min<std::uint32_t>(lengths[previous] + 1, 4096);
          if (next == 1 << width && width < 12) ++width;
        }
        previous = code < next ? code : -1;
        spelt += length;
        if (spelt > most) return "a GIF whose first frame spells out more than twice its pixels";
      }
    }
    pos = last;
  }
  return {};
}

// JPEG-compressed strips or tiles of a TIFF are each a JPEG stream that the TIFF library decodes
// with a scan limit of its own, far above the cost a picture may have: each is walked as a JPEG
// of outside bytes is. Strips that run past the file or overlap are refused with them.
std::string TiffRefusal(std::string_view b) {
  const Numbers n{b, b.substr(0, 2) == "II"};
  const std::size_t ifd = n.U32(4);
  const std::uint32_t entries = n.U16(ifd);
  if (ifd < 8 || ifd + 2 + std::size_t(entries) * 12 > b.size()) return {};
  std::uint32_t compression = 1;
  struct Array {
    std::uint32_t type = 0, count = 0, at = 0;
  } offsets, counts, interchange, interchangeLength;
  for (std::uint32_t e = 0; e < entries; ++e) {
    const std::size_t at = ifd + 2 + std::size_t(e) * 12;
    const std::uint32_t tag = n.U16(at), type = n.U16(at + 2), count = n.U32(at + 4);
    // The value itself when it fits in four bytes, else where it lies.
    const std::uint32_t size = type == 3 ? 2 : 4;
    const Array a{type, count, std::uint64_t(count) * size <= 4 ? std::uint32_t(at + 8) : n.U32(at + 8)};
    if (tag == 259) compression = type == 3 ? n.U16(at + 8) : n.U32(at + 8);
    if (tag == 273 || tag == 324) offsets = a;
    if (tag == 279 || tag == 325) counts = a;
    if (tag == 513) interchange = a;
    if (tag == 514) interchangeLength = a;
  }
  if (compression != 6 && compression != 7) return {};
  const auto value = [&](const Array& a, std::uint32_t i) {
    return a.type == 3 ? n.U16(a.at + std::size_t(i) * 2) : n.U32(a.at + std::size_t(i) * 4);
  };
  std::vector<std::pair<std::uint64_t, std::uint64_t>> streams;
  if (offsets.count != counts.count || std::uint64_t(offsets.count) * 2 > b.size())
    return "a TIFF whose JPEG strips are not where it says";
  for (std::uint32_t i = 0; i < offsets.count; ++i) streams.emplace_back(value(offsets, i), value(counts, i));
  if (interchange.count == 1 && interchangeLength.count == 1)
    streams.emplace_back(value(interchange, 0), value(interchangeLength, 0));
  std::uint64_t total = 0;
  for (const auto& [at, length] : streams) {
    total += length;
    if (at + length > b.size() || total > b.size()) return "a TIFF whose JPEG strips are not where it says";
    const std::string why = JpegWorkRefusal(MeasureJpegScans(b.substr(at, length), kMaxJpegScans + 1));
    if (!why.empty()) return "a TIFF with JPEG strips of " + why;
  }
  return {};
}

// The image as a writer should see it: no file metadata and one fixed resolution (72 dpi), so the
// bytes follow the pixels alone, whatever screen the program runs on.
QImage ForWriting(const Picture& picture, const EncodeOptions& o, bool keepsAlpha) {
  QImage img = (o.withMask && keepsAlpha && picture.HasMask()) ? CompositeImage(picture)
                                                              : picture.data().image;
  if (o.grey && !img.hasAlphaChannel()) img = img.convertToFormat(QImage::Format_Grayscale8);
  else img = img.copy();
  img.setDotsPerMeterX(2835);
  img.setDotsPerMeterY(2835);
  return img;
}

}  // namespace

std::int64_t PictureDecodeLimit() { return gDecodeLimit.load(); }
void SetPictureDecodeLimit(std::int64_t pixels) { gDecodeLimit.store(pixels < 1 ? 1 : pixels); }

int CountJpegScans(std::string_view bytes, int stopAt) { return MeasureJpegScans(bytes, stopAt).scans; }

bool JpegScansWithinLimit(std::string_view bytes) { return CountJpegScans(bytes) <= kMaxJpegScans; }

std::string DecodeCostRefusal(std::string_view bytes, PictureFormat format) {
  switch (format) {
    case PictureFormat::JPEG: {
      const std::string why = JpegWorkRefusal(MeasureJpegScans(bytes, kMaxJpegScans + 1));
      return why.empty() ? why : "a JPEG of " + why;
    }
    case PictureFormat::GIF: return GifRefusal(bytes, PictureDecodeLimit());
    case PictureFormat::TIFF: return TiffRefusal(bytes);
    default: return {};
  }
}

std::string DecodeCostRefusal(std::string_view bytes) {
  auto f = SniffPictureFormat(bytes);
  return f ? DecodeCostRefusal(bytes, *f) : std::string();
}

std::optional<PictureFormat> SniffPictureFormat(std::string_view b) {
  auto starts = [&](const char* magic, std::size_t n) {
    return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
  };
  if (starts("\x89PNG\r\n\x1a\n", 8)) return PictureFormat::PNG;
  if (starts("\xFF\xD8\xFF", 3)) return PictureFormat::JPEG;
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return PictureFormat::GIF;
  if (starts("II*\0", 4) || starts("MM\0*", 4)) return PictureFormat::TIFF;
  if (starts("8BPS", 4)) return PictureFormat::PSD;
  if (starts("BM", 2)) return PictureFormat::BMP;
  return std::nullopt;
}

PicturePtr DecodePicture(std::string_view bytes, PictureFormat format) {
  if (bytes.empty()) return nullptr;
  try {
    if (format == PictureFormat::PSD) return DecodePsd(bytes, PictureDecodeLimit());
    if (format == PictureFormat::JPEG) return DecodeJpeg(bytes, true);
    if (format == PictureFormat::PNG) return DecodePng(bytes, PictureDecodeLimit());
    if (!DecodeCostRefusal(bytes, format).empty()) return nullptr;
    return DecodeWithQt(bytes, QtFormat(format));
  } catch (const std::exception&) {
    return nullptr;  // bad_alloc or a size refused by Picture
  }
}

PicturePtr DecodePicture(std::string_view bytes) {
  auto f = SniffPictureFormat(bytes);
  return f ? DecodePicture(bytes, *f) : nullptr;
}

std::string EncodePicture(const Picture& picture, PictureFormat format, const EncodeOptions& o) {
  if (format == PictureFormat::PSD) return EncodePsd(picture, o.withMask);
  if (format == PictureFormat::GIF) return {};
  const bool keepsAlpha = format == PictureFormat::PNG || format == PictureFormat::TIFF;
  QImage img = ForWriting(picture, o, keepsAlpha);
  if (img.isNull()) return {};
  QByteArray out;
  QBuffer buffer(&out);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  QImageWriter writer(&buffer, QtFormat(format));
  if (format == PictureFormat::JPEG && o.quality >= 0) writer.setQuality(std::min(o.quality, 100));
  if (!writer.write(img)) return {};
  return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

namespace {
bool RegularFile(const std::string& path, std::uintmax_t& size) {
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);  // follows links
  if (ec || !std::filesystem::is_regular_file(st)) return false;
  size = std::filesystem::file_size(path, ec);
  return !ec;
}
}  // namespace

PicturePtr OpenPictureFile(const std::string& path) {
  std::uintmax_t size = 0;
  if (!RegularFile(path, size) || size == 0 || size > kMaxPictureFileBytes) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return DecodePicture(bytes);
}

bool IsPictureFile(const std::string& path) {
  std::uintmax_t size = 0;
  if (!RegularFile(path, size) || size == 0) return false;
  std::string head(64, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
  }
  auto f = SniffPictureFormat(head);
  if (!f) return false;
  if (*f == PictureFormat::PSD) return ReadPsdHeader(head, kMaxPictureArea).has_value();
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&file, QtFormat(*f));
  Restrict(reader, kMaxPictureArea);
  return reader.canRead() && reader.size().isValid();
}

}  // namespace platform
