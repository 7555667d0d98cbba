#include "plugins/picture_tones.h"

#include <QImage>

#include <algorithm>
#include <cmath>

#include "platform/exceptions.h"
#include "platform/picture_qt.h"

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
  // Bit positions of the source channels in a pixel; -1 for none.
  int shift[3];
  for (int i = 0; i < 3; ++i) shift[i] = source[i] >= 0 && source[i] <= 2 ? 16 - 8 * source[i] : -1;
  const int w = out.width(), h = out.height();
  for (int y = 0; y < h; ++y) {
    QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const QRgb c = d[x];
      const unsigned r = shift[0] < 0 ? 0 : (c >> shift[0]) & 255;
      const unsigned g = shift[1] < 0 ? 0 : (c >> shift[1]) & 255;
      const unsigned b = shift[2] < 0 ? 0 : (c >> shift[2]) & 255;
      d[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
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
