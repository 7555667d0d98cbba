#include "plugins/gm_image.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "platform/log.h"
#include "platform/own_module.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "plugins/gm/gm_engine.h"
#include "plugins/gm_codec.h"
#include "plugins/picture_ops.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

std::atomic<std::uint64_t> gNextToken{1};

// The image library, loaded on the first call (see plugins/gm/gm_engine.h); null, and logged once,
// when its module cannot be loaded.
gm::Engine* Library() {
  static gm::Engine* const engine = []() -> gm::Engine* {
    auto entry = reinterpret_cast<gm::EngineEntry>(
        platform::OwnModuleEntry(gm::kModuleFile, gm::kEntryName, "GMImageMBS: no image library"));
    gm::Engine* made = entry ? entry(gm::kInterfaceVersion) : nullptr;
    if (entry && !made) platform::DebugLog("GMImageMBS: no image library (its module is of another build)");
    return made;
  }();
  return engine;
}

gm::Engine& LibraryOrThrow(const char* what) {
  InitializeGMMBS();
  gm::Engine* engine = Library();
  if (!engine) throw GMExceptionMBS(std::string(what) + ": the image library cannot be loaded");
  return *engine;
}

// Runs a library call, turning its failures into ours.
template <class F>
auto Guarded(const char* what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const gm::LibraryError& e) {
    throw GMExceptionMBS(std::string(what) + ": " + e.what());
  } catch (const std::bad_alloc&) {
    throw GMExceptionMBS(std::string(what) + ": out of memory");
  }
}

}  // namespace

void InitializeGMMBS() {
  gm::Engine* engine = Library();
  if (!engine) return;
  // The pixel limit follows the platform's decode budget, which may change while the program runs.
  static std::mutex mutex;
  static std::int64_t applied = 0;
  const std::int64_t pixels = std::min(platform::PictureDecodeLimit(), platform::kMaxPictureArea);
  std::lock_guard<std::mutex> lock(mutex);
  if (applied != pixels) engine->Limit(platform::kMaxPictureSide, pixels);
  applied = pixels;
}

// ---- Geometry and colour

GMGeometryMBS::GMGeometryMBS(int width, int height, int xOff, int yOff, bool xNegative,
                             bool yNegative)
    : mWidth(width), mHeight(height), mXOff(xOff), mYOff(yOff), mXNegative(xNegative),
      mYNegative(yNegative) {}

GMColorRGBMBS::GMColorRGBMBS(const std::string& name) {
  if (!LibraryOrThrow("GMColorRGBMBS").QueryColor(name, mRed, mGreen, mBlue))
    throw GMExceptionMBS("GMColorRGBMBS: unknown colour \"" + name + "\"");
}

GMColorRGBMBS::GMColorRGBMBS(double red, double green, double blue)
    : mRed(std::clamp(red, 0.0, 1.0)), mGreen(std::clamp(green, 0.0, 1.0)),
      mBlue(std::clamp(blue, 0.0, 1.0)) {}

// ---- Image

struct GMImageMBS::Stop {
  std::string token = "gmimage-" + std::to_string(gNextToken.fetch_add(1));
  std::atomic<bool> abandoned{false};
  ~Stop() {
    if (abandoned.load() && Library()) Library()->Stop(token, false);
  }
};

GMImageMBS::GMImageMBS(const GMGeometryMBS& size, const GMColorRGBMBS& color,
                       const std::function<bool()>& giveUp)
    : mStop(std::make_shared<Stop>()) {
  if (!PictureSizeAllowedMBS(size.width(), size.height()))
    throw platform::OutOfBoundsException("GMImageMBS: image size " + std::to_string(size.width()) +
                                         " x " + std::to_string(size.height()));
  gm::Engine* engine = &LibraryOrThrow("GMImageMBS");
  // Filling a large canvas takes a while: aside, like the operations.
  auto made = std::make_shared<std::shared_ptr<gm::Image>>();
  const int w = size.width(), h = size.height();
  const double r = color.red(), g = color.green(), b = color.blue();
  const std::string token = mStop->token;
  const bool ended = RunAsideUnless(
      [made, engine, w, h, r, g, b, token] {
        *made = Guarded("GMImageMBS", [&] { return std::shared_ptr<gm::Image>(engine->Canvas(w, h, r, g, b, token)); });
      },
      giveUp);
  if (!ended) throw GMAbandonedMBS("GMImageMBS: abandoned");
  mImage = *made;
}

