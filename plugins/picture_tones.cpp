#include "plugins/picture_tones.h"

#include <QImage>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/color.h"
#include "platform/exceptions.h"
#include "platform/picture_qt.h"
#include "platform/thread.h"
#include "plugins/picture_ops.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

template <typename F>
ToneTableMBS Table(F f) {
  ToneTableMBS t;
  for (int v = 0; v < 256; ++v) {
    const double r = f(double(v));
    // NaN (an amount of NaN) keeps the value.
    t.value[v] = std::isnan(r) ? static_cast<unsigned char>(v)
                               : static_cast<unsigned char>(std::clamp(std::lround(std::clamp(
                                                                           r, -1.0, 256.0)),
                                                                       0L, 255L));
  }
  return t;
}

// Pictures from this many pixels on are worked in parts side by side, on workers, each taking a
// band of rows; smaller ones in place.
constexpr std::int64_t kPartPixels = 1 << 18;
constexpr int kMostParts = 8;

int PartsFor(int width, int height) {
  const std::int64_t pixels = std::int64_t(width) * height;
  if (pixels < 2 * kPartPixels) return 1;
  const int cores = std::max(1, int(std::thread::hardware_concurrency()));
  return int(std::min<std::int64_t>({pixels / kPartPixels, std::min(cores, kMostParts), height}));
}

// A new picture with every pixel of the source (as opaque RGB) put through f: one pass that reads
// the source's rows and writes the new ones. A large picture is worked in bands on workers while
// the caller waits (a cooperative thread giving way meanwhile), a small one in place, giving way
// between rows; f must only read what it captured. The mask is copied along when asked. A stop
// that comes true gives nullptr.
template <class F>
PicturePtr EachPixel(const PicturePtr& picture, bool keepMask, F f, const StopMBS& stop = {}) {
  if (!picture) throw platform::NilObjectException();
  const platform::Picture& src = *picture;
  QImage in = src.data().image;  // shares the pixels, no copy
  // Rows of other formats (premultiplied, fewer bits) are first made 32-bit RGB.
  if (in.format() != QImage::Format_RGB32 && in.format() != QImage::Format_ARGB32)
    in = in.convertToFormat(QImage::Format_RGB32);
  const int w = in.width(), h = in.height();
  QImage out(w, h, QImage::Format_RGB32);
  if (in.isNull() || out.isNull()) throw platform::RuntimeException("OutOfMemoryException");
  // Row addresses are taken here, once: the parts only read and write through them.
  const uchar* const inBits = in.constBits();
  uchar* const outBits = out.bits();
  const qsizetype inStride = in.bytesPerLine(), outStride = out.bytesPerLine();
  auto row = [&](int y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(inBits + y * inStride);
    QRgb* d = reinterpret_cast<QRgb*>(outBits + y * outStride);
    for (int x = 0; x < w; ++x) d[x] = f(s[x] | 0xFF000000u);
  };
  const int parts = PartsFor(w, h);
  if (parts == 1) {
    for (int y = 0; y < h; ++y) {
      row(y);
      platform::Yield();
      if (stop && stop()) return nullptr;
    }
  } else {
    std::atomic<bool> gaveUp{false};
    RunAsideInParts(
        parts,
        [&](int part, const std::atomic<bool>& stopped) {
          const int from = int(std::int64_t(h) * part / parts);
          const int to = int(std::int64_t(h) * (part + 1) / parts);
          for (int y = from; y < to; ++y) {
            if (stopped.load(std::memory_order_acquire)) {
              gaveUp.store(true, std::memory_order_relaxed);
              return;
            }
            row(y);
          }
        },
        stop);
    if (gaveUp.load() || (stop && stop())) return nullptr;
  }
  auto result = platform::Picture::New(1, 1, src.Depth());
  result->data().image = std::move(out);
  if (keepMask) {
    if (auto mask = src.Mask()) result->SetMask(mask->Clone());
  }
  return result;
}

PicturePtr Map(const PicturePtr& picture, const ToneTableMBS& r, const ToneTableMBS& g,
               const ToneTableMBS& b, bool keepMask = true, const StopMBS& stop = {}) {
  return EachPixel(
      picture, keepMask,
      [&](QRgb c) { return qRgb(r.value[qRed(c)], g.value[qGreen(c)], b.value[qBlue(c)]); }, stop);
}

}  // namespace

