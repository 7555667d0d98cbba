#include "plugins/gm_image.h"

#include <Magick++.h>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>

#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "plugins/gm_codec.h"
#include "plugins/picture_ops.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

void QuietWarning(const MagickLib::ExceptionType, const char*, const char*) {}

// Abandoned images by their token, which is their file name: the library's progress texts start
// with the image's file name in brackets, and every image an operation makes on the way carries
// it on. The progress handler stops an operation of an abandoned image at its next step.
std::mutex gAbandonedMutex;
std::set<std::string> gAbandoned;
std::atomic<int> gAbandonedCount{0};
std::atomic<std::uint64_t> gNextToken{1};

unsigned int StopAbandoned(const char* text, const MagickLib::magick_int64_t,
                           const MagickLib::magick_uint64_t, MagickLib::ExceptionInfo*) {
  if (gAbandonedCount.load(std::memory_order_acquire) == 0 || !text || text[0] != '[')
    return MagickPass;
  const char* end = std::strchr(text, ']');
  if (!end) return MagickPass;
  const std::string token(text + 1, end);
  std::lock_guard<std::mutex> lock(gAbandonedMutex);
  return gAbandoned.count(token) ? MagickFail : MagickPass;
}

inline Magick::Quantum ToQuantum(int v) { return static_cast<Magick::Quantum>(v * 257); }
// As the library writes 8-bit files: truncated, so results match its own output.
inline int FromQuantum(Magick::Quantum q) { return int(q) / 257; }

// Runs a library call, turning its failures into ours.
template <class F>
auto Guarded(const char* what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const Magick::Exception& e) {
    throw GMExceptionMBS(std::string(what) + ": " + e.what());
  } catch (const std::bad_alloc&) {
    throw GMExceptionMBS(std::string(what) + ": out of memory");
  }
}

// Writes the pixels (32-bit rows) into the image at (x, y), clipped; the mask becomes opacity
// where given and of the pixels' size.
void WritePixels(Magick::Image& image, const QImage& src, const QImage* mask, int x, int y) {
  const int iw = int(image.columns()), ih = int(image.rows());
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = int(std::min<std::int64_t>(std::int64_t(x) + src.width(), iw));
  const int y1 = int(std::min<std::int64_t>(std::int64_t(y) + src.height(), ih));
  if (x0 >= x1 || y0 >= y1) return;
  const QImage* m = mask && mask->size() == src.size() ? mask : nullptr;
  image.modifyImage();
  // A canvas made from one colour is a palette image: its pixels would follow the palette.
  if (image.classType() != Magick::DirectClass) image.classType(Magick::DirectClass);
  Magick::PixelPacket* px = image.setPixels(x0, y0, unsigned(x1 - x0), unsigned(y1 - y0));
  if (!px) throw GMExceptionMBS("SetPicture: no pixels");
  for (int j = y0; j < y1; ++j) {
    const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(j - y)) + (x0 - x);
    const QRgb* ms = m ? reinterpret_cast<const QRgb*>(m->constScanLine(j - y)) + (x0 - x) : nullptr;
    for (int i = 0; i < x1 - x0; ++i, ++px) {
      px->red = ToQuantum(qRed(s[i]));
      px->green = ToQuantum(qGreen(s[i]));
      px->blue = ToQuantum(qBlue(s[i]));
      px->opacity = ms ? ToQuantum(qGray(ms[i])) : 0;
    }
  }
  image.syncPixels();
}

Magick::Image Canvas(int width, int height, const Magick::Color& color) {
  Magick::Image image(Magick::Geometry(unsigned(width), unsigned(height)), color);
  image.quiet(true);
  image.backgroundColor(color);
  return image;
}

}  // namespace

void InitializeGMMBS() {
  static std::once_flag once;
  std::call_once(once, [] {
    Magick::InitializeMagick(nullptr);
    MagickLib::SetWarningHandler(QuietWarning);
    MagickLib::SetMonitorHandler(StopAbandoned);
    MagickLib::SetMagickResourceLimit(MagickLib::WidthResource, platform::kMaxPictureSide);
    MagickLib::SetMagickResourceLimit(MagickLib::HeightResource, platform::kMaxPictureSide);
  });
  // The pixel limit follows the platform's decode budget, which may change while the program runs.
  static std::atomic<std::int64_t> applied{0};
  const std::int64_t pixels = std::min(platform::PictureDecodeLimit(), platform::kMaxPictureArea);
  if (applied.exchange(pixels) != pixels)
    MagickLib::SetMagickResourceLimit(MagickLib::PixelsResource, pixels);
}

// ---- Geometry and colour

