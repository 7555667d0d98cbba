#include "plugins/picture_tones.h"

#include <QImage>

#include <algorithm>
#include <cmath>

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

PicturePtr Map(const PicturePtr& picture, const ToneTableMBS& r, const ToneTableMBS& g,
               const ToneTableMBS& b) {
  if (!picture) throw platform::NilObjectException();
  const platform::Picture& src = *picture;
  QImage out = src.data().image.convertToFormat(QImage::Format_RGB32);
  if (out.isNull()) throw platform::RuntimeException("OutOfMemoryException");
  out.detach();
  const int w = out.width(), h = out.height();
  for (int y = 0; y < h; ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = d[x];
      d[x] = qRgb(r.value[qRed(c)], g.value[qGreen(c)], b.value[qBlue(c)]);
    }
    platform::Yield();
  }
  auto result = platform::Picture::New(1, 1, src.Depth());
  result->data().image = std::move(out);
  if (auto mask = src.Mask()) result->SetMask(mask->Clone());
  return result;
}

}  // namespace

PicturePtr RemapChannelsMBS(const PicturePtr& picture, const int source[3]) {
  if (!picture) throw platform::NilObjectException();
  const platform::Picture& src = *picture;
  QImage out = src.data().image.convertToFormat(QImage::Format_RGB32);
  if (out.isNull()) throw platform::RuntimeException("OutOfMemoryException");
  out.detach();
  // Bit positions of the source channels in a pixel; a channel with no source is masked to 0.
  unsigned shift[3], keep[3];
  for (int i = 0; i < 3; ++i) {
    const bool valid = source[i] >= 0 && source[i] <= 2;
    shift[i] = valid ? unsigned(16 - 8 * source[i]) : 0;
    keep[i] = valid ? 255u : 0u;
  }
  const int w = out.width(), h = out.height();
  for (int y = 0; y < h; ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = d[x];
      d[x] = 0xFF000000u | (((c >> shift[0]) & keep[0]) << 16) | (((c >> shift[1]) & keep[1]) << 8) |
             ((c >> shift[2]) & keep[2]);
    }
    platform::Yield();
  }
  auto result = platform::Picture::New(1, 1, src.Depth());
  result->data().image = std::move(out);
  return result;
}

namespace {

int Channel(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

}  // namespace

PicturePtr ModulateMBS(const PicturePtr& picture, double dValue, double dSaturation, double dHue) {
  if (!picture) throw platform::NilObjectException();
  const platform::Picture& src = *picture;
  QImage out = src.data().image.convertToFormat(QImage::Format_RGB32);
  if (out.isNull()) throw platform::RuntimeException("OutOfMemoryException");
  out.detach();
  const int w = out.width(), h = out.height();
  for (int y = 0; y < h; ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const double r = qRed(d[x]) / 255.0, g = qGreen(d[x]) / 255.0, b = qBlue(d[x]) / 255.0;
      const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
      double hue = 0, sat = mx > 0 ? (mx - mn) / mx : 0, val = mx;
      if (mx > mn) {
        const double span = mx - mn;
        if (mx == r) hue = (g - b) / span;
        else if (mx == g) hue = 2.0 + (b - r) / span;
        else hue = 4.0 + (r - g) / span;
        hue /= 6.0;
      }
      hue += dHue;
      hue -= std::floor(hue);
      if (!std::isfinite(hue)) hue = 0;
      sat = std::clamp(sat + dSaturation, 0.0, 1.0);
      val = std::clamp(val - dValue, 0.0, 1.0);
      const double i = std::floor(hue * 6.0), f = hue * 6.0 - i;
      const double p = val * (1 - sat), q = val * (1 - sat * f), t = val * (1 - sat * (1 - f));
      double rr, gg, bb;
      switch (int(i) % 6) {
        case 0: rr = val, gg = t, bb = p; break;
        case 1: rr = q, gg = val, bb = p; break;
        case 2: rr = p, gg = val, bb = t; break;
        case 3: rr = p, gg = q, bb = val; break;
        case 4: rr = t, gg = p, bb = val; break;
        default: rr = val, gg = p, bb = q; break;
      }
      d[x] = qRgb(Channel(rr), Channel(gg), Channel(bb));
    }
    platform::Yield();
  }
  auto result = platform::Picture::New(1, 1, src.Depth());
  result->data().image = std::move(out);
  return result;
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
