/*
 * Makes new pictures from existing ones: quarter turns and mirrors, cuts composed over white,
 * scaling, a colour matrix and a three-tap convolution. Results are new picture objects, so the
 * source's pixels stay as they were. Turns and scaling throw on a nil picture and carry a mask
 * along; cuts return nullptr for one and fold the mask into the colours. The matrix and
 * convolution objects are given a source and coefficients first, then Run sets DestinationPicture.
 * On a cooperative thread, turns, cuts and plain scaling clone the picture and call themselves
 * again on a worker.
 */
#include "plugins/picture_ops.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/exceptions.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "platform/thread.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

const platform::Picture& Source(const PicturePtr& picture) {
  if (!picture) throw platform::NilObjectException();
  return *picture;
}

// A picture holding the image (Format_RGB32) as its pixels.
PicturePtr Wrap(QImage image, int depth) {
  if (image.isNull()) throw platform::RuntimeException("OutOfMemoryException");
  // The one-pixel picture only supplies the depth; its image is replaced right below.
  auto pic = platform::Picture::New(1, 1, depth);
  pic->data().image = std::move(image);
  return pic;
}

// The pixels start uninitialised, so a caller must write each of them.
QImage NewImage(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  if (img.isNull()) throw platform::RuntimeException("OutOfMemoryException");
  return img;
}

inline const QRgb* Row(const QImage& img, int y) {
  return reinterpret_cast<const QRgb*>(img.constScanLine(y));
}
// scanLine detaches an image that shares its pixels, while constScanLine above does not; sources
// are therefore read through const references.
inline QRgb* Row(QImage& img, int y) { return reinterpret_cast<QRgb*>(img.scanLine(y)); }

// Rounds to nearest and clamps to 0..255: 99.5 gives 100, -3 gives 0, 300 gives 255. The negated
// test is what catches NaN, which must not reach the cast.
inline int Channel(double v) {
  if (!(v > 0)) return 0;  // NaN too
  if (v >= 255) return 255;
  return static_cast<int>(v + 0.5);
}

// Where source pixel (x, y) goes in a picture of w by h after the move.
enum class Move { Quarter, Half, ThreeQuarters, MirrorH, MirrorV };

QImage Moved(const QImage& src, Move m) {
  const int w = src.width(), h = src.height();
  const bool swap = m == Move::Quarter || m == Move::ThreeQuarters;
  QImage dst = NewImage(swap ? h : w, swap ? w : h);
  if (swap) {
    // In tiles, so that both the rows read and the columns written stay in the cache.
    constexpr int kTile = 64;
    // Counted in pixels, since base below is a QRgb pointer and a pixel takes 4 bytes.
    const int dstStride = int(dst.bytesPerLine() / 4);
    QRgb* base = Row(dst, 0);
    for (int ty = 0; ty < h; ty += kTile)
      for (int tx = 0; tx < w; tx += kTile) {
        const int yEnd = std::min(ty + kTile, h), xEnd = std::min(tx + kTile, w);
        for (int y = ty; y < yEnd; ++y) {
          const QRgb* s = Row(src, y);
          if (m == Move::Quarter) {  // counter-clockwise: (x, y) -> (y, w - 1 - x)
            // With w = 3, the top right pixel (2, 0) lands at (0, 0) and the top left one at (0,
            // 2).
            for (int x = tx; x < xEnd; ++x) base[std::size_t(w - 1 - x) * dstStride + y] = s[x];
          } else {  // clockwise: (x, y) -> (h - 1 - y, x)
            for (int x = tx; x < xEnd; ++x) base[std::size_t(x) * dstStride + (h - 1 - y)] = s[x];
          }
        }
      }
    return dst;
  }
  for (int y = 0; y < h; ++y) {
    const QRgb* s = Row(src, y);
    if (m == Move::MirrorV) {
      std::copy(s, s + w, Row(dst, h - 1 - y));
      continue;
    }
    // A half turn is both mirrors at once: rows go in from the bottom up and the loop below
    // reverses each; MirrorH keeps the row and only reverses it.
    QRgb* d = Row(dst, m == Move::Half ? h - 1 - y : y);
    for (int x = 0; x < w; ++x) d[w - 1 - x] = s[x];
  }
  return dst;
}

