// Draws every picture of the application and synthesises every interface sound. The artwork is
// plain shapes and symbols; the sounds are short tones. Output: <folder>/<name>.png and .wav.
//
// Masks follow the platform's rule: a grey picture where black is opaque and white transparent.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Builds the pictures and sounds in memory from fixed numbers and writes them below gOut, so a run
// needs no input but the folder. A picture starts as a NewImage canvas, takes one or more Paint
// layers made of the shared symbol functions, and ends in Save. A sound is a vector of 16-bit
// samples from Tones or Shutter that SaveWave wraps in a WAV header. The two writers share gOut,
// which main must set before Pictures and Sounds run, and gFailures, which they only count up: a
// failed file does not stop the rest, but main then returns 1.
QString gOut;
int gFailures = 0;

// Shared palette. kInk is the light symbol colour for dark faces and discs; kDisabled replaces it
// on disabled buttons and also fills the badge of the idle status icon.
const QColor kBar(0x2b, 0x34, 0x40);
const QColor kBarLight(0x3d, 0x4a, 0x5a);
const QColor kAccent(0x2f, 0x80, 0xed);
const QColor kGreen(0x27, 0xae, 0x60);
const QColor kRed(0xd6, 0x45, 0x45);
const QColor kOrange(0xf2, 0x99, 0x4a);
const QColor kInk(0xf5, 0xf7, 0xfa);
const QColor kDisabled(0x9a, 0xa1, 0xaa);

// Both kinds of canvas carry an alpha channel; transparent only picks the starting fill. An opaque
// white start keeps a picture fully opaque even when translucent lines are drawn over it later.
QImage NewImage(int w, int h, bool transparent) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(transparent ? Qt::transparent : Qt::white);
  return img;
}

// The name comes without folder or extension. An existing file of that name is replaced.
void Save(const QImage& img, const char* name) {
  QString path = gOut + "/" + name + ".png";
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "artgen: cannot write %s\n", qPrintable(path));
    ++gFailures;
  }
}

// The painter lives only for this call, so painting has ended before the caller saves, reads or
// returns the image. Calling it again on the same image adds a layer on top, with pen, brush and
// transform back at their defaults.
void Paint(QImage& img, const std::function<void(QPainter&)>& f) {
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  f(p);
}

QPen Pen(const QColor& c, double w) {
  QPen pen(c, w);
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  return pen;
}

// --- symbols, drawn into a rectangle ---------------------------------------------------------

void Plus(QPainter& p, QRectF r, const QColor& c, double w) {
  p.setPen(Pen(c, w));
  QPointF m = r.center();
  // The arms follow the shorter side, so the sign stays square in an oblong face: in 24 x 22 each
  // arm is 22 * 0.32 = 7.04 long from the centre (12, 11).
  double s = std::min(r.width(), r.height()) * 0.32;
  p.drawLine(QPointF(m.x() - s, m.y()), QPointF(m.x() + s, m.y()));
  p.drawLine(QPointF(m.x(), m.y() - s), QPointF(m.x(), m.y() + s));
}

void Minus(QPainter& p, QRectF r, const QColor& c, double w) {
  p.setPen(Pen(c, w));
  QPointF m = r.center();
  // Same factor as in Plus, so the two signs have equally long bars when they stand side by side.
  double s = std::min(r.width(), r.height()) * 0.32;
  p.drawLine(QPointF(m.x() - s, m.y()), QPointF(m.x() + s, m.y()));
}

void Cross(QPainter& p, QRectF r, const QColor& c, double w) {
  p.setPen(Pen(c, w));
  QPointF m = r.center();
  // Smaller than the 0.32 of Plus because this is the reach along each axis: the diagonal arm is
  // about 1.41 times longer, 0.37 of the side.
  double s = std::min(r.width(), r.height()) * 0.26;
  p.drawLine(QPointF(m.x() - s, m.y() - s), QPointF(m.x() + s, m.y() + s));
  p.drawLine(QPointF(m.x() - s, m.y() + s), QPointF(m.x() + s, m.y() - s));
}

// The three points are fractions of the rectangle, running from the left end down to the low
// corner and up to the right end, so the tick stretches with a rectangle that is not square.
void Check(QPainter& p, QRectF r, const QColor& c, double w) {
  p.setPen(Pen(c, w));
  p.setBrush(Qt::NoBrush);
  QPolygonF v;
  v << QPointF(r.left() + r.width() * 0.25, r.top() + r.height() * 0.52)
    << QPointF(r.left() + r.width() * 0.43, r.top() + r.height() * 0.70)
    << QPointF(r.left() + r.width() * 0.76, r.top() + r.height() * 0.32);
  p.drawPolyline(v);
}

void Chevron(QPainter& p, QRectF r, const QColor& c, double w, bool right) {
  p.setPen(Pen(c, w));
  p.setBrush(Qt::NoBrush);
  // The tip is at x1 and both ends are at x0; swapping 0.38 and 0.62 mirrors the sign about the
  // middle, so left and right arrows match exactly.
  double x0 = r.left() + r.width() * (right ? 0.38 : 0.62);
  double x1 = r.left() + r.width() * (right ? 0.62 : 0.38);
  QPolygonF v;
  v << QPointF(x0, r.top() + r.height() * 0.25) << QPointF(x1, r.center().y())
    << QPointF(x0, r.top() + r.height() * 0.75);
  p.drawPolyline(v);
}

