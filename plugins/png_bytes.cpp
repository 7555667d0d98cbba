#include "plugins/png_bytes.h"

#include <png.h>
#include <QImage>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/exceptions.h"
#include "platform/picture_qt.h"
#include "platform/thread.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Where libpng writes: the bytes so far, and whether memory ran out (libpng is told by an error).
struct Sink {
  std::string bytes;
};

void Append(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    sink->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void Flush(png_structp) {}

[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warn(png_structp, png_const_charp) {}

bool AllGrey(const QImage& image) {
  for (int y = 0; y < image.height(); ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = row[x];
      if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p)) return false;
    }
  }
  return true;
}

// The encoding itself, with nothing in its frame that libpng's long jump could skip the destructor
// of: the caller owns the row buffer and the sink.
bool Encode(const QImage& image, const QImage* mask, unsigned char* row, Sink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const int w = image.width(), h = image.height();
  png_set_write_fn(png, sink, Append, Flush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
               mask ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);  // 72 dpi, as every PNG of ours
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    if (mask) {
      const QRgb* m = reinterpret_cast<const QRgb*>(mask->constScanLine(y));
      for (int x = 0; x < w; ++x) {
        row[2 * x] = static_cast<unsigned char>(qBlue(s[x]));
        row[2 * x + 1] = static_cast<unsigned char>(255 - qGray(m[x]));  // the mask is white where clear
      }
    } else {
      for (int x = 0; x < w; ++x) row[x] = static_cast<unsigned char>(qBlue(s[x]));
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool PNGMayHaveTransparency(std::string_view b) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  if (b.size() < 8 || std::memcmp(p, kSignature, 8) != 0) return false;
  std::size_t at = 8;
  bool header = false;
  while (at + 8 <= b.size()) {
    const uint32_t length = BigEndian32(p + at);
    const char* type = b.data() + at + 4;
    if (length > b.size() - at - 8) return true;  // cut short: let the decoder judge
    if (!header) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length < 13) return true;
      const unsigned char colourType = p[at + 8 + 9];
      if (colourType == 4 || colourType == 6) return true;  // grey or colour with alpha
      header = true;
    } else if (std::memcmp(type, "tRNS", 4) == 0) {
      return true;
    } else if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
      return false;  // transparency comes before the pixels or not at all
    }
    at += 12 + std::size_t(length);
  }
  return true;
}

std::string GreyPNGString(const PicturePtr& picture, const PicturePtr& mask) {
  if (!picture) throw platform::NilObjectException();
  // From a cooperative thread on a worker, on copies that share the pixels.
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = picture->Clone(), mask = mask ? mask->Clone() : nullptr] {
      return GreyPNGString(copy, mask);
    });
  const QImage& image = picture->data().image;
  const QImage* maskImage = nullptr;
  if (mask && mask->Width() == picture->Width() && mask->Height() == picture->Height())
    maskImage = &mask->data().image;
  if (image.isNull() || !AllGrey(image)) return {};
  try {
    std::vector<unsigned char> row(std::size_t(image.width()) * (maskImage ? 2 : 1));
    Sink sink;
    sink.bytes.reserve(std::size_t(image.width()) * image.height() / 2);
    if (!Encode(image, maskImage, row.data(), &sink)) return {};
    return std::move(sink.bytes);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace plugins
