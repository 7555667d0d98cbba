// The image library's side of the image classes (see gm_engine.h): built as a module and loaded
// with the first image.
#include <Magick++.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include "plugins/gm/gm_engine.h"

namespace plugins::gm {
namespace {

void QuietWarning(const MagickLib::ExceptionType, const char*, const char*) {}

// Stopped images by their token, which is their file name: the library's progress texts start
// with the image's file name in brackets, and every image an operation makes on the way carries
// it on. The progress handler stops an operation of a stopped image at its next step.
std::mutex gStoppedMutex;
std::set<std::string> gStopped;
// Follows the size of gStopped, so the progress handler, called throughout long operations, can
// skip the lock and the string when nothing is stopped. Stop changes both under the mutex.
std::atomic<int> gStoppedCount{0};

unsigned int StopWhenAsked(const char* text, const MagickLib::magick_int64_t, const MagickLib::magick_uint64_t,
                           MagickLib::ExceptionInfo*) {
  if (gStoppedCount.load(std::memory_order_acquire) == 0 || !text || text[0] != '[') return MagickPass;
  const char* end = std::strchr(text, ']');
  if (!end) return MagickPass;
  // "[gmimage-7] ..." gives "gmimage-7". The first closing bracket ends the name, so a token must
  // not contain one.
  const std::string token(text + 1, end);
  std::lock_guard<std::mutex> lock(gStoppedMutex);
  return gStopped.count(token) ? MagickFail : MagickPass;
}

// 257 is 65535 / 255, so 8-bit values spread over the full 16-bit range: 0 stays 0, 128 becomes
// 32896, 255 becomes 65535. FromQuantum divides by the same number and gets each of them back
// exactly.
inline Magick::Quantum ToQuantum(int v) { return static_cast<Magick::Quantum>(v * 257); }
// As the library writes 8-bit files: truncated, so results match its own output.
inline int FromQuantum(Magick::Quantum q) { return int(q) / 257; }

// Runs a library call, its failures as LibraryError.
template <class F>
auto Guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Magick::Exception& e) {
    // Callers know only the types of gm_engine.h, so the library's own exception must not leave
    // the module. Whatever else f throws, such as the "no pixels" LibraryError or std::bad_alloc,
    // passes unchanged.
    throw LibraryError(e.what());
  }
}

void WritePixels(Magick::Image& image, const QImage& src, const QImage* mask, int x, int y) {
  const int iw = int(image.columns()), ih = int(image.rows());
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  // Added in 64 bits, as x plus the width may overflow an int. With an image 100 wide and a source
  // 50 wide, x = 80 writes columns 80 to 99, and x = -10 writes columns 0 to 39 from source column
  // 10 on.
  const int x1 = int(std::min<std::int64_t>(std::int64_t(x) + src.width(), iw));
  const int y1 = int(std::min<std::int64_t>(std::int64_t(y) + src.height(), ih));
  // Wholly outside the image: nothing is touched, and the unsigned sizes below cannot wrap around.
  if (x0 >= x1 || y0 >= y1) return;
  const QImage* m = mask && mask->size() == src.size() ? mask : nullptr;
  // Copies of a library image share pixels; without this the write could show in another copy.
  image.modifyImage();
  // A canvas made from one colour is a palette image: its pixels would follow the palette.
  if (image.classType() != Magick::DirectClass) image.classType(Magick::DirectClass);
  // The region comes as packed rows of x1 - x0 pixels, so px simply runs on from row to row. Its
  // old content is not to be relied on, which is why all four channels are set.
  Magick::PixelPacket* px = image.setPixels(x0, y0, unsigned(x1 - x0), unsigned(y1 - y0));
  if (!px) throw LibraryError("no pixels");
  for (int j = y0; j < y1; ++j) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(j - y)) + (x0 - x);
    const QRgb* ms = m ? reinterpret_cast<const QRgb*>(m->constScanLine(j - y)) + (x0 - x) : nullptr;
    for (int i = 0; i < x1 - x0; ++i, ++px) {
      px->red = ToQuantum(qRed(s[i]));
      px->green = ToQuantum(qGreen(s[i]));
      px->blue = ToQuantum(qBlue(s[i]));
      // The library's opacity runs from 0 for opaque to the maximum for transparent, so a black
      // mask pixel is opaque, a white one is transparent, and nothing needs inverting.
      px->opacity = ms ? ToQuantum(qGray(ms[i])) : 0;
    }
  }
  // Hands the region back to the image; without it the written pixels may be lost.
  image.syncPixels();
}