GMGeometryMBS::GMGeometryMBS(int width, int height, int xOff, int yOff, bool xNegative,
                             bool yNegative)
    : mWidth(width), mHeight(height), mXOff(xOff), mYOff(yOff), mXNegative(xNegative),
      mYNegative(yNegative) {}

GMColorRGBMBS::GMColorRGBMBS(const std::string& name) {
  InitializeGMMBS();
  MagickLib::PixelPacket p{};
  MagickLib::ExceptionInfo ex;
  MagickLib::GetExceptionInfo(&ex);
  const bool found = MagickLib::QueryColorDatabase(name.c_str(), &p, &ex) != 0;
  MagickLib::DestroyExceptionInfo(&ex);
  if (!found) throw GMExceptionMBS("GMColorRGBMBS: unknown colour \"" + name + "\"");
  mRed = double(p.red) / MaxRGB;
  mGreen = double(p.green) / MaxRGB;
  mBlue = double(p.blue) / MaxRGB;
}

GMColorRGBMBS::GMColorRGBMBS(double red, double green, double blue)
    : mRed(std::clamp(red, 0.0, 1.0)), mGreen(std::clamp(green, 0.0, 1.0)),
      mBlue(std::clamp(blue, 0.0, 1.0)) {}

// ---- Image

struct GMImageMBS::Stop {
  std::string token = "gmimage-" + std::to_string(gNextToken.fetch_add(1));
  std::atomic<bool> abandoned{false};
  ~Stop() {
    if (!abandoned.load()) return;
    std::lock_guard<std::mutex> lock(gAbandonedMutex);
    gAbandoned.erase(token);
    gAbandonedCount.fetch_sub(1, std::memory_order_acq_rel);
  }
};

GMImageMBS::GMImageMBS(const GMGeometryMBS& size, const GMColorRGBMBS& color,
                       const std::function<bool()>& giveUp)
    : mStop(std::make_shared<Stop>()) {
  if (!PictureSizeAllowedMBS(size.width(), size.height()))
    throw platform::OutOfBoundsException("GMImageMBS: image size " + std::to_string(size.width()) +
                                         " x " + std::to_string(size.height()));
  InitializeGMMBS();
  // Filling a large canvas takes a while: aside, like the operations.
  auto made = std::make_shared<std::shared_ptr<Magick::Image>>();
  const int w = size.width(), h = size.height();
  const double r = color.red(), g = color.green(), b = color.blue();
  const std::string token = mStop->token;
  const bool ended = RunAsideUnless(
      [made, w, h, r, g, b, token] {
        *made = Guarded("GMImageMBS", [&] {
          auto image = std::make_shared<Magick::Image>(Canvas(w, h, Magick::ColorRGB(r, g, b)));
          image->fileName(token);
          return image;
        });
      },
      giveUp);
  if (!ended) throw GMAbandonedMBS("GMImageMBS: abandoned");
  mImage = *made;
}

GMImageMBS::~GMImageMBS() = default;

void GMImageMBS::Abandon() {
  if (mStop->abandoned.exchange(true)) return;
  std::lock_guard<std::mutex> lock(gAbandonedMutex);
  gAbandoned.insert(mStop->token);
  gAbandonedCount.fetch_add(1, std::memory_order_acq_rel);
}

bool GMImageMBS::Abandoned() const { return mStop->abandoned.load(); }

void GMImageMBS::modifyImage() {
  ThrowIfAbandoned("modifyImage");
  Guarded("modifyImage", [&] { mImage->modifyImage(); });
}

void GMImageMBS::type(int imageType) {
  Apply("type", [imageType](Magick::Image& i) { i.type(static_cast<Magick::ImageType>(imageType)); });
}

int GMImageMBS::type() const {
  ThrowIfAbandoned("type");
  return Guarded("type", [&] { return static_cast<int>(mImage->type()); });
}

void GMImageMBS::erase() {
  Apply("erase", [](Magick::Image& i) { i.erase(); });
}

void GMImageMBS::SetPicture(const PicturePtr& picture, int x, int y) {
  if (!picture) throw platform::NilObjectException();
  // The worker reads its own copies of the rows (shared until someone writes to the picture).
  const QImage pixels = picture->data().image;
  auto maskPicture = picture->Mask();
  const QImage mask = maskPicture ? maskPicture->data().image : QImage();
  std::shared_ptr<Magick::Image> image = mImage;
  AsideUnlessAbandoned("SetPicture", [image, pixels, mask, x, y] {
    Guarded("SetPicture", [&] {
      WritePixels(*image, pixels, image->matte() && !mask.isNull() ? &mask : nullptr, x, y);
    });
  });
}

