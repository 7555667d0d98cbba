#pragma once
// The Qt side of pictures, for platform/ and plugins/ sources only (system code never sees Qt).
#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>

#include "platform/picture.h"

namespace platform {

struct Picture::Data {
  QImage image;  // always Format_RGB32, holding no text or resolution from any file
  int depth = 32;
  PicturePtr mask;
};

// Where a Graphics draws: a picture, or a painter that platform code owns (a window's paint).
struct Graphics::Target {
  virtual ~Target() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void Paint(const std::function<void(QPainter&)>& f) = 0;
};

// Runs f(i) for i from 0 to n - 1: in blocks of a fixed size, which the compiler turns into vector
// instructions, then the rest one by one (for pixel passes that test or sum rows).
template <class F>
inline void ForPixels(int n, F f) {
  int i = 0;
  for (; i + 8 <= n; i += 8)
    for (int j = 0; j < 8; ++j) f(i + j);
  for (; i < n; ++i) f(i);
}

// A Graphics that draws with an open painter; valid only while that painter is active.
std::shared_ptr<Graphics> GraphicsForPainter(QPainter* painter, int width, int height);

// ARGB32 (alpha from the mask) when the picture has a mask, else RGB32.
QImage ToQImage(const Picture& picture);
// A picture of the image's pixels; an image with an alpha channel gives a mask. A null image or
// one beyond the size limits gives nullptr.
PicturePtr FromQImage(const QImage& image);

// The image a mask stands for when a picture is drawn: ARGB32 with the alpha of the mask.
QImage CompositeImage(const Picture& picture);
// The same for one rectangle of the picture (clipped to it).
QImage CompositeImage(const Picture& picture, const QRect& part);

}  // namespace platform