// Draws a level pencil around the origin with its tip at the left, then lets the transform place
// it. The save and restore pair keeps the moved and turned axes from leaking into whatever the
// caller draws next.
void Pencil(QPainter& p, QRectF r, const QColor& c) {
  p.save();
  p.translate(r.center());
  // Y grows downwards, so minus 45 degrees turns the left-hand tip to the lower left, as a pencil
  // is held.
  p.rotate(-45);
  double len = std::min(r.width(), r.height()) * 0.8;
  double th = len * 0.22;
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // The body stops th short of the left end and the triangle fills that part. In a 24 x 22 face
  // len is 17.6 and th about 3.9, so the body is about 13.7 long.
  p.drawRect(QRectF(-len / 2 + th, -th / 2, len - th, th));
  QPolygonF tip;
  tip << QPointF(-len / 2, 0) << QPointF(-len / 2 + th, -th / 2) << QPointF(-len / 2 + th, th / 2);
  p.drawPolygon(tip);
  p.restore();
}

// The parts scale with the rectangle, but the corner radius and the 3-pixel inset of the middle
// line are fixed. The can is 0.55 of the height, so below a height of about 11 the inset would use
// up the line.
void Trash(QPainter& p, QRectF r, const QColor& c) {
  double w = r.width(), h = r.height();
  p.setPen(Pen(c, 1.5));
  // Button leaves its gradient brush set when it calls a symbol; without clearing it the can would
  // be filled instead of outlined.
  p.setBrush(Qt::NoBrush);
  QRectF can(r.left() + w * 0.3, r.top() + h * 0.3, w * 0.4, h * 0.55);
  p.drawRoundedRect(can, 1.5, 1.5);
  p.drawLine(QPointF(r.left() + w * 0.22, r.top() + h * 0.25), QPointF(r.left() + w * 0.78, r.top() + h * 0.25));
  p.drawLine(QPointF(r.left() + w * 0.42, r.top() + h * 0.17), QPointF(r.left() + w * 0.58, r.top() + h * 0.17));
  p.drawLine(QPointF(can.center().x(), can.top() + 3), QPointF(can.center().x(), can.bottom() - 3));
}

// One drawing serves both grouping buttons: two squares on a falling diagonal, separated when
// apart is true and overlapping when it is false.
void Squares(QPainter& p, QRectF r, const QColor& c, bool apart) {
  double w = r.width(), h = r.height();
  double s = std::min(w, h) * 0.38;
  p.setPen(Pen(c, 1.4));
  p.setBrush(Qt::NoBrush);
  // A negative gap pushes the second square back over the first. In a 24 x 22 face s is 8.36, so
  // the squares stand 2.9 apart or overlap by 3.8.
  double gap = apart ? s * 0.35 : -s * 0.45;
  double total = 2 * s + gap;
  // The start is derived from the total extent, so the pair stays centred for either gap.
  double x = r.center().x() - total / 2, y = r.center().y() - total / 2;
  p.drawRect(QRectF(x, y, s, s));
  p.drawRect(QRectF(x + s + gap, y + s + gap, s, s));
}

void DownArrowIntoTray(QPainter& p, QRectF r, const QColor& c) {
  double w = r.width(), h = r.height();
  p.setPen(Pen(c, 1.6));
  p.setBrush(Qt::NoBrush);
  double cx = r.center().x();
  p.drawLine(QPointF(cx, r.top() + h * 0.18), QPointF(cx, r.top() + h * 0.6));
  QPolygonF head;
  // The head's tip lies at 0.62, just below the shaft's end at 0.6 and level with the tray's upper
  // ends, so the arrow reads as entering the tray without touching its floor at 0.8.
  head << QPointF(cx - w * 0.16, r.top() + h * 0.45) << QPointF(cx, r.top() + h * 0.62)
       << QPointF(cx + w * 0.16, r.top() + h * 0.45);
  p.drawPolyline(head);
  QPolygonF tray;
  tray << QPointF(r.left() + w * 0.25, r.top() + h * 0.62) << QPointF(r.left() + w * 0.25, r.top() + h * 0.8)
       << QPointF(r.left() + w * 0.75, r.top() + h * 0.8) << QPointF(r.left() + w * 0.75, r.top() + h * 0.62);
  p.drawPolyline(tray);
}

void UpArrow(QPainter& p, QRectF r, const QColor& c) {
  double w = r.width(), h = r.height();
  p.setPen(Pen(c, 1.8));
  p.setBrush(Qt::NoBrush);
  double cx = r.center().x();
  p.drawLine(QPointF(cx, r.top() + h * 0.2), QPointF(cx, r.top() + h * 0.8));
  QPolygonF head;
  // The tip coincides with the shaft's upper end; the round caps and joins merge them into one
  // shape.
  head << QPointF(cx - w * 0.2, r.top() + h * 0.42) << QPointF(cx, r.top() + h * 0.2)
       << QPointF(cx + w * 0.2, r.top() + h * 0.42);
  p.drawPolyline(head);
}

void Folder(QPainter& p, QRectF r, const QColor& body, const QColor& edge) {
  double w = r.width(), h = r.height();
  QPainterPath path;
  // The left, top, right and bottom edges of the folder. The tab runs along t for a quarter of the
  // width, then slopes down 0.08 of the height to the top of the body.
  double l = r.left() + w * 0.12, t = r.top() + h * 0.22, rr = r.left() + w * 0.88, b = r.top() + h * 0.8;
  path.moveTo(l, t);
  path.lineTo(l + w * 0.25, t);
  path.lineTo(l + w * 0.32, t + h * 0.08);
  path.lineTo(rr, t + h * 0.08);
  path.lineTo(rr, b);
  path.lineTo(l, b);
  path.closeSubpath();
  p.setPen(Pen(edge, 1.2));
  // A transparent body leaves only the outline, which is how the folder button uses it; the folder
  // icon passes a solid colour.
  p.setBrush(body);
  p.drawPath(path);
}

