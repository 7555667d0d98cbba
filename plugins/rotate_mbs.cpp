/*
 * Turns a picture by visiting each target pixel and working out where in the source it came from.
 * RotateMBS reduces the angle, hands quarter turns to their own routines, moves the rest to a
 * worker when called from a cooperative thread, and sizes the target to the turned bounding box.
 * TurnPlane then fills that target, and runs a second time for a mask if there is one, with the
 * same cosine and sine so that both planes stay aligned.
 */
#include "plugins/rotate_mbs.h"

#include <QImage>

#include <cmath>

#include "platform/exceptions.h"
#include "platform/picture_qt.h"
#include "platform/thread.h"
#include "plugins/picture_ops.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

// One plane turned: dst pixel centres mapped back into src, four neighbours blended, neighbours
// outside src taken as the background.
void TurnPlane(const QImage& src, QImage& dst, double c, double s, QRgb background) {
  const int w = src.width(), h = src.height();
  const int dw = dst.width(), dh = dst.height();
  const double scx = w / 2.0, scy = h / 2.0, dcx = dw / 2.0, dcy = dh / 2.0;
  const int bgR = qRed(background), bgG = qGreen(background), bgB = qBlue(background);
  for (int y = 0; y < dh; ++y) {
    QRgb* out = reinterpret_cast<QRgb*>(dst.scanLine(y));
    const double dy = y + 0.5 - dcy;
    // Source position (in pixel-centre coordinates) of dst pixel x: start + x * step.
    double dx = 0.5 - dcx;
    // The inverse turn about the two centres. The last 0.5 goes from pixel centres to indices, so
    // fx = 3.0 falls exactly on source column 3.
    double fx = c * dx + s * dy + scx - 0.5;
    double fy = -s * dx + c * dy + scy - 0.5;
    for (int x = 0; x < dw; ++x, fx += c, fy -= s) {
      // Here none of the four neighbours with any weight lies inside src. Between -1 and 0 the
      // edge pixel still takes part, which gives the soft border.
      if (fx <= -1 || fy <= -1 || fx >= w || fy >= h) {
        out[x] = background | 0xFF000000u;
        continue;
      }
      // floor, not a bare cast: fx = -0.25 must give x0 = -1 and ax = 0.75, where a cast would
      // give 0 and a negative weight.
      const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
      const double ax = fx - x0, ay = fy - y0;
      double r = 0, g = 0, b = 0;
      for (int k = 0; k < 4; ++k) {
        // Bit 0 of k picks the column and bit 1 the row. With ax = 0.25 and ay = 0.5 the neighbour
        // k = 3 weighs 0.125.
        const int px = x0 + (k & 1), py = y0 + (k >> 1);
        const double wgt = ((k & 1) ? ax : 1 - ax) * ((k >> 1) ? ay : 1 - ay);
        if (wgt == 0) continue;
        if (px < 0 || py < 0 || px >= w || py >= h) {
          r += wgt * bgR, g += wgt * bgG, b += wgt * bgB;
        } else {
          // Read as four bytes a pixel, so src must be in a 32-bit format.
          const QRgb p = reinterpret_cast<const QRgb*>(src.constScanLine(py))[px];
          r += wgt * qRed(p), g += wgt * qGreen(p), b += wgt * qBlue(p);
        }
      }
      // The weights sum to 1, so the channels stay within 0 to 255 without clamping; the 0.5
      // rounds to the nearest value.
      out[x] = qRgb(static_cast<int>(r + 0.5), static_cast<int>(g + 0.5), static_cast<int>(b + 0.5));
    }
  }
}

QRgb ToQRgb(platform::Color c) {
  return qRgb(platform::ColorRed(c), platform::ColorGreen(c), platform::ColorBlue(c));
}

}  // namespace

platform::PicturePtr RotateMBS(const platform::PicturePtr& picture, double angle,
                               platform::Color background) {
  if (!picture) throw platform::NilObjectException();
  double a = std::isfinite(angle) ? std::fmod(angle, 360.0) : 0.0;
  // fmod keeps the sign of its input: -450 becomes -90, then 270.
  if (a < 0) a += 360.0;
  if (a == 0) return picture->Clone();
  if (a == 90) return Rotate270MBS(picture);
  if (a == 180) return Rotate180MBS(picture);
  if (a == 270) return Rotate90MBS(picture);
  // From a cooperative thread on a worker, on a copy that shares the pixels.
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = picture->Clone(), angle, background] { return RotateMBS(copy, angle, background); });

  const double rad = a * M_PI / 180.0;
  const double c = std::cos(rad), s = std::sin(rad);
  const int w = picture->Width(), h = picture->Height();
  // The box, with a hair of slack so that exact sides do not grow by rounding noise.
  const double bw = w * std::fabs(c) + h * std::fabs(s);
  const double bh = w * std::fabs(s) + h * std::fabs(c);
  // The sides stay 64-bit until the limit check has passed; only then are they narrowed to int. A
  // 100 by 50 picture at 30 degrees measures 111.6 by 93.3 and gets a box of 112 by 94.
  const std::int64_t dw = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(bw - 1e-6)));
  const std::int64_t dh = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil(bh - 1e-6)));
  if (!PictureSizeAllowedMBS(dw, dh)) return nullptr;

  QImage dst(static_cast<int>(dw), static_cast<int>(dh), QImage::Format_RGB32);
  // QImage reports a failed allocation as a null image, not as an exception.
  if (dst.isNull()) throw platform::RuntimeException("OutOfMemoryException");
  TurnPlane(picture->data().image, dst, c, s, ToQRgb(background));
  auto out = platform::Picture::New(1, 1, picture->Depth());
  out->data().image = std::move(dst);
  if (picture->HasMask()) {
    QImage m(static_cast<int>(dw), static_cast<int>(dh), QImage::Format_RGB32);
    if (m.isNull()) throw platform::RuntimeException("OutOfMemoryException");
    // Black is opaque in a mask, so the uncovered corners show the background colour.
    TurnPlane(picture->Mask()->data().image, m, c, s, qRgb(0, 0, 0));
    auto mask = platform::Picture::New(1, 1, 8);
    mask->data().image = std::move(m);
    out->SetMask(mask);
  }
  return out;
}

}  // namespace plugins
