#include "plugins/picture_bands.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "platform/exceptions.h"
#include "platform/picture_qt.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

// Below this many pixels a picture is drawn in one band, on the calling thread.
constexpr std::int64_t kBandedPixels = std::int64_t(1) << 18;
// At most this many bands: new pixels are written (and the system gives their pages) side by side.
constexpr int kMostBands = 4;

platform::PicturePtr Unfilled(int width, int height) {
  if (width < 1 || height < 1 || width > platform::kMaxPictureSide || height > platform::kMaxPictureSide ||
      std::int64_t(width) * height > platform::kMaxPictureArea)
    throw platform::OutOfBoundsException("OutOfBoundsException: picture size " + std::to_string(width) +
                                         " x " + std::to_string(height));
  QImage image(width, height, QImage::Format_RGB32);
  if (image.isNull()) throw platform::RuntimeException("OutOfMemoryException");
  auto pic = platform::Picture::New(1, 1, 24);
  pic->data().image = std::move(image);
  return pic;
}

// A picture over rows top to top + rows of a picture's pixels at bits (which it must not outlive).
platform::PicturePtr RowsOf(uchar* bits, qsizetype bytesPerLine, int width, int top, int rows) {
  auto pic = platform::Picture::New(1, 1, 24);
  pic->data().image = QImage(bits + bytesPerLine * top, width, rows, bytesPerLine, QImage::Format_RGB32);
  return pic;
}

}  // namespace

void DrawInBands(int width, int height, platform::Color fill, platform::Color maskFill,
                 const std::function<void(const platform::PicturePtr&, const platform::PicturePtr&, int)>& draw,
                 platform::PicturePtr& picture, platform::PicturePtr& mask) {
  platform::PicturePtr pic = Unfilled(width, height), msk = Unfilled(width, height);
  // The pixels are the pictures' own (written in place by the bands' pictures), each band's rows
  // filled first by the band itself.
  uchar* const pixels = pic->data().image.bits();
  uchar* const levels = msk->data().image.bits();
  const qsizetype line = pic->data().image.bytesPerLine();
  const QRgb fillPixel = 0xFF000000u | fill, maskPixel = 0xFF000000u | maskFill;
  const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int bands = std::int64_t(width) * height < kBandedPixels ? 1 : std::min({kMostBands, hardware, height});
  const int rows = (height + bands - 1) / bands;
  auto band = [&](int part) {
    const int top = part * rows, n = std::min(rows, height - top);
    if (n < 1) return;
    for (int y = top; y < top + n; ++y) {
      std::fill_n(reinterpret_cast<QRgb*>(pixels + line * y), width, fillPixel);
      std::fill_n(reinterpret_cast<QRgb*>(levels + line * y), width, maskPixel);
    }
    draw(RowsOf(pixels, line, width, top, n), RowsOf(levels, line, width, top, n), top);
  };
  if (bands == 1) {
    band(0);
  } else {
    RunAsideInParts(bands, [&](int part, const std::atomic<bool>&) { band(part); });
  }
  picture = pic;
  mask = msk;
}

}  // namespace plugins