// Layers board, paper and clip in that order, since each covers part of the one before. No pen is
// set for them, so the outline depends on the rectangle alone and not on the colours.
void ClipboardShape(QPainter& p, QRectF r, const QColor& board, const QColor& paper, const QColor& clip) {
  double w = r.width(), h = r.height();
  p.setPen(Qt::NoPen);
  p.setBrush(board);
  p.drawRoundedRect(QRectF(r.left() + w * 0.18, r.top() + h * 0.12, w * 0.64, h * 0.82), w * 0.06, w * 0.06);
  p.setBrush(paper);
  p.drawRect(QRectF(r.left() + w * 0.26, r.top() + h * 0.24, w * 0.48, h * 0.62));
  p.setBrush(clip);
  p.drawRoundedRect(QRectF(r.left() + w * 0.36, r.top() + h * 0.06, w * 0.28, h * 0.13), w * 0.03, w * 0.03);
  if (w < 64) {  // small sizes: a few text lines so it reads as a clipboard, not a battery
    p.setPen(QPen(board, 1));
    for (int i = 0; i < 3; ++i) {
      // Rounding and adding 0.5 centres the one-pixel line on a pixel row, which keeps it crisp
      // under antialiasing. At height 22 the rows are 8.5, 11.5 and 15.5.
      double y = std::round(r.top() + h * (0.38 + 0.14 * i)) + 0.5;
      p.drawLine(QPointF(r.left() + w * 0.33, y), QPointF(r.left() + w * (i == 2 ? 0.55 : 0.67), y));
    }
  }
}

// --- families of pictures -----------------------------------------------------------------------

// A small square button face (24 x 22) with a symbol; disabled faces are flat and grey.
QImage Button(int w, int h, bool enabled, const std::function<void(QPainter&, QRectF, QColor)>& symbol) {
  QImage img = NewImage(w, h, true);
  Paint(img, [&](QPainter& p) {
    // Inset by half a pixel, so the one-pixel outline fills the outermost pixels instead of being
    // cut off at the image's edge.
    QRectF face(0.5, 0.5, w - 1, h - 1);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, enabled ? kBarLight.lighter(125) : QColor(0x5a, 0x60, 0x68));
    g.setColorAt(1, enabled ? kBar : QColor(0x48, 0x4d, 0x54));
    p.setPen(Pen(enabled ? QColor(0x1c, 0x22, 0x2a) : QColor(0x3a, 0x3e, 0x44), 1));
    p.setBrush(g);
    p.drawRoundedRect(face, 4, 4);
    // The symbol gets the whole button as its rectangle and the colour for the state. It is called
    // last, so it lies on the face, and it inherits the face's pen and brush until it sets its
    // own.
    symbol(p, QRectF(0, 0, w, h), enabled ? kInk : kDisabled);
  });
  return img;
}

// Draws the same symbol once per state, so the two faces differ in colour only. A null disabled
// name means the button has no disabled picture and just one file is written.
void ButtonPair(const char* normal, const char* disabled, int w, int h,
                const std::function<void(QPainter&, QRectF, QColor)>& symbol) {
  Save(Button(w, h, true, symbol), normal);
  if (disabled) Save(Button(w, h, false, symbol), disabled);
}

// A vertical gradient from top to bottom, with a faint light line along the top and a darker one
// along the bottom to set it off from its neighbours.
QImage Bar(int w, int h, const QColor& top, const QColor& bottom) {
  QImage img = NewImage(w, h, false);
  Paint(img, [&](QPainter& p) {
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    p.drawLine(0, 0, w, 0);
    p.setPen(QColor(0, 0, 0, 90));
    p.drawLine(0, h - 1, w, h - 1);
  });
  return img;
}

