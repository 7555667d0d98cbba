#include "plugins/picture_bands.h"

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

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

// New pictures of width by height, one per fill, drawn in bands: draw(bands, top) with a band
// picture of each.
std::vector<platform::PicturePtr> Banded(
    int width, int height, const std::vector<platform::Color>& fills,
    const std::function<void(const std::vector<platform::PicturePtr>& bands, int top)>& draw) {
  std::vector<platform::PicturePtr> pictures;
  std::vector<uchar*> pixels;
  for (size_t i = 0; i < fills.size(); ++i) {
    pictures.push_back(Unfilled(width, height));
    // The pixels are the picture's own, written in place by the bands' pictures.
    pixels.push_back(pictures.back()->data().image.bits());
  }
  const qsizetype line = pictures.front()->data().image.bytesPerLine();
  const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int bands = std::int64_t(width) * height < kBandedPixels ? 1 : std::min({kMostBands, hardware, height});
  const int rows = (height + bands - 1) / bands;
  auto band = [&](int part) {
    const int top = part * rows, n = std::min(rows, height - top);
    if (n < 1) return;
    std::vector<platform::PicturePtr> views;
    for (size_t i = 0; i < fills.size(); ++i) {
      // The band's rows written first by the band itself.
      const QRgb fill = 0xFF000000u | (fills[i] & 0xFFFFFFu);
      for (int y = top; y < top + n; ++y) std::fill_n(reinterpret_cast<QRgb*>(pixels[i] + line * y), width, fill);
      views.push_back(RowsOf(pixels[i], line, width, top, n));
    }
    draw(views, top);
  };
  if (bands == 1) {
    band(0);
  } else {
    RunAsideInParts(bands, [&](int part, const std::atomic<bool>&) { band(part); });
  }
  return pictures;
}

}  // namespace

void DrawInBands(int width, int height, platform::Color fill, platform::Color maskFill,
                 const std::function<void(const platform::PicturePtr&, const platform::PicturePtr&, int)>& draw,
                 platform::PicturePtr& picture, platform::PicturePtr& mask) {
  std::vector<platform::PicturePtr> made =
      Banded(width, height, {fill, maskFill},
             [&draw](const std::vector<platform::PicturePtr>& bands, int top) { draw(bands[0], bands[1], top); });
  picture = made[0];
  mask = made[1];
}

platform::PicturePtr DrawInBands(int width, int height, platform::Color fill,
                                 const std::function<void(const platform::PicturePtr&, int)>& draw) {
  return Banded(width, height, {fill},
                [&draw](const std::vector<platform::PicturePtr>& bands, int top) { draw(bands[0], top); })[0];
}

}  // namespace plugins
