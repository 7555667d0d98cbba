#pragma once
// The plug-in pack's image-library classes over GraphicsMagick (Magick++, 16 bits a channel):
// a geometry, a colour and an image that pictures are copied into and out of. Pixels move 8 bits a
// channel, so a picture copied in and out again is pixel-identical. Every failure of the library
// is thrown as GMExceptionMBS; warnings are not reported. The library is initialised on first use,
// with its resource limits at the platform's decode pixel budget. The library itself is loaded with
// the first image, colour or encode (plugins/gm/gm_engine.h); when it cannot be, those throw (or
// encode nothing) as for any failure of the library.
#include <functional>
#include <memory>
#include <string>

#include "platform/exceptions.h"
#include "platform/picture.h"

namespace plugins {

namespace gm {
class Image;
enum class Operation;
}  // namespace gm

using platform::PicturePtr;

struct GMExceptionMBS : platform::RuntimeException {
  using platform::RuntimeException::RuntimeException;
};
// An operation of an image that was abandoned (see GMImageMBS::Abandon).
struct GMAbandonedMBS : GMExceptionMBS {
  using GMExceptionMBS::GMExceptionMBS;
};

class GMGeometryMBS {
 public:
  GMGeometryMBS(int width, int height, int xOff = 0, int yOff = 0, bool xNegative = false,
                bool yNegative = false);
  int width() const { return mWidth; }
  int height() const { return mHeight; }
  int xOff() const { return mXOff; }
  int yOff() const { return mYOff; }
  bool xNegative() const { return mXNegative; }
  bool yNegative() const { return mYNegative; }

 private:
  int mWidth, mHeight, mXOff, mYOff;
  bool mXNegative, mYNegative;
};

class GMColorRGBMBS {
 public:
  // A colour by name ("White", "black", "#RRGGBB", ...); an unknown name throws GMExceptionMBS.
  explicit GMColorRGBMBS(const std::string& name);
  // Channels from 0 to 1.
  GMColorRGBMBS(double red, double green, double blue);
  double red() const { return mRed; }
  double green() const { return mGreen; }
  double blue() const { return mBlue; }

 private:
  double mRed = 0, mGreen = 0, mBlue = 0;
};

// Image types as the library numbers them (type()).
enum GMImageTypeMBS {
  kGMUndefinedType = 0,
  kGMBilevelType = 1,
  kGMGrayscaleType = 2,
  kGMGrayscaleMatteType = 3,
  kGMPaletteType = 4,
  kGMPaletteMatteType = 5,
  kGMTrueColorType = 6,
  kGMTrueColorMatteType = 7,
};

class GMImageMBS {
 public:
  // A canvas of the geometry's width and height filled with the colour (also its background
  // colour, which erase fills with). Sides below 1 or past the platform's decode pixel budget
  // throw OutOfBoundsException before anything is allocated. From a cooperative thread, once
  // giveUp (when given) says so during the fill, it throws GMAbandonedMBS.
  GMImageMBS(const GMGeometryMBS& size, const GMColorRGBMBS& color,
             const std::function<bool()>& giveUp = {});
  ~GMImageMBS();
  GMImageMBS(const GMImageMBS&) = delete;
  GMImageMBS& operator=(const GMImageMBS&) = delete;

  // Gives the image up: an operation running on it now stops at its next progress step (within a
  // few rows) and is no longer waited for, as a copy in or out is not; it, and every later call,
  // throws GMAbandonedMBS. Callable from any context while another waits for the operation.
  void Abandon();
  bool Abandoned() const;

  // Makes the image's pixels its own before they are changed.
  void modifyImage();
  // The image type (GMImageTypeMBS values).
  void type(int imageType);
  int type() const;
  // Fills the image with its background colour.
  void erase();
  // Writes the picture's pixels into the image with its top-left corner at (x, y), clipped to the
  // image; where the image has an alpha channel the picture's mask becomes it (no mask: opaque).
  // A nil picture throws NilObjectException.
  void SetPicture(const PicturePtr& picture, int x, int y);
  // The image's width and height.
  GMGeometryMBS size() const;
  // A new picture of width by height read from the image at (x, y); with an alpha channel in the
  // image the picture gets a mask from it. Pixels beyond the image are white. nullptr for a side
  // below 1 or a size past the decode pixel budget.
  PicturePtr CopyPicture(int x, int y, int width, int height) const;

  // Operations, changing the image in place (long ones run aside; see plugins/run_aside.h).
  void despeckle();
  // Channel values taken 0-255 (black and white points, the solarize threshold) are scaled to the
  // library's 16-bit range here, so level(0, 255, 1) leaves the image as it is.
  void gamma(double red, double green, double blue);
  void level(double blackPoint, double whitePoint, double midPoint);
  void unsharpmask(double radius, double sigma, double amount, double threshold);
  void sharpen(double radius, double sigma);
  void oilPaint(double radius);
  void charcoal(double radius, double sigma);
  // noiseType in the library's numbering: 0 uniform, 1 Gaussian, 2 multiplicative Gaussian,
  // 3 impulse, 4 Laplacian, 5 Poisson; others throw GMExceptionMBS.
  void addNoise(int noiseType);
  void reduceNoise(double order);
  void medianFilter(double radius);
  void blur(double radius, double sigma);
  void gaussianBlur(double width, double sigma);
  void motionBlur(double radius, double sigma, double angle);
  void emboss(double radius, double sigma);
  void edge(double radius);
  void solarize(double factor);
  void spread(unsigned amount);
  // wave and shear change the image's size.
  void wave(double amplitude, double wavelength);
  void shear(double xAngle, double yAngle);
  void swirl(double degrees);
  void implode(double factor);

 protected:
  // Runs one library operation on the image, on a worker when called from a cooperative thread,
  // turning every library failure into GMExceptionMBS (naming the operation). A new operation is a
  // value of gm::Operation and one line each here and in the library's module.
  void Apply(const char* name, gm::Operation operation, double a = 0, double b = 0, double c = 0, double d = 0);

 private:
  // Runs a call on the image aside; abandoned before or while it waits, it throws
  // GMAbandonedMBS.
  void AsideUnlessAbandoned(const char* what, std::function<void()> call) const;
  void ThrowIfAbandoned(const char* what) const;
  std::shared_ptr<gm::Image> mImage;
  struct Stop;
  std::shared_ptr<Stop> mStop;
};

// Initialises the library once (also done by the first image and every encode) and brings its pixel
// limit to the platform's decode budget; safe to call again.
void InitializeGMMBS();

}  // namespace plugins