PicturePtr RemapChannelsMBS(const PicturePtr& picture, const int source[3], const StopMBS& stop) {
  // What each source channel's value puts into the output pixel (into every output that takes it);
  // an output with no source stays 0. Three look-ups a pixel, as a tone table pass does.
  uint32_t from[3][256] = {};
  for (int out = 0; out < 3; ++out)
    if (source[out] >= 0 && source[out] <= 2)
      for (uint32_t v = 0; v < 256; ++v) from[source[out]][v] |= v << (16 - 8 * out);
  return EachPixel(
      picture, false,
      [&from](QRgb c) -> QRgb {
        return 0xFF000000u | from[0][qRed(c)] | from[1][qGreen(c)] | from[2][qBlue(c)];
      },
      stop);
}

PicturePtr ModulateMBS(const PicturePtr& picture, double dValue, double dSaturation, double dHue,
                       const StopMBS& stop) {
  return EachPixel(picture, false, [&](QRgb c) -> QRgb {
    const double r = qRed(c) / 255.0, g = qGreen(c) / 255.0, b = qBlue(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    double hue = 0;
    if (mx > mn) {
      const double span = mx - mn;
      if (mx == r) hue = (g - b) / span;
      else if (mx == g) hue = 2.0 + (b - r) / span;
      else hue = 4.0 + (r - g) / span;
      hue /= 6.0;
    }
    const double sat = mx > 0 ? (mx - mn) / mx : 0;
    // The platform's conversion wraps the hue and holds saturation and value to 0..1.
    return 0xFF000000u | platform::HSV(hue + dHue, sat + dSaturation, mx - dValue);
  }, stop);
}

ToneTableMBS ContrastTableMBS(double amount) {
  const double factor = std::max(1.0 + amount, 0.0);
  return Table([factor](double v) { return (v - 128.0) * factor + 128.0; });
}
ToneTableMBS BrightnessAbsoluteTableMBS(double amount) {
  return Table([amount](double v) { return v + amount; });
}
ToneTableMBS BrightnessLinearTableMBS(double amount) {
  return Table([amount](double v) { return v * (1.0 + amount / 255.0); });
}

ToneTableMBS ChainedTablesMBS(const ToneTableMBS& first, const ToneTableMBS& second) {
  ToneTableMBS t;
  for (int v = 0; v < 256; ++v) t.value[v] = second.value[first.value[v]];
  return t;
}

PicturePtr ApplyToneTablesMBS(const PicturePtr& picture, const ToneTableMBS& red,
                              const ToneTableMBS& green, const ToneTableMBS& blue, bool keepMask,
                              const StopMBS& stop) {
  return Map(picture, red, green, blue, keepMask, stop);
}

PicturePtr ChangeContrastMBS(const PicturePtr& picture, double red, double green, double blue) {
  return Map(picture, ContrastTableMBS(red), ContrastTableMBS(green), ContrastTableMBS(blue));
}
PicturePtr ChangeBrightnessAbsoluteMBS(const PicturePtr& picture, double red, double green,
                                       double blue) {
  return Map(picture, BrightnessAbsoluteTableMBS(red), BrightnessAbsoluteTableMBS(green),
             BrightnessAbsoluteTableMBS(blue));
}
PicturePtr ChangeBrightnessLinearMBS(const PicturePtr& picture, double red, double green,
                                     double blue) {
  return Map(picture, BrightnessLinearTableMBS(red), BrightnessLinearTableMBS(green),
             BrightnessLinearTableMBS(blue));
}

PicturePtr GrayScaleMBS(const PicturePtr& picture, int mode) {
  if (!picture) throw platform::NilObjectException();
  if (mode != 0)
    throw platform::UnsupportedFormatException("GrayScaleMBS mode " + std::to_string(mode));
  // The luminance 0.299 R + 0.587 G + 0.114 B, rounded: each product looked up, summed in the same
  // order as the formula, so every pixel comes out as the formula gives it.
  static const auto weights = [] {
    std::array<std::array<double, 256>, 3> w{};
    for (int v = 0; v < 256; ++v) w[0][v] = 0.299 * v, w[1][v] = 0.587 * v, w[2][v] = 0.114 * v;
    return w;
  }();
  return EachPixel(picture, true, [](QRgb c) {
    const double v = weights[0][qRed(c)] + weights[1][qGreen(c)] + weights[2][qBlue(c)];
    const int grey = !(v > 0) ? 0 : v >= 255 ? 255 : static_cast<int>(v + 0.5);
    return qRgb(grey, grey, grey);
  });
}

}  // namespace plugins
