/*
 * Keeps pictures as 32-bit images with an optional mask picture, and draws shapes, text and other
 * pictures into them or onto a caller's painter. Picture, Graphics and RGBSurface objects share
 * one Data, so a change made through one shows in the others, while clones share pixels only until
 * one is written. Graphics hands its drawing to a Target, whose Paint supplies the QPainter.
 * Masked pictures are first copied row by row where the mask is plain black and white; from the
 * first row that is not, the rest is composed into an image with alpha and painted.
 */
#include "platform/picture.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/exceptions.h"
#include "platform/fonts_qt.h"
#include "platform/picture_qt.h"

namespace platform {

namespace {

// The sides are tested first and the area is multiplied in 64 bits, so the product of two ints
// cannot overflow before it is compared.
void CheckSize(int width, int height) {
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide ||
      std::int64_t(width) * height > kMaxPictureArea)
    throw OutOfBoundsException("OutOfBoundsException: picture size " + std::to_string(width) +
                               " x " + std::to_string(height));
}

// Throws instead of handing back a null image, so callers may use the rows at once. The RGB32
// format gives one QRgb per pixel, which the row loops in this code rely on when they cast scan
// lines.
QImage NewImage(int width, int height, QRgb fill) {
  CheckSize(width, height);
  QImage img(width, height, QImage::Format_RGB32);
  if (img.isNull()) throw RuntimeException("OutOfMemoryException");
  img.fill(fill);
  return img;
}

// Opacity of a mask pixel: black opaque, white transparent.
inline int AlphaOfMaskPixel(QRgb m) { return 255 - qGray(m); }

// Opacity at (x, y); pixels outside a smaller mask stay opaque, as a new mask is.
inline int AlphaAt(const Picture::Data& d, int x, int y) {
  if (!d.mask) return 255;
  const QImage& m = d.mask->data().image;
  if (x >= m.width() || y >= m.height()) return 255;
  return AlphaOfMaskPixel(reinterpret_cast<const QRgb*>(m.constScanLine(y))[x]);
}

// Draws into a picture's own image. It holds the Data and not the Picture, so a Graphics stays
// usable after the Picture object is gone. Image() lets DrawThroughPlainMask write rows without a
// painter.
class PictureTarget : public Graphics::Target {
 public:
  explicit PictureTarget(std::shared_ptr<Picture::Data> d) : mData(std::move(d)) {}
  QImage& Image() { return mData->image; }
  int Width() const override { return mData->image.width(); }
  int Height() const override { return mData->image.height(); }
  void Paint(const std::function<void(QPainter&)>& f) override {
    mData->image.bits();  // own the pixels alone before painting (a shared copy keeps the old ones)
    // The painter lives only for this call, so none stays open on the image while other code reads
    // or writes its rows directly.
    QPainter p(&mData->image);
    f(p);
  }

 private:
  std::shared_ptr<Picture::Data> mData;
};

// Draws onto a painter that belongs to the caller, who must keep it alive as long as the Graphics
// is used; once it is inactive, drawing does nothing. The size is what the caller stated, and save
// and restore keep pen, brush and font changes from leaking into the caller's own drawing.
class PainterTarget : public Graphics::Target {
 public:
  PainterTarget(QPainter* p, int w, int h) : mPainter(p), mWidth(w), mHeight(h) {}
  int Width() const override { return mWidth; }
  int Height() const override { return mHeight; }
  void Paint(const std::function<void(QPainter&)>& f) override {
    if (!mPainter || !mPainter->isActive()) return;
    mPainter->save();
    f(*mPainter);
    mPainter->restore();
  }

 private:
  QPainter* mPainter;
  int mWidth, mHeight;
};

QColor ToQColor(Color c) { return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c)); }