// A round lamp or status badge.
QImage Lamp(int size, const QColor& c, bool lit) {
  // The disc takes the middle 60 percent of the square: at size 32 it runs from 6.4 to 25.6,
  // leaving a clear margin.
  QImage img = NewImage(size, size, true);
  Paint(img, [&](QPainter& p) {
    // The gradient's centre lies a little above and left of the disc's, which gives the highlight;
    // lit lamps start much lighter and do not darken towards the rim.
    QRadialGradient g(size * 0.4, size * 0.35, size * 0.6);
    g.setColorAt(0, lit ? c.lighter(170) : c.lighter(115));
    g.setColorAt(1, lit ? c : c.darker(140));
    p.setPen(Pen(QColor(0, 0, 0, 120), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(size * 0.2, size * 0.2, size * 0.6, size * 0.6));
  });
  return img;
}

// Grey mask from the alpha of an image: opaque pixels black, clear ones white.
QImage MaskOf(const QImage& img) {
  QImage m(img.size(), QImage::Format_Grayscale8);
  // One byte per pixel, inverted: alpha 255 gives 0, alpha 0 gives 255, and a soft edge of alpha
  // 100 gives 155, so antialiased borders stay soft in the mask.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) m.scanLine(y)[x] = uchar(255 - qAlpha(img.pixel(x, y)));
  return m;
}

// Status icons: a clipboard with a badge telling the link state. All three share one outline, so
// either mask fits any of them.
QImage StatusIcon(int state /* 0 not activated, 1 not connected, 2 connected */) {
  const int s = 22;
  QImage img = NewImage(s, s, true);
  Paint(img, [&](QPainter& p) {
    // The state may change colours only. If it moved or resized a shape, the alpha would differ
    // between the icons and the shared masks would no longer fit.
    QColor board = state == 0 ? QColor(0x70, 0x76, 0x7e) : QColor(0x30, 0x36, 0x3e);
    ClipboardShape(p, QRectF(0, 0, s, s), board, QColor(0xf0, 0xf0, 0xf0), board.darker(130));
    p.setPen(Pen(Qt::white, 1));
    p.setBrush(state == 2 ? kGreen : (state == 1 ? kOrange : kDisabled));
    p.drawEllipse(QRectF(12.5, 12.5, 8.5, 8.5));
  });
  return img;
}

// Each block makes its own canvas, so blocks can be moved freely. The sizes and positions have to
// agree with the places where the pictures are laid out, so change both together.
void Pictures() {
  // The application's icon.
  {
    QImage img = NewImage(128, 128, true);
    Paint(img, [](QPainter& p) {
      QLinearGradient g(0, 0, 0, 128);
      g.setColorAt(0, kAccent.lighter(120));
      g.setColorAt(1, kAccent.darker(130));
      p.setPen(Qt::NoPen);
      p.setBrush(g);
      p.drawRoundedRect(QRectF(4, 4, 120, 120), 26, 26);
      ClipboardShape(p, QRectF(14, 12, 100, 104), QColor(0x6b, 0x4a, 0x2f), kInk, QColor(0xc9, 0xcf, 0xd6));
      p.setPen(Pen(QColor(0x8a, 0x94, 0xa0), 5));
      // The shape is 100 wide here, too large for ClipboardShape to add its own text lines, so
      // four are drawn by hand, the last one shorter.
      for (int i = 0; i < 4; ++i) p.drawLine(QPointF(46, 50 + i * 14), QPointF(i == 3 ? 66 : 82, 50 + i * 14));
    });
    Save(img, "icnSnapquilVaxil128");
  }

  // The pairing panel's sync switch: a 40 x 16 frame over a strip drawn at x 1 when on and at
  // x -18 when off, so either way the strip fills the frame's inside (and its right column). The
  // frame is two rings of whole pixels without its four corner pixels, which the strip never
  // reaches: they stay clear, and no edge pixel is partly clear.
  {
    QImage strip = NewImage(58, 14, false);
    Paint(strip, [](QPainter& p) {
      // The green and grey parts meet at x 28, which the knob covers, so the seam is never seen.
      p.fillRect(QRectF(0, 0, 28, 14), kGreen);
      p.fillRect(QRectF(28, 0, 30, 14), QColor(0x8e, 0x95, 0x9d));
      p.setPen(Pen(Qt::white, 1.6));
      p.drawLine(QPointF(9, 4), QPointF(9, 10));  // "on" bar
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(44, 4, 6, 6));  // "off" ring
      QLinearGradient g(0, 0, 0, 14);
      g.setColorAt(0, Qt::white);
      g.setColorAt(1, QColor(0xd0, 0xd4, 0xd9));
      p.setPen(Pen(QColor(0x60, 0x66, 0x6d), 1));
      p.setBrush(g);
      // With the strip at x 1 the knob spans 20.5 to 38.5 of the frame, its right end, and the
      // green part shows on the left. At x -18 it spans 1.5 to 19.5, and the grey part shows on
      // the right.
      p.drawRoundedRect(QRectF(19.5, 0.5, 18, 13), 3, 3);  // the knob, between the two parts
    });
    Save(strip, "switchSync14");
    QImage frame = NewImage(40, 16, true);
    // The pixels are set one by one because a painter with antialiasing could leave partly clear
    // ones. What neither ring covers stays transparent and lets the strip show through.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool outer = x == 0 || x == 39 || y == 0 || y == 15;
        const bool inner = !outer && (x == 1 || x == 38 || y == 1 || y == 14);
        const bool corner = (x == 0 || x == 39) && (y == 0 || y == 15);
        if (outer && !corner) frame.setPixelColor(x, y, QColor(0x2a, 0x2f, 0x36));
        if (inner) frame.setPixelColor(x, y, QColor(0x4a, 0x51, 0x5a));
      }
    Save(frame, "switch_overlay2_16");
  }

  // Light, so that the panel's black captions (the pass-code caption, the partner's name) read
  // well on them; drawn at the panel's size (230 x 60).
  Save(Bar(230, 60, QColor(0xe9, 0xf0, 0xf7), QColor(0xcc, 0xd9, 0xe6)), "listBackgroundSync");
  Save(Bar(230, 60, QColor(0xe8, 0xf3, 0xee), QColor(0xc9, 0xdf, 0xd5)), "listBackgroundApp");

  Save(Lamp(32, kGreen, true), "ledonMy1");
  Save(Lamp(32, QColor(0x4a, 0x50, 0x57), false), "ledoffMy1");

  {
    QImage img = NewImage(16, 16, true);
    // A grey disc with white dots: it shows on the light backdrops and on the dark pass-code panel.
    Paint(img, [](QPainter& p) {
      p.setPen(Pen(QColor(0xd5, 0xdb, 0xe2), 1));
      p.setBrush(QColor(0x5b, 0x66, 0x73));
      p.drawEllipse(QRectF(1, 1, 14, 14));
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      // The dots start at 3.6, 7.0 and 10.4 and are 2.4 wide, leaving one pixel between
      // neighbours.
      for (int i = 0; i < 3; ++i) p.drawEllipse(QRectF(3.6 + i * 3.4, 6.8, 2.4, 2.4));
    });
    Save(img, "option_button");
  }

  // Pass-code display: a panel with four digit wells behind the labels at 71, 94, 119 and 143; dark
  // enough that its heading, a white label laid out disabled, still reads at half strength.
  {
    QImage img = Bar(230, 60, QColor(0x12, 0x1a, 0x24), QColor(0x0b, 0x10, 0x16));
    // A second layer over the finished bar; the wells are darker than either end of its gradient,
    // so they look sunken.
    Paint(img, [](QPainter& p) {
      p.setPen(Pen(QColor(0x5c, 0x6b, 0x7c), 1));
      p.setBrush(QColor(0x08, 0x0c, 0x11));
      // Each well starts 2.5 left of its label and is 21 wide: the label at 71 gets 68.5 to 89.5,
      // the next 91.5 to 112.5. The wells follow the labels' uneven spacing, so the gaps between
      // them differ.
      for (int x : {71, 94, 119, 143}) p.drawRoundedRect(QRectF(x - 2.5, 27.5, 21, 25), 3, 3);
    });
    Save(img, "PassCodeServer");
  }

  Save(Bar(230, 33, kBarLight, kBar), "navbar_brack");
  Save(Bar(230, 33, QColor(0x46, 0x52, 0x60), QColor(0x2e, 0x36, 0x40)), "data_edit_bottom_button230x");
  Save(Bar(230, 33, QColor(0x36, 0x40, 0x4c), QColor(0x22, 0x28, 0x30)), "data_edit_bottom_toolbar230x");

  ButtonPair("PlusBtnPicS", nullptr, 24, 22, [](QPainter& p, QRectF r, QColor c) { Plus(p, r, c, 2); });
  ButtonPair("MinusBtnPicS", "MinusBtnPicD", 24, 22, [](QPainter& p, QRectF r, QColor c) { Minus(p, r, c, 2); });
  ButtonPair("dataEditEditBtn", nullptr, 24, 22, [](QPainter& p, QRectF r, QColor c) { Pencil(p, r, c); });
  ButtonPair("dataEditCancel", nullptr, 24, 22, [](QPainter& p, QRectF r, QColor c) { Cross(p, r, c, 2); });
  ButtonPair("dateEditDeleteBtnS", "dateEditDeleteDisS", 24, 22,
             [](QPainter& p, QRectF r, QColor c) { Trash(p, r, c); });
  ButtonPair("dataEditUnGroupBtnS", "dataEditUnGroupDisS", 24, 22,
             [](QPainter& p, QRectF r, QColor c) { Squares(p, r, c, true); });
  ButtonPair("dataEditSaveBtnS", "dataEditSaveDisS", 24, 22,
             [](QPainter& p, QRectF r, QColor c) { DownArrowIntoTray(p, r, c); });
  ButtonPair("dataEditGroupBtnS", "dataEditGroupDisS", 24, 22,
             [](QPainter& p, QRectF r, QColor c) { Squares(p, r, c, false); });
  ButtonPair("SendBtnPicE", "SendBtnPicD", 24, 22, [](QPainter& p, QRectF r, QColor c) { UpArrow(p, r, c); });
  ButtonPair("FolderBtnPicS", "FolderBtnPicD", 24, 22,
             [](QPainter& p, QRectF r, QColor c) { Folder(p, r, Qt::transparent, c); });

  // Clip rows (230 x 68): backgrounds for text and picture clips, overlays, marks.
  {
    QImage text = NewImage(230, 68, false);
    Paint(text, [](QPainter& p) {
      p.fillRect(QRectF(0, 0, 230, 68), QColor(0xfb, 0xfa, 0xf5));
      p.setPen(QColor(0xe3, 0xe8, 0xef));
      // Ruled lines at 17, 34 and 51 split the row into four equal bands; 68 is excluded because
      // it lies just outside the picture.
      for (int y = 17; y < 68; y += 17) p.drawLine(0, y, 230, y);
    });
    Save(text, "dataBackgroundPatternX");
    QImage pic = NewImage(230, 68, false);
    Paint(pic, [](QPainter& p) {
      // Neighbouring squares differ by one in (x + y) / 8, so they alternate: (0, 0) gives 0 and
      // is light, (8, 0) gives 1 and is darker, (8, 8) gives 2 and is light again. The last column
      // is cut off at 230 by the image's edge.
      for (int y = 0; y < 68; y += 8)
        for (int x = 0; x < 230; x += 8)
          p.fillRect(QRect(x, y, 8, 8), ((x + y) / 8) % 2 ? QColor(0xe6, 0xe6, 0xe6) : QColor(0xf7, 0xf7, 0xf7));
    });
    Save(pic, "dataBackgroundPatternG");
    QImage ns = NewImage(230, 68, true);
    // Only a light top line and a dark bottom line are drawn; the rest stays clear so that the row
    // below shows.
    Paint(ns, [](QPainter& p) {
      p.setPen(QColor(0, 0, 0, 70));
      p.drawLine(0, 67, 230, 67);
      p.setPen(QColor(255, 255, 255, 120));
      p.drawLine(0, 0, 230, 0);
    });
    Save(ns, "data_cell_text_overlay_NS4");
    QImage sl = NewImage(230, 68, true);
    Paint(sl, [](QPainter& p) {
      // The tint is translucent, so the row's content stays readable under the selection colour.
      p.fillRect(QRectF(0, 0, 230, 68), QColor(0x2f, 0x80, 0xed, 70));
      p.setPen(Pen(kAccent, 2));
      p.setBrush(Qt::NoBrush);
      // A two-pixel pen centred one pixel in from the edge fills exactly the outer two pixels on
      // each side.
      p.drawRect(QRectF(1, 1, 228, 66));
    });
    Save(sl, "data_cell_text_overlay_SL4");
  }
  {
    // Row marks, drawn at (199, 21) of a row: 0 arrow, 1 delete, 2 check, 3 edit.
    auto mark = [](const QColor& disc, const std::function<void(QPainter&, QRectF)>& sym) {
      // The symbol gets the disc's rectangle rather than the whole image, so its proportions
      // relate to the disc.
      QImage img = NewImage(24, 24, true);
      Paint(img, [&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(disc);
        p.drawEllipse(QRectF(2, 2, 20, 20));
        sym(p, QRectF(2, 2, 20, 20));
      });
      return img;
    };
    Save(mark(QColor(0, 0, 0, 60), [](QPainter& p, QRectF r) { Chevron(p, r, kBar, 2.2, true); }),
         "data_cell_text_overlay_arrow2");
    Save(mark(kRed, [](QPainter& p, QRectF r) { Minus(p, r, Qt::white, 2.4); }), "data_cell_text_overlay_delete2");
    Save(mark(kGreen, [](QPainter& p, QRectF r) { Check(p, r, Qt::white, 2.2); }), "data_cell_text_overlay_check2");
    // The pencil is long for its rectangle, so it gets one shrunk by 3 on each side, 14 x 14, to
    // keep it inside the disc.
    Save(mark(kAccent, [](QPainter& p, QRectF r) { Pencil(p, r.adjusted(3, 3, -3, -3), Qt::white); }),
         "data_cell_text_overlay_edit2");
  }
  {
    QImage img = NewImage(16, 16, true);
    Paint(img, [](QPainter& p) {
      p.setPen(Pen(QColor(0x40, 0x48, 0x52), 1));
      // Counts down so that the rear squares are painted first: i 2 at (6.5, 1.5), i 1 at (4, 4),
      // and last the accent-coloured one at (1.5, 6.5), which covers part of the others.
      for (int i = 2; i >= 0; --i) {
        p.setBrush(i == 0 ? kAccent : QColor(0xc8, 0xd3, 0xe0));
        p.drawRect(QRectF(1.5 + i * 2.5, 1.5 + (2 - i) * 2.5, 9, 9));
      }
    });
    Save(img, "data_cell_multiple_item_indicator_my");
  }
  {
    QImage img = NewImage(28, 28, true);
    Paint(img, [](QPainter& p) { Folder(p, QRectF(0, 0, 28, 28), QColor(0xf2, 0xc1, 0x4e), QColor(0xb0, 0x82, 0x1c)); });
    Save(img, "FolderIcon28");
  }

  // Preview toolbar and palette.
  {
    QImage img = NewImage(16, 16, true);
    Paint(img, [](QPainter& p) {
      p.setPen(Pen(kInk, 1.8));
      for (int y : {4, 8, 12}) p.drawLine(QPointF(3, y), QPointF(13, y));
    });
    Save(img, "data_edit_function");
  }
  {
    // A light board: two white action rows behind their dark captions and, below a rule, the
    // cancel row marked with a cross (it has no caption of its own). The rows lie where the
    // palette's press areas are: (8, 9) and (8, 51), 214 x 30; cancel (8, 99), 214 x 35.
    QImage img = NewImage(230, 139, true);
    Paint(img, [](QPainter& p) {
      QLinearGradient g(0, 0, 0, 139);
      g.setColorAt(0, QColor(0xee, 0xf1, 0xf5));
      g.setColorAt(1, QColor(0xdc, 0xe1, 0xe8));
      p.setPen(Pen(QColor(0x7d, 0x87, 0x93), 1));
      p.setBrush(g);
      p.drawRoundedRect(QRectF(0.5, 0.5, 229, 138), 6, 6);
      p.setPen(Pen(QColor(0xb4, 0xbd, 0xc7), 1));
      p.setBrush(Qt::white);
      // The half-pixel inset and the one-pixel pen add up to the whole press area: a 213 x 29
      // rectangle at 8.5 covers 214 x 30 pixels from 8.
      for (int top : {9, 51}) p.drawRoundedRect(QRectF(8.5, top + 0.5, 213, 29), 5, 5);
      p.setPen(QPen(QColor(0xb4, 0xbd, 0xc7), 1));
      p.drawLine(QPointF(8, 93.5), QPointF(222, 93.5));
      p.setPen(Pen(QColor(0xc4, 0xcb, 0xd3), 1));
      p.setBrush(QColor(0xf7, 0xf8, 0xfa));
      p.drawRoundedRect(QRectF(8.5, 99.5, 213, 34), 5, 5);
      Cross(p, QRectF(103, 104, 24, 24), QColor(0x4a, 0x52, 0x5c), 2.2);
    });
    Save(img, "preview_function_board230");
  }
  // Makes four files, one for each direction and state, such as data_edit_left_arrow_enable.
  for (bool right : {false, true})
    for (bool enabled : {true, false}) {
      QImage img = NewImage(18, 19, true);
      Paint(img, [&](QPainter& p) { Chevron(p, QRectF(0, 0, 18, 19), enabled ? kInk : QColor(0x6a, 0x72, 0x7c), 2.4, right); });
      std::string name = std::string("data_edit_") + (right ? "right" : "left") + "_arrow_" +
                         (enabled ? "enable" : "disable");
      Save(img, name.c_str());
    }

  // Mouse cursor for screen shots: left half the arrow, right half its mask (black is opaque).
  {
    const int s = 16;
    QPolygonF arrow;
    arrow << QPointF(1, 1) << QPointF(1, 13) << QPointF(4.5, 10) << QPointF(7, 15) << QPointF(9, 14)
          << QPointF(6.5, 9.2) << QPointF(11, 9.2);
    QImage img = NewImage(2 * s, s, false);
    Paint(img, [&](QPainter& p) {
      // Hard edges are needed here: antialiasing would put grey pixels in the mask half, and those
      // are neither opaque nor transparent.
      p.setRenderHint(QPainter::Antialiasing, false);
      p.setPen(QPen(Qt::white, 1));
      p.setBrush(Qt::black);
      p.drawPolygon(arrow);
      // The same polygon, moved one cursor width to the right, gives the mask. Its outline is
      // black too, so the arrow's white border counts as opaque and shows on dark ground.
      p.translate(s, 0);
      p.setPen(QPen(Qt::black, 1));
      p.setBrush(Qt::black);
      p.drawPolygon(arrow);
    });
    Save(img, "cursor00");
  }

  // Screen-shot countdown window buttons (24 x 24).
  auto round = [](const QColor& disc, const std::function<void(QPainter&, QRectF)>& sym) {
    QImage img = NewImage(24, 24, true);
    Paint(img, [&](QPainter& p) {
      p.setPen(Pen(QColor(0, 0, 0, 110), 1));
      p.setBrush(disc);
      p.drawEllipse(QRectF(1, 1, 22, 22));
      sym(p, QRectF(1, 1, 22, 22));
    });
    return img;
  };
  Save(round(kRed, [](QPainter& p, QRectF r) {
         p.setPen(Pen(Qt::white, 1.6));
         p.setBrush(Qt::NoBrush);
         // The disc is 22 across, so insets of 6 and 9 leave a ring 10 wide around a dot 4 wide,
         // both centred.
         p.drawEllipse(r.adjusted(6, 6, -6, -6));
         p.setBrush(Qt::white);
         p.drawEllipse(r.adjusted(9, 9, -9, -9));
       }),
       "sstmerShatter");
  Save(round(kBarLight, [](QPainter& p, QRectF r) { Plus(p, r, kInk, 2.2); }), "sstimerPlus");
  Save(round(kBarLight, [](QPainter& p, QRectF r) { Minus(p, r, kInk, 2.2); }), "sstmerMinus");
  Save(round(kBarLight, [](QPainter& p, QRectF r) {
         p.setPen(Qt::NoPen);
         p.setBrush(kInk);
         // The bars span x 8 to 11 and 13 to 16 in the image, evenly placed about its centre at
         // 12.
         p.drawRect(QRectF(r.left() + 7, r.top() + 6, 3, 10));
         p.drawRect(QRectF(r.left() + 12, r.top() + 6, 3, 10));
       }),
       "sstmerPause");
  Save(round(kGreen, [](QPainter& p, QRectF r) {
         p.setPen(Qt::NoPen);
         p.setBrush(Qt::white);
         QPolygonF t;
         t << QPointF(r.left() + 8, r.top() + 6) << QPointF(r.left() + 16, r.center().y())
           << QPointF(r.left() + 8, r.bottom() - 6);
         p.drawPolygon(t);
       }),
       "sstmerPlay");
  Save(round(QColor(0x60, 0x66, 0x6e), [](QPainter& p, QRectF r) { Cross(p, r, kInk, 2.2); }), "sstmerClose");

  // Status item images and their masks.
  QImage connected = StatusIcon(2);
  QImage notConnected = StatusIcon(1);
  QImage idle = StatusIcon(0);
  Save(connected, "status_connected_my1");
  Save(notConnected, "status_not_connected_my1");
  Save(idle, "status_highlighted_my1");
  // status_highlighted_msk_my1 masks the connected image; status_not_connected_msk_my1 masks both
  // the not connected and the idle image (the idle one's badge too: no pixel it covers is clear in
  // the picture, which would show black).
  Save(MaskOf(connected), "status_highlighted_msk_my1");
  Save(MaskOf(notConnected), "status_not_connected_msk_my1");
}