Magick::Image Canvas(int width, int height, const Magick::Color& color) {
  Magick::Image image(Magick::Geometry(unsigned(width), unsigned(height)), color);
  image.quiet(true);
  // erase fills with the background colour, so it must match the canvas.
  image.backgroundColor(color);
  return image;
}

class LibraryImage final : public Image {
 public:
  explicit LibraryImage(Magick::Image image) : mImage(std::move(image)) {}

  int Columns() const override { return int(mImage.columns()); }
  int Rows() const override { return int(mImage.rows()); }
  bool Matte() const override { return Guarded([&] { return mImage.matte(); }); }
  int Type() const override { return Guarded([&] { return static_cast<int>(mImage.type()); }); }
  void ModifyImage() override { Guarded([&] { mImage.modifyImage(); }); }

  void Apply(Operation operation, double a, double b, double c, double d) override {
    Guarded([&] {
      Magick::Image& i = mImage;
      i.modifyImage();
      switch (operation) {
        case Operation::Erase: i.erase(); break;
        // Enumeration values travel as doubles like every other number; small whole numbers
        // survive the way there and back exactly.
        case Operation::Type: i.type(static_cast<Magick::ImageType>(int(a))); break;
        case Operation::Despeckle: i.despeckle(); break;
        case Operation::Gamma: i.gamma(a, b, c); break;
        // The points arrive scaled by GMImageMBS::level, so 255 is 65535 here; the mid point is a
        // plain gamma factor.
        case Operation::Level: i.level(a, b, c); break;
        case Operation::UnsharpMask: i.unsharpmask(a, b, c, d); break;
        case Operation::Sharpen: i.sharpen(a, b); break;
        case Operation::OilPaint: i.oilPaint(a); break;
        case Operation::Charcoal: i.charcoal(a, b); break;
        case Operation::AddNoise: i.addNoise(Magick::NoiseType(int(a))); break;
        case Operation::ReduceNoise: i.reduceNoise(a); break;
        case Operation::MedianFilter: i.medianFilter(a); break;
        case Operation::Blur: i.blur(a, b); break;
        case Operation::GaussianBlur: i.gaussianBlur(a, b); break;
        case Operation::MotionBlur: i.motionBlur(a, b, c); break;
        case Operation::Emboss: i.emboss(a, b); break;
        case Operation::Edge: i.edge(a); break;
        case Operation::Solarize: i.solarize(a); break;
        case Operation::Spread: i.spread(unsigned(a)); break;
        case Operation::Wave: i.wave(a, b); break;
        case Operation::Shear: i.shear(a, b); break;
        case Operation::Swirl: i.swirl(a); break;
        case Operation::Implode: i.implode(a); break;
      }
    });
  }

  void WritePixels(const QImage& src, const QImage* mask, int x, int y) override {
    // The qualifier is needed: a bare WritePixels would find this member instead of the function
    // above.
    Guarded([&] { gm::WritePixels(mImage, src, mask, x, y); });
  }

  void ReadPixels(int x, int y, int width, int height, QImage& dst, QImage* mask, int dx, int dy) const override {
    Guarded([&] {
      const Magick::PixelPacket* px = mImage.getConstPixels(x, y, unsigned(width), unsigned(height));
      if (!px) throw LibraryError("no pixels");
      for (int j = 0; j < height; ++j) {
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(dy + j)) + dx;
        QRgb* md = mask ? reinterpret_cast<QRgb*>(mask->scanLine(dy + j)) + dx : nullptr;
        for (int i = 0; i < width; ++i, ++px) {
          d[i] = qRgb(FromQuantum(px->red), FromQuantum(px->green), FromQuantum(px->blue));
          if (md) {
            // Same scale and direction as in WritePixels, and qGray of three equal channels is
            // that level, so a mask written and read again is unchanged.
            const int level = FromQuantum(px->opacity);
            md[i] = qRgb(level, level, level);
          }
        }
      }
    });
  }

 private:
  // The library's images share their pixels until one is changed; this one is used from one
  // thread at a time.
  mutable Magick::Image mImage;
};