// Draws the part of a masked picture (picture coordinates) at x, y straight into a picture while
// its mask is black and white only, as pictures cut out of the screen are: black takes the
// colour (the picture's, or the one given), white leaves the target, as composing through the
// mask does. Returns the first row of the part left to the painter (one with a grey mask pixel),
// or the part's end.
int DrawThroughPlainMask(Graphics::Target& target, const Picture& picture, const QRect& part, int x, int y,
                         const QRgb* colour = nullptr) {
  // Returning the part's top means nothing was drawn and the painter must do it all: the target
  // has no pixels to write directly, or the mask does not match the picture pixel for pixel.
  auto* t = dynamic_cast<PictureTarget*>(&target);
  const Picture::Data& d = picture.data();
  if (!t || !d.mask || d.mask->data().image.size() != d.image.size()) return part.top();
  const QImage& m = d.mask->data().image;
  QImage& out = t->Image();
  // Into its own pixels or mask: the painter, which reads them from before the drawing.
  if (out.constBits() == d.image.constBits() || out.constBits() == m.constBits()) return part.top();
  // Clipping covers the target only. The part itself must lie inside the picture, as the rows
  // below are read without a further check.
  const QRect to = QRect(x, y, part.width(), part.height()).intersected(out.rect());
  if (to.isEmpty()) return part.bottom() + 1;
  // Added to a target position, these give the picture position: a part starting at column 10 and
  // drawn at x = 3 has dx = 7, so target column 3 reads picture column 10.
  const int dx = part.x() - x, dy = part.y() - y;
  const int n = to.width();
  for (int row = to.top(); row <= to.bottom(); ++row) {
    const QRgb* s = reinterpret_cast<const QRgb*>(d.image.constScanLine(row + dy)) + to.left() + dx;
    const QRgb* k = reinterpret_cast<const QRgb*>(m.constScanLine(row + dy)) + to.left() + dx;
    // A black row leaves any at 0 and a white row leaves all at 0xFFFFFF. A mix of the two gives
    // any = 0xFFFFFF, all = 0 and grey = 0. A level such as 0x808080 differs from both ends and
    // sets grey, and so does a coloured mask pixel such as 0xFF0000.
    QRgb any = 0, all = 0xFFFFFF, grey = 0;  // the levels' bits set anywhere, everywhere; a grey level
    ForPixels(n, [&](int i) {
      const QRgb level = k[i] & 0xFFFFFF;
      any |= level;
      all &= level;
      grey |= QRgb(level != 0) & QRgb(level != 0xFFFFFF);
    });
    if (any == 0) {
      // Black all along: the row's colours.
      QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(row)) + to.left();  // own pixels on the first write
      if (colour) {
        std::fill(o, o + n, *colour);
      } else {
        for (int i = 0; i < n; ++i) o[i] = s[i] | 0xFF000000;
      }
      continue;
    }
    if (all == 0xFFFFFF) continue;  // white all along: nothing shows
    // Given in picture rows, not target rows. The rows above are already drawn and this one is
    // untouched, so the caller must go on exactly here.
    if (grey) return row + dy;
    QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(row)) + to.left();
    if (colour) {
      for (int i = 0; i < n; ++i) o[i] = (k[i] & 0xFFFFFF) == 0 ? *colour : o[i];
    } else {
      for (int i = 0; i < n; ++i) o[i] = (k[i] & 0xFFFFFF) == 0 ? s[i] | 0xFF000000 : o[i];
    }
  }
  return part.bottom() + 1;
}

}  // namespace

// ---- Picture

Picture::Picture(int width, int height, int depth) : mData(std::make_shared<Data>()) {
  // A new picture is white all over. The depth is only recorded for Depth(); the pixels are 32-bit
  // whatever it says.
  mData->image = NewImage(width, height, 0xFFFFFFFF);
  mData->depth = depth;
}

Picture::~Picture() = default;

PicturePtr Picture::New(int width, int height, int depth) {
  return std::make_shared<Picture>(width, height, depth);
}

int Picture::Width() const { return mData->image.width(); }
int Picture::Height() const { return mData->image.height(); }
int Picture::Depth() const { return mData->depth; }

// Each call makes a new Graphics with its own colour, pen and font settings, but they all draw
// into the same pixels.
std::shared_ptr<platform::Graphics> Picture::Graphics() {
  return std::make_shared<platform::Graphics>(std::make_shared<PictureTarget>(mData));
}

std::shared_ptr<platform::RGBSurface> Picture::RGBSurface() {
  return std::make_shared<platform::RGBSurface>(mData);
}

// Null when there is no mask and none is asked for. A created mask starts black, which is opaque,
// so creating it does not change how the picture looks until something lighter is drawn into it.
PicturePtr Picture::Mask(bool create) {
  if (!mData->mask && create) {
    auto m = New(Width(), Height(), 32);
    m->mData->image.fill(0xFF000000);
    mData->mask = m;
  }
  return mData->mask;
}

std::shared_ptr<const Picture> Picture::Mask() const { return mData->mask; }

