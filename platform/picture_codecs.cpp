#include "platform/picture_codecs.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/jpeg_decoder.h"
#include "platform/picture_qt.h"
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