PicturePtr MovedPicture(const PicturePtr& picture, Move m) {
  const platform::Picture& src = Source(picture);
  // From a cooperative thread on a worker, on a copy that shares the pixels.
  if (platform::CurrentThreadIsFiber()) return ResultAside([copy = src.Clone(), m] { return MovedPicture(copy, m); });
  PicturePtr out = Wrap(Moved(src.data().image, m), src.Depth());
  // The mask gets the same move as the pixels, so the two stay aligned. A mask of another size is
  // dropped, and the result then has none.
  auto mask = src.Mask();
  if (mask && mask->Width() == src.Width() && mask->Height() == src.Height())
    out->SetMask(Wrap(Moved(mask->data().image, m), mask->Depth()));
  return out;
}

}  // namespace

bool PictureSizeAllowedMBS(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1 || width > platform::kMaxPictureSide ||
      height > platform::kMaxPictureSide)
    return false;
  // Multiplied in 64 bits and only after both sides are bounded. The area must pass the fixed
  // limit and the current decode limit, so the smaller one decides.
  const std::int64_t area = width * height;
  return area <= platform::kMaxPictureArea && area <= platform::PictureDecodeLimit();
}

PicturePtr Rotate90MBS(const PicturePtr& picture) { return MovedPicture(picture, Move::Quarter); }
PicturePtr Rotate180MBS(const PicturePtr& picture) { return MovedPicture(picture, Move::Half); }
PicturePtr Rotate270MBS(const PicturePtr& picture) {
  return MovedPicture(picture, Move::ThreeQuarters);
}
PicturePtr HMirrorMBS(const PicturePtr& picture) { return MovedPicture(picture, Move::MirrorH); }
PicturePtr VMirrorMBS(const PicturePtr& picture) { return MovedPicture(picture, Move::MirrorV); }

namespace {
// Whether the mask changes a pixel of the rectangle when it is blended over white: somewhere a
// coloured pixel is not fully opaque.
bool BlendsInTrim(const platform::Picture::Data& d, int x, int y, int width, int height) {
  if (!d.mask) return false;
  const QImage& m = d.mask->data().image;
  // The rows cannot be compared pair by pair then; true sends the caller to the loop that checks
  // the mask's bounds for each pixel.
  if (m.size() != d.image.size()) return true;
  for (int j = y; j < y + height; ++j) {
    const QRgb* s = Row(d.image, j) + x;
    const QRgb* k = Row(m, j) + x;
    QRgb blends = 0;
    // Black in the mask means opaque, and white over white stays white, so only a coloured pixel
    // under a non-black mask counts. A mask level so dark that its grey is 0 also counts; that
    // merely takes the slower path to the same pixels.
    platform::ForPixels(width, [&](int i) { blends |= QRgb((k[i] & 0xFFFFFF) != 0) & QRgb((s[i] & 0xFFFFFF) != 0xFFFFFF); });
    if (blends) return true;
  }
  return false;
}
}  // namespace