GMImageMBS::~GMImageMBS() = default;

void GMImageMBS::Abandon() {
  if (mStop->abandoned.exchange(true)) return;
  // The image exists, so the library does.
  Library()->Stop(mStop->token, true);
}

bool GMImageMBS::Abandoned() const { return mStop->abandoned.load(); }

void GMImageMBS::modifyImage() {
  ThrowIfAbandoned("modifyImage");
  Guarded("modifyImage", [&] { mImage->ModifyImage(); });
}

void GMImageMBS::type(int imageType) {
  Apply("type", gm::Operation::Type, imageType);
}

int GMImageMBS::type() const {
  ThrowIfAbandoned("type");
  return Guarded("type", [&] { return mImage->Type(); });
}

void GMImageMBS::erase() {
  Apply("erase", gm::Operation::Erase);
}

void GMImageMBS::SetPicture(const PicturePtr& picture, int x, int y) {
  if (!picture) throw platform::NilObjectException();
  // The worker reads its own copies of the rows (shared until someone writes to the picture).
  const QImage pixels = picture->data().image;
  auto maskPicture = picture->Mask();
  const QImage mask = maskPicture ? maskPicture->data().image : QImage();
  std::shared_ptr<gm::Image> image = mImage;
  AsideUnlessAbandoned("SetPicture", [image, pixels, mask, x, y] {
    Guarded("SetPicture", [&] { image->WritePixels(pixels, image->Matte() && !mask.isNull() ? &mask : nullptr, x, y); });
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
  return GMGeometryMBS(mImage->Columns(), mImage->Rows());
}

PicturePtr GMImageMBS::CopyPicture(int x, int y, int width, int height) const {
  if (!PictureSizeAllowedMBS(width, height)) return nullptr;
  // The new picture is made aside and seen by nobody until it is handed back.
  auto made = std::make_shared<PicturePtr>();
  std::shared_ptr<gm::Image> image = mImage;
  AsideUnlessAbandoned("CopyPicture", [made, image, x, y, width, height] {
    *made = Guarded("CopyPicture", [&]() -> PicturePtr {
      const int iw = image->Columns(), ih = image->Rows();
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
      const bool alpha = image->Matte();
      PicturePtr mask = alpha ? out->Mask(true) : nullptr;
      const int x0 = std::max(x, 0), y0 = std::max(y, 0);
      const int x1 = int(std::min<std::int64_t>(std::int64_t(x) + width, iw));
      const int y1 = int(std::min<std::int64_t>(std::int64_t(y) + height, ih));
      if (x0 >= x1 || y0 >= y1) return out;
      image->ReadPixels(x0, y0, x1 - x0, y1 - y0, out->data().image, mask ? &mask->data().image : nullptr, x0 - x,
                        y0 - y);
      return out;
    });
  });
  return *made;
}

void GMImageMBS::Apply(const char* name, gm::Operation operation, double a, double b, double c, double d) {
  std::shared_ptr<gm::Image> image = mImage;
  std::string what = name;
  // A stopped operation returns as if done, with the image half changed: only the flag tells.
  auto abandoned = [this, &what] {
    if (Abandoned()) throw GMAbandonedMBS(what + ": abandoned");
  };
  // The stop state goes with the worker: its token stays known until the operation has ended,
  // also when nobody waits for it any more (it then stops at its next progress step).
  try {
    AsideUnlessAbandoned(name, [image, what, operation, a, b, c, d, stop = mStop] {
      Guarded(what.c_str(), [&] { image->Apply(operation, a, b, c, d); });
    });
  } catch (const GMExceptionMBS&) {
    abandoned();
    throw;
  }
  abandoned();
}

void GMImageMBS::despeckle() {
  Apply("despeckle", gm::Operation::Despeckle);
}

namespace {
// 0-255 channel values on the library's scale.
constexpr double kQuantumPer8Bit = 257.0;
}  // namespace

void GMImageMBS::gamma(double red, double green, double blue) {
  Apply("gamma", gm::Operation::Gamma, red, green, blue);
}
void GMImageMBS::level(double blackPoint, double whitePoint, double midPoint) {
  Apply("level", gm::Operation::Level, blackPoint * kQuantumPer8Bit, whitePoint * kQuantumPer8Bit, midPoint);
}
void GMImageMBS::unsharpmask(double radius, double sigma, double amount, double threshold) {
  Apply("unsharpmask", gm::Operation::UnsharpMask, radius, sigma, amount, threshold);
}
void GMImageMBS::sharpen(double radius, double sigma) {
  Apply("sharpen", gm::Operation::Sharpen, radius, sigma);
}
void GMImageMBS::oilPaint(double radius) {
  Apply("oilPaint", gm::Operation::OilPaint, radius);
}
void GMImageMBS::charcoal(double radius, double sigma) {
  Apply("charcoal", gm::Operation::Charcoal, radius, sigma);
}
void GMImageMBS::addNoise(int noiseType) {
  if (noiseType < 0 || noiseType > 5)
    throw GMExceptionMBS("addNoise: unknown noise type " + std::to_string(noiseType));
  Apply("addNoise", gm::Operation::AddNoise, noiseType);
}
void GMImageMBS::reduceNoise(double order) {
  Apply("reduceNoise", gm::Operation::ReduceNoise, order);
}
void GMImageMBS::medianFilter(double radius) {
  Apply("medianFilter", gm::Operation::MedianFilter, radius);
}
void GMImageMBS::blur(double radius, double sigma) {
  Apply("blur", gm::Operation::Blur, radius, sigma);
}
void GMImageMBS::gaussianBlur(double width, double sigma) {
  Apply("gaussianBlur", gm::Operation::GaussianBlur, width, sigma);
}
void GMImageMBS::motionBlur(double radius, double sigma, double angle) {
  Apply("motionBlur", gm::Operation::MotionBlur, radius, sigma, angle);
}
void GMImageMBS::emboss(double radius, double sigma) {
  Apply("emboss", gm::Operation::Emboss, radius, sigma);
}
void GMImageMBS::edge(double radius) {
  Apply("edge", gm::Operation::Edge, radius);
}
void GMImageMBS::solarize(double factor) {
  Apply("solarize", gm::Operation::Solarize, factor * kQuantumPer8Bit);
}
void GMImageMBS::spread(unsigned amount) {
  Apply("spread", gm::Operation::Spread, amount);
}
void GMImageMBS::wave(double amplitude, double wavelength) {
  Apply("wave", gm::Operation::Wave, amplitude, wavelength);
}
void GMImageMBS::shear(double xAngle, double yAngle) {
  Apply("shear", gm::Operation::Shear, xAngle, yAngle);
}
void GMImageMBS::swirl(double degrees) {
  Apply("swirl", gm::Operation::Swirl, degrees);
}
void GMImageMBS::implode(double factor) {
  Apply("implode", gm::Operation::Implode, factor);
}

// ---- Encoding

std::string gm::Encode(const PicturePtr& source, const platform::Picture* mask,
                       const char* format, bool grey) {
  try {
    const platform::Picture& picture = *source;
    gm::Engine& engine = LibraryOrThrow("Encode");
    if (mask && (mask->Width() != picture.Width() || mask->Height() != picture.Height()))
      mask = nullptr;
    if (std::string(format) == "GIF") mask = nullptr;
    // Grey with alpha is written as RGBA of grey colours: the platform's TIFF reader drops the
    // alpha of a grey file.
    PicturePtr greyed;
    const platform::Picture* pixels = &picture;
    if (grey && mask) {
      greyed = GrayScaleMBS(source);
      pixels = greyed.get();
    }
    return engine.Encode(pixels->data().image, mask ? &mask->data().image : nullptr, format, grey);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace plugins