// --- sounds ---------------------------------------------------------------------------------------

const int kRate = 22050;

// One note, sliding evenly from startHz to endHz; equal values hold the pitch. level scales the
// loudness and must not exceed 1, or the samples computed in Tones can pass the 16-bit range.
struct Tone {
  double startHz, endHz, seconds, level;
};

// Puts the whole file together in memory and writes it in one go. An empty sample list would still
// give a valid header with a data size of 0.
void SaveWave(const std::vector<int16_t>& samples, const char* name) {
  QByteArray b;
  // WAV numbers are little-endian, so they are split by hand, low byte first, and come out the
  // same on any host.
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff)); };
  auto u16 = [&](uint16_t v) { b.append(char(v & 0xff)); b.append(char(v >> 8)); };
  uint32_t dataBytes = uint32_t(samples.size() * 2);
  b.append("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data header make 36. For 1102 samples that is 36 + 2204 = 2240.
  u32(36 + dataBytes);
  b.append("WAVE");
  b.append("fmt ");
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  // Bytes per second, followed by bytes per sample frame and bits per sample. The three belong
  // together and must change together if the format ever does.
  u32(kRate * 2);
  u16(2);
  u16(16);
  b.append("data");
  u32(dataBytes);
  // The cast keeps the bit pattern of negative samples: -2 becomes 0xfffe and is stored as fe ff.
  for (int16_t s : samples) u16(uint16_t(s));
  QFile f(gOut + "/" + name + ".wav");
  // A short write counts as a failure as well as a file that cannot be opened.
  if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size()) {
    std::fprintf(stderr, "artgen: cannot write %s.wav\n", name);
    ++gFailures;
  }
}