void Picture::SetMask(PicturePtr mask) {
  // A picture holding itself would never be freed, and Clone, which clones the mask in turn, would
  // never end. A null mask is accepted and removes the present one.
  if (mask.get() == this) throw RuntimeException("a picture cannot be its own mask");
  mData->mask = std::move(mask);
}

bool Picture::HasMask() const { return mData->mask != nullptr; }

PicturePtr Picture::Clone() const {
  // The pixels are shared until either picture is written (drawn into, or a pixel set), which
  // makes that one its own copy first: a copy of a large picture that is only shown costs nothing.
  auto c = New(1, 1, mData->depth);
  // Replaces the 1 x 1 image that New had to make; assigning a QImage shares its pixels. The mask
  // is cloned as well, so drawing into the copy's mask leaves the original's alone.
  c->mData->image = mData->image;
  if (mData->mask) c->mData->mask = mData->mask->Clone();
  return c;
}

// Compares colours first, without the unused top byte, then opacity. Colours hidden under
// transparent mask pixels count too, so two pictures that look alike on screen can still differ
// here.
bool Picture::SamePixels(const Picture& other) const {
  if (Width() != other.Width() || Height() != other.Height()) return false;
  const Data& a = *mData;
  const Data& b = other.data();
  const int w = Width(), h = Height();
  for (int y = 0; y < h; ++y) {
    const QRgb* ra = reinterpret_cast<const QRgb*>(a.image.constScanLine(y));
    const QRgb* rb = reinterpret_cast<const QRgb*>(b.image.constScanLine(y));
    for (int x = 0; x < w; ++x)
      if ((ra[x] & 0xFFFFFF) != (rb[x] & 0xFFFFFF)) return false;
  }
  // If just one has a mask, AlphaAt gives 255 for the other, so a picture without a mask equals
  // the same picture with an all-black one.
  if (!a.mask && !b.mask) return true;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (AlphaAt(a, x, y) != AlphaAt(b, x, y)) return false;
  return true;
}

// ---- Qt side

QImage CompositeImage(const Picture& picture) {
  const Picture::Data& d = picture.data();
  // Shares the picture's pixels without copying them; a later write to either side detaches it.
  if (!d.mask) return d.image;
  return CompositeImage(picture, d.image.rect());
}

QImage CompositeImage(const Picture& picture, const QRect& part) {
  const Picture::Data& d = picture.data();
  const QRect r = part.intersected(d.image.rect());
  if (!d.mask) return d.image.copy(r);
  // ARGB32 keeps colours unmultiplied by alpha, so the alpha byte can be replaced below without
  // touching the colour.
  QImage out = d.image.copy(r).convertToFormat(QImage::Format_ARGB32);
  const int w = out.width(), h = out.height();
  // Row by row over the mask's own lines; pixels beyond a smaller mask stay opaque.
  const QImage& m = d.mask->data().image;
  // The columns of the part that the mask covers: a mask 10 wide under a part 20 wide starting at
  // column 4 covers 6. The clamp gives 0 when the mask ends left of the part.
  const int mw = std::clamp(m.width() - r.x(), 0, w);
  for (int y = 0; y < h; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    const int my = r.y() + y;
    if (my >= m.height()) continue;
    const QRgb* mask = reinterpret_cast<const QRgb*>(m.constScanLine(my)) + r.x();
    for (int x = 0; x < mw; ++x) row[x] = (row[x] & 0xFFFFFF) | (QRgb(AlphaOfMaskPixel(mask[x])) << 24);
  }
  return out;
}

QImage ToQImage(const Picture& picture) { return CompositeImage(picture); }

// Turns an image into a picture, with its alpha channel, if it has one, as the mask. The size is
// tested here so that an empty or oversized image gives null, where Picture::New would throw.
PicturePtr FromQImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  const int w = image.width(), h = image.height();
  if (w < 1 || h < 1 || w > kMaxPictureSide || h > kMaxPictureSide ||
      std::int64_t(w) * h > kMaxPictureArea)
    return nullptr;
  const bool alpha = image.hasAlphaChannel();
  // Converting to ARGB32 also undoes premultiplied alpha, so the colours copied below are the full
  // ones and the mask alone carries the opacity.
  QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (src.isNull()) return nullptr;
  auto pic = Picture::New(w, h, 32);
  QImage& dst = pic->data().image;
  QImage mask;
  if (alpha) mask = QImage(w, h, QImage::Format_RGB32);
  if (alpha && mask.isNull()) return nullptr;
  for (int y = 0; y < h; ++y) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
    QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(y));
    QRgb* m = alpha ? reinterpret_cast<QRgb*>(mask.scanLine(y)) : nullptr;
    for (int x = 0; x < w; ++x) {
      d[x] = s[x] | 0xFF000000;
      if (m) {
        // The reverse of AlphaOfMaskPixel: alpha 64 gives level 191, and 255 - 191 is 64 again.
        // Since all three channels are equal, qGray returns the level exactly and nothing is lost
        // on the way back.
        int level = 255 - qAlpha(s[x]);
        m[x] = qRgb(level, level, level);
      }
    }
  }
  if (alpha) {
    auto mp = Picture::New(w, h, 32);
    mp->data().image = mask;
    pic->SetMask(mp);
  }
  return pic;
}

