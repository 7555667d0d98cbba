#include "plugins/picture_tones.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include "platform/color.h"
#include "platform/exceptions.h"
#include "platform/picture_qt.h"
#include "platform/thread.h"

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

// A copy of the picture with every pixel (opaque RGB) put through f, giving way after each row; the
// mask is copied along when asked.
template <class F>
PicturePtr EachPixel(const PicturePtr& picture, bool keepMask, F f) {
  if (!picture) throw platform::NilObjectException();
  const platform::Picture& src = *picture;
  QImage out = src.data().image.convertToFormat(QImage::Format_RGB32);
  if (out.isNull()) throw platform::RuntimeException("OutOfMemoryException");
  out.detach();
  const int w = out.width(), h = out.height();
  for (int y = 0; y < h; ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) d[x] = f(d[x]);
    platform::Yield();
  }
  auto result = platform::Picture::New(1, 1, src.Depth());
  result->data().image = std::move(out);
  if (keepMask) {
    if (auto mask = src.Mask()) result->SetMask(mask->Clone());
  }
  return result;
}

PicturePtr Map(const PicturePtr& picture, const ToneTableMBS& r, const ToneTableMBS& g,
               const ToneTableMBS& b) {
  return EachPixel(picture, true, [&](QRgb c) {
    return qRgb(r.value[qRed(c)], g.value[qGreen(c)], b.value[qBlue(c)]);
  });
}

}  // namespace

PicturePtr RemapChannelsMBS(const PicturePtr& picture, const int source[3]) {
  // Bit positions of the source channels in a pixel; a channel with no source is masked to 0.
  unsigned shift[3], keep[3];
  for (int i = 0; i < 3; ++i) {
    const bool valid = source[i] >= 0 && source[i] <= 2;
    shift[i] = valid ? unsigned(16 - 8 * source[i]) : 0;
    keep[i] = valid ? 255u : 0u;
  }
  return EachPixel(picture, false, [&](QRgb c) -> QRgb {
    return 0xFF000000u | (((c >> shift[0]) & keep[0]) << 16) | (((c >> shift[1]) & keep[1]) << 8) |
           ((c >> shift[2]) & keep[2]);
  });
}

PicturePtr ModulateMBS(const PicturePtr& picture, double dValue, double dSaturation, double dHue) {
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
  });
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
                              const ToneTableMBS& green, const ToneTableMBS& blue) {
  return Map(picture, red, green, blue);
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

}  // namespace plugins