// Tones one after another, each a sine sweep with a soft start and an exponential fade.
std::vector<int16_t> Tones(const std::vector<Tone>& tones) {
  std::vector<int16_t> out;
  for (const Tone& t : tones) {
    // Fractions of a sample are dropped: 0.05 s is 1102.5 samples and gives 1102. A length that
    // comes to no samples simply adds nothing.
    int n = int(t.seconds * kRate);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
      double k = double(i) / n;
      double hz = t.startHz + (t.endHz - t.startHz) * k;
      // The phase is summed step by step because the pitch changes as the tone runs; multiplying
      // the current pitch by the elapsed time would bend the sweep and miss its end frequency.
      phase += 2 * M_PI * hz / kRate;
      // The rise takes about 88 samples, 4 ms, and avoids a click at the start. The fade ends near
      // exp(-4), under 2 percent, so the step to the next tone is hardly heard.
      double env = std::min(1.0, i / (0.004 * kRate)) * std::exp(-4.0 * k);
      // The second harmonic at a quarter strength makes the tone less dull. The sum stays within
      // 1.25, so at level 1 a sample is at most 1.25 * 26000 = 32500, below the limit of 32767.
      double v = std::sin(phase) + 0.25 * std::sin(2 * phase);
      out.push_back(int16_t(std::lround(v * env * t.level * 26000)));
    }
  }
  return out;
}