std::shared_ptr<Graphics> GraphicsForPainter(QPainter* painter, int width, int height) {
  return std::make_shared<Graphics>(std::make_shared<PainterTarget>(painter, width, height));
}

// ---- Graphics

Graphics::Graphics(std::shared_ptr<Target> target) : mTarget(std::move(target)) {
  if (!mTarget) throw NilObjectException();
}
Graphics::~Graphics() = default;

int Graphics::Width() const { return mTarget->Width(); }
int Graphics::Height() const { return mTarget->Height(); }

namespace {
// Built from the current fields at every call, so a changed text setting counts from the next
// drawing or measurement.
QFont FontOf(const Graphics& g) {
  QFont f = PlatformFont(g.TextFont, g.TextSize, g.Bold, g.Italic);
  f.setUnderline(g.Underline);
  return f;
}

// Small masked pictures drawn again and again (the overlays of list rows, button faces) are
// composed through their masks once: a composed part is kept by the contents it was made of
// (an image's key changes whenever the image does), as long as the kept parts stay small.
QImage ComposedPart(const Picture& picture, const QRect& part) {
  // A part may have up to 65536 pixels (256 x 256, say) and all kept parts together 1048576, which
  // is 4 MB at four bytes a pixel, for each thread that draws.
  constexpr qint64 kMaxPartPixels = 1 << 16, kMaxKeptPixels = 1 << 20;
  const qint64 pixels = qint64(part.width()) * part.height();
  const Picture::Data& d = picture.data();
  if (pixels > kMaxPartPixels || !d.mask) return CompositeImage(picture, part);
  struct Kept {
    qint64 image, mask;
    QRect part;
    QImage composed;
  };
  // One cache per thread, so no lock is needed.
  thread_local std::vector<Kept> kept;
  thread_local qint64 keptPixels = 0;
  // Clones that still share their pixels have the same key and find the same entry. After a write
  // the key is new, so the old entry is no longer matched and just stays until the cache is
  // emptied.
  const qint64 image = d.image.cacheKey(), mask = d.mask->data().image.cacheKey();
  for (const Kept& k : kept)
    if (k.image == image && k.mask == mask && k.part == part) return k.composed;
  QImage composed = CompositeImage(picture, part);
  // Everything is dropped at once instead of picking an entry to evict. The new part then fits,
  // being at most a sixteenth of the limit.
  if (keptPixels + pixels > kMaxKeptPixels) {
    kept.clear();
    keptPixels = 0;
  }
  kept.push_back({image, mask, part, composed});
  keptPixels += pixels;
  return composed;
}
}  // namespace

void Graphics::FillRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  mTarget->Paint([&](QPainter& p) { p.fillRect(x, y, width, height, c); });
}

void Graphics::ClearRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  mTarget->Paint([&](QPainter& p) { p.fillRect(x, y, width, height, Qt::white); });
}

void Graphics::DrawRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  int pw = std::max(1, PenWidth), ph = std::max(1, PenHeight);
  // The frame lies inside the rectangle.
  mTarget->Paint([&](QPainter& p) {
    // Four bars, each cut to the rectangle's own size: with a height of 3 and a PenHeight of 5 the
    // bars are 3 high and do not stick out. The corners are painted twice, which does not show
    // because the colour is opaque.
    p.fillRect(x, y, width, std::min(ph, height), c);
    p.fillRect(x, y + height - std::min(ph, height), width, std::min(ph, height), c);
    p.fillRect(x, y, std::min(pw, width), height, c);
    p.fillRect(x + width - std::min(pw, width), y, std::min(pw, width), height, c);
  });
}

void Graphics::FillOval(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  mTarget->Paint([&](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRect(x, y, width, height));
  });
}