PicturePtr TrimMBS(const PicturePtr& picture, int x, int y, int width, int height) {
  if (!picture || x < 0 || y < 0 || !PictureSizeAllowedMBS(width, height)) return nullptr;
  const platform::Picture& src = *picture;
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = src.Clone(), x, y, width, height] { return TrimMBS(copy, x, y, width, height); });
  const platform::Picture::Data& d = src.data();
  // The bounds tests must come first: BlendsInTrim reads the rectangle's rows without checking
  // them. The sums are 64-bit because x + width could overflow an int.
  if (std::int64_t(x) + width <= src.Width() && std::int64_t(y) + height <= src.Height() && !BlendsInTrim(d, x, y, width, height)) {
    // Every pixel stays as it is: the source's own rows (the whole source shared until written).
    auto out = platform::Picture::New(1, 1, 32);
    const bool whole = x == 0 && y == 0 && width == src.Width() && height == src.Height();
    out->data().image = whole ? d.image : d.image.copy(x, y, width, height);
    return out;
  }
  auto out = platform::Picture::New(width, height, 32);  // white
  QImage& dst = out->data().image;
  // Columns of the cut that the source covers: x = 90 and width = 20 on a source 100 wide give 10,
  // and the other 10 stay white. A start beyond the source gives zero or less, so nothing is
  // copied.
  const int right = std::min<std::int64_t>(std::int64_t(x) + width, src.Width()) - x;
  const int bottom = std::min<std::int64_t>(std::int64_t(y) + height, src.Height()) - y;
  const QImage* mask = d.mask ? &d.mask->data().image : nullptr;
  for (int j = 0; j < bottom; ++j) {
    const QRgb* s = Row(d.image, y + j) + x;
    const QRgb* m = mask && y + j < mask->height() ? Row(*mask, y + j) : nullptr;
    QRgb* o = Row(dst, j);
    for (int i = 0; i < right; ++i) {
      // The mask holds transparency, so its grey is inverted: 0 gives alpha 255, 255 gives 0.
      // Pixels outside a smaller mask count as opaque.
      const int alpha = m && x + i < mask->width() ? 255 - qGray(m[x + i]) : 255;
      if (alpha == 255) {
        o[i] = s[i] | 0xFF000000;
        continue;
      }
      // Weighted mean of the channel and white, with 127 added to round to nearest: c = 100 at
      // alpha 128 gives (12800 + 32385 + 127) / 255 = 177.
      auto blend = [alpha](int c) { return (c * alpha + 255 * (255 - alpha) + 127) / 255; };
      o[i] = qRgb(blend(qRed(s[i])), blend(qGreen(s[i])), blend(qBlue(s[i])));
    }
  }
  return out;
}

PicturePtr ScaleMBS(const PicturePtr& picture, int width, int height, bool antiAlias, int) {
  const platform::Picture& src = Source(picture);
  if (!PictureSizeAllowedMBS(width, height)) return nullptr;
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = src.Clone(), width, height, antiAlias] { return ScaleMBS(copy, width, height, antiAlias, 0); });
  const auto mode = antiAlias ? Qt::SmoothTransformation : Qt::FastTransformation;
  auto scale = [&](const platform::Picture& p) {
    QImage img = p.data().image.scaled(width, height, Qt::IgnoreAspectRatio, mode);
    if (img.format() != QImage::Format_RGB32) img = img.convertToFormat(QImage::Format_RGB32);
    return Wrap(std::move(img), p.Depth());
  };
  PicturePtr out = scale(src);
  // Scaled to the picture's new size whatever its own was, so the result's mask always fits.
  if (auto mask = src.Mask()) out->SetMask(scale(*mask));
  return out;
}

