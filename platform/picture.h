#pragma once
// Pictures, drawing into them and pixel access. A picture is a reference object: hold it by
// std::shared_ptr (nullptr is nil). Transparency lives in an optional mask, a grey picture of the
// same size in which black (0) is opaque, white (255) transparent and a grey level covers at an
// opacity of (255 - level) / 255.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/color.h"

namespace platform {

class Picture;
class Graphics;
class RGBSurface;
using PicturePtr = std::shared_ptr<Picture>;

// Largest side and area of any picture (new or decoded); larger sizes throw OutOfBoundsException.
constexpr int kMaxPictureSide = 32767;
constexpr std::int64_t kMaxPictureArea = std::int64_t(1) << 28;

class Picture {
 public:
  // A white picture of width by height pixels. Depth is remembered for callers that test it; the
  // pixels are always held as 8-bit RGB. Sizes below 1 or above the limits throw OutOfBoundsException.
  Picture(int width, int height, int depth = 32);
  ~Picture();
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
  static PicturePtr New(int width, int height, int depth = 32);

  int Width() const;
  int Height() const;
  int Depth() const;

  // Drawing and pixel access; both write into this picture's pixels.
  std::shared_ptr<platform::Graphics> Graphics();
  std::shared_ptr<platform::RGBSurface> RGBSurface();

  // The mask, nullptr when there is none. With create, a missing mask is made: all black (opaque)
  // and of this picture's size.
  PicturePtr Mask(bool create = false);
  std::shared_ptr<const Picture> Mask() const;
  void SetMask(PicturePtr mask);  // nullptr removes it
  bool HasMask() const;

  // An independent copy, the mask copied too (the pixels are copied when either side first
  // writes them).
  PicturePtr Clone() const;
  // Same size, same colours and same opacity everywhere (no mask counts as all opaque).
  bool SamePixels(const Picture& other) const;

  // Platform-side representation (see platform/picture_qt.h).
  struct Data;
  Data& data() const { return *mData; }

 private:
  std::shared_ptr<Data> mData;
};

// Drawing into a picture (or, from platform code, into a window's paint). Properties are plain
// fields read at every drawing call.
class Graphics {
 public:
  struct Target;
  explicit Graphics(std::shared_ptr<Target> target);
  ~Graphics();

  int Width() const;
  int Height() const;

  Color ForeColor = 0;
  std::string TextFont = "System";  // "System" is the application's font
  double TextSize = 12;             // pixels; 0 means the application's size
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int PenWidth = 1;
  int PenHeight = 1;

  void FillRect(int x, int y, int width, int height);
  void DrawRect(int x, int y, int width, int height);
  void FillOval(int x, int y, int width, int height);
  void DrawOval(int x, int y, int width, int height);
  void ClearRect(int x, int y, int width, int height);  // fills with white
  void DrawLine(int x1, int y1, int x2, int y2);

  // Text at baseline y; with a wrap width above 0 it is wrapped at that width, lines going down.
  void DrawString(const std::string& text, double x, double y, double wrapWidth = 0);
  double StringWidth(const std::string& text);
  double TextHeight();
  double TextAscent();

  // The whole picture at its own size, composited through its mask; clipped at the edges.
  void DrawPicture(const PicturePtr& picture, int x, int y);
  // ForeColor through the picture's opacity: what drawing a picture of that colour with the
  // picture's mask draws (the picture's own colours play no part).
  void DrawOpacity(const PicturePtr& picture, int x, int y);
  // The source rectangle (sx, sy, sw, sh; sw or sh below 0 mean "to the picture's edge") drawn
  // scaled into the destination rectangle (x, y, width, height). Nil pictures throw
  // NilObjectException.
  void DrawPicture(const PicturePtr& picture, int x, int y, int width, int height, int sx = 0,
                   int sy = 0, int sw = -1, int sh = -1);

  Target& target() const { return *mTarget; }

 private:
  std::shared_ptr<Target> mTarget;
};

// Pixel read and write. Reads outside the picture give black, writes outside are ignored.
class RGBSurface {
 public:
  explicit RGBSurface(std::shared_ptr<Picture::Data> data);
  int Width() const;
  int Height() const;
  Color Pixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);

 private:
  std::shared_ptr<Picture::Data> mData;
};

}  // namespace platform