void Graphics::DrawOval(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  QColor c = ToQColor(ForeColor);
  double pw = std::max(1, PenWidth);
  mTarget->Paint([&](QPainter& p) {
    p.setPen(QPen(c, pw));
    p.setBrush(Qt::NoBrush);
    // Qt centres the stroke on the outline, so the oval is drawn in by half the pen. At x = 0,
    // width 10 and pen 2 the outline runs from 1 to 9 and the ink from 0 to 10.
    p.drawEllipse(QRectF(x + pw / 2, y + pw / 2, width - pw, height - pw));
  });
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
  QColor c = ToQColor(ForeColor);
  int pw = std::max(1, PenWidth);
  mTarget->Paint([&](QPainter& p) {
    QPen pen(c, pw);
    // Square caps carry the line half a pen width past both end points.
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    p.drawLine(x1, y1, x2, y2);
  });
}

// The y given is the baseline, not the top. A wrapWidth of 0 or less draws without wrapping.
void Graphics::DrawString(const std::string& text, double x, double y, double wrapWidth) {
  QFont f = FontOf(*this);
  QColor c = ToQColor(ForeColor);
  QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  mTarget->Paint([&](QPainter& p) {
    p.setFont(f);
    p.setPen(c);
    if (wrapWidth > 0) {
      QFontMetricsF fm(f);
      // Wrapped text is laid out from the top of its box, so the box starts one ascent higher to
      // put the first baseline on y: with y = 20 and an ascent of 12 it starts at 8. The huge
      // height leaves the number of lines open.
      p.drawText(QRectF(x, y - fm.ascent(), wrapWidth, 1e6), Qt::TextWordWrap | Qt::AlignLeft, s);
    } else {
      p.drawText(QPointF(x, y), s);
    }
  });
}

// Measures with the same font and UTF-8 decoding that DrawString uses, so the width matches text
// drawn without wrapping.
double Graphics::StringWidth(const std::string& text) {
  return QFontMetricsF(FontOf(*this)).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}
double Graphics::TextHeight() { return QFontMetricsF(FontOf(*this)).height(); }
double Graphics::TextAscent() { return QFontMetricsF(FontOf(*this)).ascent(); }

void Graphics::DrawPicture(const PicturePtr& picture, int x, int y) {
  Need(picture);
  if (picture->HasMask()) {
    const QRect whole(0, 0, picture->Width(), picture->Height());
    const int rest = DrawThroughPlainMask(*mTarget, *picture, whole, x, y);
    // A row past the bottom means the direct copy finished the job. Otherwise only the rows from
    // there on are composed and painted, lower by the same number of rows.
    if (rest > whole.bottom()) return;
    const QImage img = ComposedPart(*picture, QRect(0, rest, whole.width(), whole.bottom() + 1 - rest));
    mTarget->Paint([&](QPainter& p) { p.drawImage(QPoint(x, y + rest), img); });
    return;
  }
  QImage img = CompositeImage(*picture);
  mTarget->Paint([&](QPainter& p) { p.drawImage(QPoint(x, y), img); });
}

// Paints the picture's shape in ForeColor, using its mask but none of its colours. Without a mask
// the shape is the full rectangle.
void Graphics::DrawOpacity(const PicturePtr& picture, int x, int y) {
  Need(picture);
  if (!picture->HasMask()) {
    FillRect(x, y, picture->Width(), picture->Height());
    return;
  }
  // QColor::rgb() sets the alpha byte to 255, so the value can go straight into RGB32 rows.
  const QRgb colour = ToQColor(ForeColor).rgb();
  const QRect whole(0, 0, picture->Width(), picture->Height());
  const int rest = DrawThroughPlainMask(*mTarget, *picture, whole, x, y, &colour);
  if (rest > whole.bottom()) return;
  QImage img = CompositeImage(*picture, QRect(0, rest, whole.width(), whole.bottom() + 1 - rest));
  for (int j = 0; j < img.height(); ++j) {
    QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(j));
    // Keeps the alpha that came from the mask and replaces the colour, so grey mask pixels blend
    // ForeColor with the target.
    for (int i = 0; i < img.width(); ++i) row[i] = (row[i] & 0xFF000000) | (colour & 0xFFFFFF);
  }
  mTarget->Paint([&](QPainter& p) { p.drawImage(QPoint(x, y + rest), img); });
}