// Two bursts of fading noise, each followed by a short silence: 1323 noise samples and 661 zeros
// per click, about 0.18 s in all. The fixed seed makes every run produce the same file.
std::vector<int16_t> Shutter() {
  std::vector<int16_t> out;
  uint32_t seed = 12345;
  for (int click = 0; click < 2; ++click) {
    int n = int(0.06 * kRate);
    for (int i = 0; i < n; ++i) {
      // The unsigned product wraps at 32 bits by definition, which this generator relies on; a
      // signed type would make the overflow undefined.
      seed = seed * 1664525u + 1013904223u;
      // The low 8 bits, the least random ones in such a generator, are dropped. The remaining 24
      // are scaled to the range from -1 up to just below 1.
      double noise = (double(seed >> 8) / double(1 << 24)) * 2 - 1;
      double env = std::exp(-9.0 * double(i) / n);
      out.push_back(int16_t(std::lround(noise * env * 22000)));
    }
    out.insert(out.end(), size_t(0.03 * kRate), 0);
  }
  return out;
}

// The file names are part of the interface to whoever plays the sounds; pitches, lengths and
// levels can be changed freely as long as level stays at or below 1.
void Sounds() {
  SaveWave(Tones({{1250, 1250, 0.05, 0.6}}), "data_cell_selected_m");
  SaveWave(Tones({{660, 660, 0.07, 0.7}, {880, 880, 0.1, 0.7}}), "data_cell_added_m");
  SaveWave(Tones({{440, 470, 0.16, 0.6}}), "data_cell_held_m");
  SaveWave(Tones({{523, 523, 0.12, 0.7}, {659, 659, 0.12, 0.7}, {784, 784, 0.22, 0.7}}), "startup_my0104");
  SaveWave(Tones({{620, 220, 0.16, 0.7}}), "delete_m");
  // Connecting and disconnecting use the same two pitches in opposite order, so one rises and the
  // other falls.
  SaveWave(Tones({{523, 523, 0.1, 0.7}, {784, 784, 0.16, 0.7}}), "sync_connected_my0102");
  SaveWave(Tones({{784, 784, 0.1, 0.7}, {523, 523, 0.16, 0.7}}), "disconnect_m");
  SaveWave(Shutter(), "MyShatterSound");
}

}  // namespace

// Returns 2 for wrong usage, 1 when the folder or at least one file could not be written, and 0
// otherwise, so a build step can rely on the status.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  // Has to come before the application object, which picks its platform plugin when it is
  // constructed. The offscreen plugin lets the tool run without a display; a value already set by
  // the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  gOut = QString::fromLocal8Bit(argv[1]);
  // Creates missing parent folders too and also succeeds when the folder already exists.
  if (!QDir().mkpath(gOut)) {
    std::fprintf(stderr, "artgen: cannot make %s\n", argv[1]);
    return 1;
  }
  Pictures();
  Sounds();
  // The count is reduced to 0 or 1 because the system keeps only the low byte of an exit status,
  // where 256 failures would look like success.
  return gFailures ? 1 : 0;
}