void GMImageMBS::ThrowIfAbandoned(const char* what) const {
  // A call given up may still be at work on the image.
  if (Abandoned()) throw GMAbandonedMBS(std::string(what) + ": abandoned");
}

void GMImageMBS::AsideUnlessAbandoned(const char* what, std::function<void()> call) const {
  ThrowIfAbandoned(what);
  // Given up, the call ends on the worker with its own image and pixels.
  auto stop = mStop;
  if (!RunAsideUnless(std::move(call), [stop] { return stop->abandoned.load(); }))
    throw GMAbandonedMBS(std::string(what) + ": abandoned");
}

GMGeometryMBS GMImageMBS::size() const {
  ThrowIfAbandoned("size");
  return GMGeometryMBS(int(mImage->columns()), int(mImage->rows()));
}

PicturePtr GMImageMBS::CopyPicture(int x, int y, int width, int height) const {
  if (!PictureSizeAllowedMBS(width, height)) return nullptr;
  // The new picture is made aside and seen by nobody until it is handed back.
  auto made = std::make_shared<PicturePtr>();
  std::shared_ptr<Magick::Image> image = mImage;
  AsideUnlessAbandoned("CopyPicture", [made, image, x, y, width, height] {
    *made = Guarded("CopyPicture", [&]() -> PicturePtr {
      const int iw = int(image->columns()), ih = int(image->rows());
      // White where the image does not reach; inside it every pixel is written below, so a picture
      // that lies wholly inside starts unfilled (a full-size copy is the common case).
      PicturePtr out;
      if (x >= 0 && y >= 0 && std::int64_t(x) + width <= iw && std::int64_t(y) + height <= ih) {
        out = platform::Picture::New(1, 1, 32);
        QImage rows(width, height, QImage::Format_RGB32);
        if (rows.isNull()) throw std::bad_alloc();
        out->data().image = std::move(rows);
      } else {
        out = platform::Picture::New(width, height, 32);
      }
      const bool alpha = image->matte();
      PicturePtr mask = alpha ? out->Mask(true) : nullptr;
      const int x0 = std::max(x, 0), y0 = std::max(y, 0);
      const int x1 = int(std::min<std::int64_t>(std::int64_t(x) + width, iw));
      const int y1 = int(std::min<std::int64_t>(std::int64_t(y) + height, ih));
      if (x0 >= x1 || y0 >= y1) return out;
      const Magick::PixelPacket* px =
          image->getConstPixels(x0, y0, unsigned(x1 - x0), unsigned(y1 - y0));
      if (!px) throw GMExceptionMBS("CopyPicture: no pixels");
      QImage& dst = out->data().image;
      QImage* m = mask ? &mask->data().image : nullptr;
      for (int j = y0; j < y1; ++j) {
        QRgb* d = reinterpret_cast<QRgb*>(dst.scanLine(j - y)) + (x0 - x);
        QRgb* md = m ? reinterpret_cast<QRgb*>(m->scanLine(j - y)) + (x0 - x) : nullptr;
        for (int i = 0; i < x1 - x0; ++i, ++px) {
          d[i] = qRgb(FromQuantum(px->red), FromQuantum(px->green), FromQuantum(px->blue));
          if (md) {
            const int level = FromQuantum(px->opacity);
            md[i] = qRgb(level, level, level);
          }
        }
      }
      return out;
    });
  });
  return *made;
}

void GMImageMBS::Apply(const char* name, std::function<void(Magick::Image&)> operation) {
  std::shared_ptr<Magick::Image> image = mImage;
  std::string what = name;
  // A stopped operation returns as if done, with the image half changed: only the flag tells.
  auto abandoned = [this, &what] {
    if (Abandoned()) throw GMAbandonedMBS(what + ": abandoned");
  };
  // The stop state goes with the worker: its token stays known until the operation has ended,
  // also when nobody waits for it any more (it then stops at its next progress step).
  try {
    AsideUnlessAbandoned(name, [image, what, op = std::move(operation), stop = mStop] {
      Guarded(what.c_str(), [&] {
        image->modifyImage();
        op(*image);
      });
    });
  } catch (const GMExceptionMBS&) {
    abandoned();
    throw;
  }
  abandoned();
}

void GMImageMBS::despeckle() {
  Apply("despeckle", [](Magick::Image& i) { i.despeckle(); });
}

namespace {
// 0-255 channel values on the library's scale.
constexpr double kQuantumPer8Bit = 257.0;
}  // namespace