PicturePtr TrimScaledMBS(const PicturePtr& picture, int x, int y, int width, int height, int toWidth,
                         int toHeight) {
  if (!picture || x < 0 || y < 0 || !PictureSizeAllowedMBS(width, height) || !PictureSizeAllowedMBS(toWidth, toHeight))
    return nullptr;
  const platform::Picture::Data& d = picture->data();
  const bool inside = std::int64_t(x) + width <= d.image.width() && std::int64_t(y) + height <= d.image.height();
  const bool maskFits = !d.mask || (d.mask->data().image.size() == d.image.size() &&
                                    d.mask->data().image.format() == QImage::Format_RGB32);
  // Cutting first handles these cases, since TrimMBS pads with white and checks mask bounds. It
  // cannot return nullptr here: its own conditions were tested above.
  if (!inside || !maskFits || d.image.format() != QImage::Format_RGB32) return ScaleMBS(TrimMBS(picture, x, y, width, height), toWidth, toHeight, false, 0);
  // Scaling takes each pixel of the result from one source pixel, and the cut composes each pixel
  // on its own: the scaled part's pixels (and mask levels) composed as the cut does are the same.
  auto part = [&](const QImage& image) {
    // A window on the source's memory, without a copy: x = 10, y = 2 with 400 bytes per line
    // starts at byte 840. It is valid only while the source image lives.
    const QImage view(image.constBits() + image.bytesPerLine() * y + std::ptrdiff_t(x) * 4, width, height,
                      image.bytesPerLine(), QImage::Format_RGB32);
    QImage scaled = view.scaled(toWidth, toHeight, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (scaled.format() != QImage::Format_RGB32) scaled = scaled.convertToFormat(QImage::Format_RGB32);
    // Scaling to an unchanged size can hand back the view itself; without the copy the result
    // would point into the source's memory.
    if (scaled.constBits() == view.constBits()) scaled = view.copy();  // the same size: its own pixels
    return Wrap(std::move(scaled), 32);
  };
  PicturePtr small = part(d.image);
  if (d.mask) small->SetMask(part(d.mask->data().image));
  // The small mask matches the small picture in size, so this only composes over white and returns
  // a picture without a mask.
  return TrimMBS(small, 0, 0, toWidth, toHeight);
}

// ---- Colour matrix

double& PictureMatrix3DMBS::Matrix(int x, int y) {
  if (x < 0 || x > 3 || y < 0 || y > 3) throw platform::OutOfBoundsException();
  // Stored row by row: Matrix(2, 1) is element 6. Run reads row y as the output channel and column
  // x as the input, with the offsets in row 3; column 3 is not read.
  return mMatrix[std::size_t(y * 4 + x)];
}

double PictureMatrix3DMBS::Matrix(int x, int y) const {
  if (x < 0 || x > 3 || y < 0 || y > 3) throw platform::OutOfBoundsException();
  return mMatrix[std::size_t(y * 4 + x)];
}

// Without a source this returns false and leaves DestinationPicture as it was. The source's mask
// is not carried over.
bool PictureMatrix3DMBS::Run() {
  if (!SourcePicture) return false;
  const QImage& in = SourcePicture->data().image;
  const int w = in.width(), h = in.height();
  QImage out = NewImage(w, h);
  // Each output channel's share of every input value, the offset in the red input's share.
  std::vector<double> share(3 * 3 * 256);
  // The tables replace the multiplications per pixel. The offset sits in one input's table so that
  // summing three entries adds it once: factor 0.5 and offset 20 turn a red of 100 into a share of
  // 70.
  for (int k = 0; k < 3; ++k)
    for (int x = 0; x < 3; ++x)
      for (int v = 0; v < 256; ++v)
        share[std::size_t((k * 3 + x) * 256 + v)] = mMatrix[std::size_t(k * 4 + x)] * v +
                                                    (x == 0 ? mMatrix[std::size_t(12 + k)] : 0.0);
  const double* t = share.data();
  for (int y = 0; y < h; ++y) {
    const QRgb* s = Row(in, y);
    QRgb* d = Row(out, y);
    for (int x = 0; x < w; ++x) {
      const int r = qRed(s[x]), g = qGreen(s[x]), b = qBlue(s[x]);
      int c[3];
      for (int k = 0; k < 3; ++k) {
        const double* tk = t + k * 3 * 256;
        // Clamping waits until the three shares are summed, so a negative share can still offset
        // one above 255.
        c[k] = Channel(tk[r] + tk[256 + g] + tk[512 + b]);
      }
      d[x] = qRgb(c[0], c[1], c[2]);
    }
  }
  DestinationPicture = Wrap(std::move(out), SourcePicture->Depth());
  return true;
}

// ---- Convolution

double& PictureConvolutionMBS::HorizontalTap(int index) {
  if (index < 0 || index > 2) throw platform::OutOfBoundsException();
  return mHorizontal[std::size_t(index)];
}

double& PictureConvolutionMBS::VerticalTap(int index) {
  if (index < 0 || index > 2) throw platform::OutOfBoundsException();
  return mVertical[std::size_t(index)];
}

// Bits 0, 1 and 2 of channels select red, green and blue: 5 filters red and blue and keeps green.
// The taps are not normalised, so lists whose sums do not multiply to 1 change the brightness.
bool PictureConvolutionMBS::Run(int channels) {
  if (!SourcePicture || TapCount != 3) return false;
  const QImage& in = SourcePicture->data().image;
  const int w = in.width(), h = in.height();
  QImage out = NewImage(w, h);
  // The horizontal pass of three neighbouring rows, channel by channel and kept unrounded, so both
  // passes together are the 3x3 kernel of the two tap lists.
  const std::size_t plane = std::size_t(w);
  std::vector<float> rows[3];
  for (auto& r : rows) r.resize(plane * 3);
  std::vector<float> padded(std::size_t(w) + 2);
  const float h0 = float(mHorizontal[0]), h1 = float(mHorizontal[1]), h2 = float(mHorizontal[2]);
  auto horizontal = [&](int y, std::vector<float>& dst) {
    // Rows above the top and below the bottom repeat the edge row, as the padding below repeats
    // the edge columns.
    const QRgb* s = Row(in, std::clamp(y, 0, h - 1));
    for (int k = 0; k < 3; ++k) {
      const int shift = 16 - 8 * k;
      float* p = padded.data();
      for (int x = 0; x < w; ++x) p[x + 1] = float((s[x] >> shift) & 0xFF);
      p[0] = p[1];
      p[w + 1] = p[w];
      float* o = dst.data() + plane * std::size_t(k);
      for (int x = 0; x < w; ++x) o[x] = h0 * p[x] + h1 * p[x + 1] + h2 * p[x + 2];
    }
  };
  // Primes the ring for y = 0: the row above in slot 0, the row itself in slot 1.
  horizontal(-1, rows[0]);
  horizontal(0, rows[1]);
  const float v0 = float(mVertical[0]), v1 = float(mVertical[1]), v2 = float(mVertical[2]);
  std::vector<float> sum(plane);
  for (int y = 0; y < h; ++y) {
    // Overwrites the row no longer needed. At y = 1, slot 1 holds row 0, slot 2 holds row 1, and
    // slot 0 receives row 2.
    horizontal(y + 1, rows[(y + 2) % 3]);
    const QRgb* s = Row(in, y);
    QRgb* d = Row(out, y);
    // Channels that are not selected keep these source values.
    std::copy(s, s + w, d);
    for (int k = 0; k < 3; ++k) {
      if (!(channels & (1 << k))) continue;
      const float* up = rows[y % 3].data() + plane * std::size_t(k);
      const float* mid = rows[(y + 1) % 3].data() + plane * std::size_t(k);
      const float* down = rows[(y + 2) % 3].data() + plane * std::size_t(k);
      const int shift = 16 - 8 * k;
      // Clears just this channel's byte: for green, shift 8 gives 0xFFFF00FF.
      const QRgb keep = ~(QRgb(0xFF) << shift);
      for (int x = 0; x < w; ++x) {
        const int v = Channel(v0 * up[x] + v1 * mid[x] + v2 * down[x]);
        d[x] = (d[x] & keep) | (QRgb(v) << shift);
      }
    }
    for (int x = 0; x < w; ++x) d[x] |= 0xFF000000;
  }
  DestinationPicture = Wrap(std::move(out), SourcePicture->Depth());
  return true;
}

}  // namespace plugins