void Graphics::DrawPicture(const PicturePtr& picture, int x, int y, int width, int height, int sx,
                           int sy, int sw, int sh) {
  Need(picture);
  // A negative source size means everything from sx or sy to the picture's edge.
  if (sw < 0) sw = picture->Width() - sx;
  if (sh < 0) sh = picture->Height() - sy;
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return;
  if (!picture->HasMask()) {
    const QImage& img = picture->data().image;
    mTarget->Paint([&](QPainter& p) {
      // Without smoothing an enlarged pixel stays a solid block instead of blending with its
      // neighbours.
      p.setRenderHint(QPainter::SmoothPixmapTransform, false);
      p.drawImage(QRect(x, y, width, height), img, QRect(sx, sy, sw, sh));
    });
    return;
  }
  // Only the source columns and rows that land on the target are composed through the mask (a
  // zoomed picture may be far larger than what shows), drawn with the same mapping as the whole.
  const double kx = double(sw) / width, ky = double(sh) / height;
  // The part of the destination that lies on the target. With x = -50, width 200 and a target 100
  // wide, it runs from 0 to 100.
  const int vx0 = std::max(x, 0), vy0 = std::max(y, 0);
  const int vx1 = std::min(x + width, mTarget->Width()), vy1 = std::min(y + height, mTarget->Height());
  if (vx1 <= vx0 || vy1 <= vy0) return;
  // Maps the visible edges back to picture pixels, with one to spare on each side against
  // rounding, held within the source area. In the example above, with sx = 0 and sw = 100, kx is
  // 0.5, so px0 is 25 - 1 = 24 and px1 is 75 + 1 = 76.
  const int px0 = std::max(0, std::max(sx, int(std::floor(sx + (vx0 - x) * kx)) - 1));
  const int py0 = std::max(0, std::max(sy, int(std::floor(sy + (vy0 - y) * ky)) - 1));
  const int px1 = std::min({picture->Width(), sx + sw, int(std::ceil(sx + (vx1 - x) * kx)) + 1});
  const int py1 = std::min({picture->Height(), sy + sh, int(std::ceil(sy + (vy1 - y) * ky)) + 1});
  if (px1 <= px0 || py1 <= py0) return;
  if (sw == width && sh == height) {
    // At its own size: the visible part drawn as it stands.
    const QRect seen(px0, py0, px1 - px0, py1 - py0);
    const int rest = DrawThroughPlainMask(*mTarget, *picture, seen, x + px0 - sx, y + py0 - sy);
    if (rest > seen.bottom()) return;
    // The remaining rows start at picture row rest, hence y + rest - sy when they are painted.
    const QImage img = ComposedPart(*picture, QRect(px0, rest, seen.width(), seen.bottom() + 1 - rest));
    mTarget->Paint([&](QPainter& p) { p.drawImage(QPoint(x + px0 - sx, y + rest - sy), img); });
    return;
  }
  QImage part = ComposedPart(*picture, QRect(px0, py0, px1 - px0, py1 - py0));
  // The inverse of the mapping above, kept in fractions so that the part lands where it would if
  // the whole picture were drawn. Columns 24 to 76 of the example go to -2 up to 102, which covers
  // the visible 0 to 100.
  const QRectF target(x + (px0 - sx) / kx, y + (py0 - sy) / ky, (px1 - px0) / kx, (py1 - py0) / ky);
  mTarget->Paint([&](QPainter& p) {
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(target, part, QRectF(0, 0, part.width(), part.height()));
  });
}

// ---- RGBSurface

RGBSurface::RGBSurface(std::shared_ptr<Picture::Data> data) : mData(std::move(data)) {
  if (!mData) throw NilObjectException();
}
int RGBSurface::Width() const { return mData->image.width(); }
int RGBSurface::Height() const { return mData->image.height(); }

// Outside the picture the answer is 0, the same value as a black pixel, so a caller who must tell
// them apart has to check the size. The mask is not consulted.
Color RGBSurface::Pixel(int x, int y) const {
  const QImage& img = mData->image;
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return 0;
  return reinterpret_cast<const QRgb*>(img.constScanLine(y))[x] & 0xFFFFFF;
}

void RGBSurface::SetPixel(int x, int y, Color c) {
  QImage& img = mData->image;
  if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) return;
  // scanLine detaches the image first, so a clone sharing these pixels keeps its old ones. The top
  // byte is set to 0xFF, as the RGB32 format expects.
  reinterpret_cast<QRgb*>(img.scanLine(y))[x] = 0xFF000000 | (c & 0xFFFFFF);
}

}  // namespace platform
