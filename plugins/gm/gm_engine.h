#pragma once
// The image library's side of the image classes (plugins/gm_image.cpp). It is built as a module of
// its own (lib/libsnapquil_gm.so beside the program's bin/) and loaded with the first image, colour
// or encode that needs the library, so a run that never filters a picture never maps the library
// and the many codecs it brings. The module sees the library and Qt's images, nothing of our own.
#include <QImage>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace plugins::gm {

// Changed whenever Engine or Image changes: a module of another build is refused.
inline constexpr int kInterfaceVersion = 1;
// The module's one exported function, of type EngineEntry.
inline constexpr const char* kEntryName = "snapquil_gm_engine";
inline constexpr const char* kModuleFile = "libsnapquil_gm.so";

// A failure the library reported, its text as the library gives it. std::bad_alloc passes as it is.
struct LibraryError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The operations of GMImageMBS, each with up to four numbers in the order GMImageMBS takes them,
// already on the library's scale. Each makes the image's pixels its own first.
enum class Operation {
  Erase,
  Type,
  Despeckle,
  Gamma,
  Level,
  UnsharpMask,
  Sharpen,
  OilPaint,
  Charcoal,
  AddNoise,
  ReduceNoise,
  MedianFilter,
  Blur,
  GaussianBlur,
  MotionBlur,
  Emboss,
  Edge,
  Solarize,
  Spread,
  Wave,
  Shear,
  Swirl,
  Implode,
};

// One image of the library; every call may throw LibraryError or std::bad_alloc.
class Image {
 public:
  virtual ~Image() = default;
  virtual int Columns() const = 0;
  virtual int Rows() const = 0;
  virtual bool Matte() const = 0;
  virtual int Type() const = 0;
  virtual void ModifyImage() = 0;
  virtual void Apply(Operation operation, double a = 0, double b = 0, double c = 0, double d = 0) = 0;
  // The 32-bit rows of src written with their top-left corner at (x, y), clipped to the image; the
  // mask (of src's size, or null) becomes the opacity.
  virtual void WritePixels(const QImage& src, const QImage* mask, int x, int y) = 0;
  // The rectangle (x, y, width, height), wholly inside the image, read into dst's 32-bit rows at
  // (dx, dy), its opacity into mask as grey when given.
  virtual void ReadPixels(int x, int y, int width, int height, QImage& dst, QImage* mask, int dx, int dy) const = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;
  // The library's limits: a side and the pixels of one image.
  virtual void Limit(std::int64_t maxSide, std::int64_t maxPixels) = 0;
  // A colour by the library's names; false for a name it does not know.
  virtual bool QueryColor(const std::string& name, double& red, double& green, double& blue) = 0;
  // A canvas of the colour (also its background colour), named token: the library's progress texts
  // carry the name, also on the images an operation makes on the way.
  virtual std::unique_ptr<Image> Canvas(int width, int height, double red, double green, double blue,
                                        const std::string& token) = 0;
  // From now on, operations on images named token stop at their next progress step (stop), or no
  // longer do.
  virtual void Stop(const std::string& token, bool stop) = 0;
  // TIFF or GIF bytes of the pixels, 8 bits a channel: the mask (of the pixels' size, or null)
  // becomes alpha, grey writes a grey file. LZW for TIFF, its alpha unassociated.
  virtual std::string Encode(const QImage& pixels, const QImage* mask, const char* format, bool grey) = 0;
};

using EngineEntry = Engine* (*)(int interfaceVersion);

}  // namespace plugins::gm