class LibraryEngine final : public Engine {
 public:
  LibraryEngine() {
    Magick::InitializeMagick(nullptr);
    MagickLib::SetWarningHandler(QuietWarning);
    // The handler serves the whole library, not one image, which is why stopping goes by token.
    MagickLib::SetMonitorHandler(StopWhenAsked);
  }

  void Limit(std::int64_t maxSide, std::int64_t maxPixels) override {
    MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, maxSide);
    MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, maxSide);
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, maxPixels);
  }

  bool QueryColor(const std::string& name, double& red, double& green, double& blue) override {
    MagickLib::PixelPacket p{};
    MagickLib::ExceptionInfo ex;
    MagickLib::GetExceptionInfo(&ex);
    // This C call reports through ex instead of throwing, so no Guarded is needed; ex is released
    // before either return. For an unknown name the caller's channels stay as they were.
    const bool found = MagickLib::QueryColorDatabase(name.c_str(), &p, &ex) != 0;
    MagickLib::DestroyExceptionInfo(&ex);
    if (!found) return false;
    red = double(p.red) / MaxRGB;
    green = double(p.green) / MaxRGB;
    blue = double(p.blue) / MaxRGB;
    return true;
  }

  std::unique_ptr<Image> Canvas(int width, int height, double red, double green, double blue,
                                const std::string& token) override {
    return Guarded([&] {
      Magick::Image image = gm::Canvas(width, height, Magick::ColorRGB(red, green, blue));
      image.fileName(token);
      return std::make_unique<LibraryImage>(std::move(image));
    });
  }

  void Stop(const std::string& token, bool stop) override {
    std::lock_guard<std::mutex> lock(gStoppedMutex);
    // Counted only when the set really changes: stopping a token twice and releasing it once must
    // bring the count back to 0.
    if (stop && gStopped.insert(token).second) gStoppedCount.fetch_add(1, std::memory_order_acq_rel);
    if (!stop && gStopped.erase(token)) gStoppedCount.fetch_sub(1, std::memory_order_acq_rel);
  }

  std::string Encode(const QImage& pixels, const QImage* mask, const char* format, bool grey) override {
    return Guarded([&] {
      const bool gif = std::string(format) == "GIF";
      Magick::Image image = gm::Canvas(pixels.width(), pixels.height(), Magick::Color("white"));
      image.matte(mask != nullptr);
      gm::WritePixels(image, pixels, mask, 0, 0);
      image.depth(8);
      // A plain greyscale type has no alpha, so with a mask the image stays in colour; gm::Encode
      // has then already greyed the pixels.
      if (grey && !mask) image.type(Magick::GrayscaleType);
      if (!gif) {
        image.compressType(Magick::LZWCompression);
        image.defineValue("tiff", "alpha", "unassociated");
      }
      // Writing to memory leaves no file extension to choose the format from, so it is named here.
      image.magick(format);
      Magick::Blob blob;
      image.write(&blob);
      // Built with the length, since the bytes may contain zeros, and copied because the blob ends
      // with this scope.
      return std::string(static_cast<const char*>(blob.data()), blob.length());
    });
  }
};

}  // namespace
}  // namespace plugins::gm

extern "C" Q_DECL_EXPORT plugins::gm::Engine* snapquil_gm_engine(int interfaceVersion) {
  // Checked before the engine exists, so a refused caller never initialises the library.
  if (interfaceVersion != plugins::gm::kInterfaceVersion) return nullptr;
  // Made once, on the first accepted call, and owned by the module: callers share the pointer and
  // must not delete it.
  static plugins::gm::LibraryEngine engine;
  return &engine;
}