void GMImageMBS::gamma(double red, double green, double blue) {
  Apply("gamma", [=](Magick::Image& i) { i.gamma(red, green, blue); });
}
void GMImageMBS::level(double blackPoint, double whitePoint, double midPoint) {
  Apply("level", [=](Magick::Image& i) {
    i.level(blackPoint * kQuantumPer8Bit, whitePoint * kQuantumPer8Bit, midPoint);
  });
}
void GMImageMBS::unsharpmask(double radius, double sigma, double amount, double threshold) {
  Apply("unsharpmask", [=](Magick::Image& i) { i.unsharpmask(radius, sigma, amount, threshold); });
}
void GMImageMBS::sharpen(double radius, double sigma) {
  Apply("sharpen", [=](Magick::Image& i) { i.sharpen(radius, sigma); });
}
void GMImageMBS::oilPaint(double radius) {
  Apply("oilPaint", [=](Magick::Image& i) { i.oilPaint(radius); });
}
void GMImageMBS::charcoal(double radius, double sigma) {
  Apply("charcoal", [=](Magick::Image& i) { i.charcoal(radius, sigma); });
}
void GMImageMBS::addNoise(int noiseType) {
  if (noiseType < 0 || noiseType > 5)
    throw GMExceptionMBS("addNoise: unknown noise type " + std::to_string(noiseType));
  Apply("addNoise", [=](Magick::Image& i) { i.addNoise(Magick::NoiseType(noiseType)); });
}
void GMImageMBS::reduceNoise(double order) {
  Apply("reduceNoise", [=](Magick::Image& i) { i.reduceNoise(order); });
}
void GMImageMBS::medianFilter(double radius) {
  Apply("medianFilter", [=](Magick::Image& i) { i.medianFilter(radius); });
}
void GMImageMBS::blur(double radius, double sigma) {
  Apply("blur", [=](Magick::Image& i) { i.blur(radius, sigma); });
}
void GMImageMBS::gaussianBlur(double width, double sigma) {
  Apply("gaussianBlur", [=](Magick::Image& i) { i.gaussianBlur(width, sigma); });
}
void GMImageMBS::motionBlur(double radius, double sigma, double angle) {
  Apply("motionBlur", [=](Magick::Image& i) { i.motionBlur(radius, sigma, angle); });
}
void GMImageMBS::emboss(double radius, double sigma) {
  Apply("emboss", [=](Magick::Image& i) { i.emboss(radius, sigma); });
}
void GMImageMBS::edge(double radius) {
  Apply("edge", [=](Magick::Image& i) { i.edge(radius); });
}
void GMImageMBS::solarize(double factor) {
  Apply("solarize", [=](Magick::Image& i) { i.solarize(factor * kQuantumPer8Bit); });
}
void GMImageMBS::spread(unsigned amount) {
  Apply("spread", [=](Magick::Image& i) { i.spread(amount); });
}
void GMImageMBS::wave(double amplitude, double wavelength) {
  Apply("wave", [=](Magick::Image& i) { i.wave(amplitude, wavelength); });
}
void GMImageMBS::shear(double xAngle, double yAngle) {
  Apply("shear", [=](Magick::Image& i) { i.shear(xAngle, yAngle); });
}
void GMImageMBS::swirl(double degrees) {
  Apply("swirl", [=](Magick::Image& i) { i.swirl(degrees); });
}
void GMImageMBS::implode(double factor) {
  Apply("implode", [=](Magick::Image& i) { i.implode(factor); });
}

// ---- Encoding

std::string gm::Encode(const PicturePtr& source, const platform::Picture* mask,
                       const char* format, bool grey) {
  try {
    const platform::Picture& picture = *source;
    InitializeGMMBS();
    if (mask && (mask->Width() != picture.Width() || mask->Height() != picture.Height()))
      mask = nullptr;
    const bool gif = std::string(format) == "GIF";
    if (gif) mask = nullptr;
    // Grey with alpha is written as RGBA of grey colours: the platform's TIFF reader drops the
    // alpha of a grey file.
    PicturePtr greyed;
    const platform::Picture* pixels = &picture;
    if (grey && mask) {
      greyed = GrayScaleMBS(source);
      pixels = greyed.get();
    }
    Magick::Image image = Canvas(picture.Width(), picture.Height(), Magick::Color("white"));
    image.matte(mask != nullptr);
    WritePixels(image, pixels->data().image, mask ? &mask->data().image : nullptr, 0, 0);
    image.depth(8);
    if (grey && !mask) image.type(Magick::GrayscaleType);
    if (!gif) {
      image.compressType(Magick::LZWCompression);
      image.defineValue("tiff", "alpha", "unassociated");
    }
    image.magick(format);
    Magick::Blob blob;
    image.write(&blob);
    return std::string(static_cast<const char*>(blob.data()), blob.length());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace plugins
