#include "imaging/filters/effects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "imaging/filters/filter_tables.h"
#include "plugins/picture_ops.h"

namespace filters {

namespace {

double Scaled(const SliderValues& value, const char* control, int32_t index) {
  const SliderRow* row = FindSlider(control, index);
  const double scale = row ? row->scale : 1.0;
  return double(value(control, index)) / scale;
}

// The angle folded into (-180, 180].
double Folded(double degrees) {
  double a = std::fmod(degrees, 360.0);
  if (a <= -180.0) a += 360.0;
  if (a > 180.0) a -= 360.0;
  return a;
}

}  // namespace

void ShearedSize(int64_t width, int64_t height, double xAngle, double yAngle, int64_t& outWidth,
                 int64_t& outHeight) {
  // The library shears by the tangent of half the angle, first along x, then along y.
  const double pi = std::acos(-1.0);
  const double tx = std::fabs(std::tan(Folded(xAngle) * pi / 360.0));
  const double ty = std::fabs(std::tan(Folded(yAngle) * pi / 360.0));
  const double w = double(width) + double(height) * tx;
  const double h = double(height) + w * ty;
  outWidth = w > 9e15 ? int64_t(9e15) : int64_t(std::ceil(w));
  outHeight = h > 9e15 ? int64_t(9e15) : int64_t(std::ceil(h));
}

void ShearWorkSize(int64_t width, int64_t height, double xAngle, double yAngle, int64_t& outWidth,
                   int64_t& outHeight) {
  // The x pass shifts rows by up to the height times the tangent of half the angle, the y pass
  // columns by up to the width after the x pass times the sine of the angle; the frame leaves
  // twice the first shift on both sides, and the second on both sides.
  const double pi = std::acos(-1.0);
  const double tx = std::fabs(std::tan(Folded(xAngle) * pi / 360.0));
  const double sy = std::fabs(std::sin(Folded(yAngle) * pi / 180.0));
  const double xPassWidth = std::floor(double(height) * tx + double(width) + 0.5);
  const double xBorder = std::max(0.0, std::ceil(2.0 * double(height) * tx - 0.5));
  const double yBorder = std::max(0.0, std::ceil(xPassWidth * sy - 0.5));
  const double w = double(width) + 2.0 * xBorder, h = double(height) + 2.0 * yBorder;
  outWidth = w > 9e15 ? int64_t(9e15) : int64_t(w);
  outHeight = h > 9e15 ? int64_t(9e15) : int64_t(h);
}

void ApplyLibraryEffect(plugins::GMImageMBS& image, int32_t effect, const SliderValues& value,
                        int32_t noiseType) {
  auto v = [&](const char* control, int32_t index) { return Scaled(value, control, index); };
  switch (effect) {
    case kEffectGamma:
      image.gamma(v("gammaSld", 0), v("gammaSld", 1), v("gammaSld", 2));
      break;
    case kEffectLevel:
      image.level(v("LevelSld", 0), v("LevelSld", 1), v("LevelSld", 2));
      break;
    case kEffectUnsharpMask:
      image.unsharpmask(v("unSharpMskSld", 0), v("unSharpMskSld", 1), v("unSharpMskSld", 2),
                        v("unSharpMskSld", 3));
      break;
    case kEffectSharpenValue:
      image.sharpen(v("sharpenValueSld", 0), v("sharpenValueSld", 1));
      break;
    case kEffectOilPaint:
      image.oilPaint(v("oilPaintSld", 0));
      break;
    case kEffectCharcoal:
      image.charcoal(v("sharpenValueSld", 0), v("sharpenValueSld", 1));
      break;
    case kEffectNoiseAdd:
      image.addNoise(noiseType);
      break;
    case kEffectNoiseReduce:
      image.reduceNoise(v("oilPaintSld", 0));
      break;
    case kEffectNoiseMedian:
      image.medianFilter(v("oilPaintSld", 0));
      break;
    case kEffectBlurValue:
      image.blur(v("sharpenValueSld", 0), v("sharpenValueSld", 1));
      break;
    case kEffectBlurGaussian:
      image.gaussianBlur(v("sharpenValueSld", 0), v("sharpenValueSld", 1));
      break;
    case kEffectBlurMotion:
      image.motionBlur(v("BlurMotionSld", 0), v("BlurMotionSld", 1), v("BlurMotionSld", 2));
      break;
    case kEffectEmboss:
      image.emboss(v("sharpenValueSld", 0), v("sharpenValueSld", 1));
      break;
    case kEffectEdge:
      image.edge(v("oilPaintSld", 0));
      break;
    case kEffectSolarize:
      image.solarize(v("SolarizeSld", 0));
      break;
    case kEffectSpread:
      image.spread(unsigned(std::max(value("SpreadSld", 0), 0)));
      break;
    case kEffectWave:
      if (value("WaveSld", 1) == 0) throw EffectRefused("A wavelength of 0 makes no wave.");
      image.wave(v("WaveSld", 0), v("WaveSld", 1));
      break;
    case kEffectShear: {
      const double x = v("ShearSld", 0), y = v("ShearSld", 1);
      if (std::fabs(Folded(x)) == 180.0 || std::fabs(Folded(y)) == 180.0)
        throw EffectRefused("No shear by 180 degrees.");
      // The library's column pass at a right angle copies over its own source rows.
      if (std::fabs(Folded(y)) == 90.0) throw EffectRefused("No shear by 90 degrees down.");
      const auto size = image.size();
      int64_t w = 0, h = 0;
      ShearWorkSize(size.width(), size.height(), x, y, w, h);
      if (!plugins::PictureSizeAllowedMBS(w, h))
        throw EffectRefused("The result would be too large.",
                            "shearing " + std::to_string(size.width()) + " x " +
                                std::to_string(size.height()) + " needs " + std::to_string(w) +
                                " x " + std::to_string(h) + " pixels");
      image.shear(x, y);
      break;
    }
    case kEffectSwirl:
      image.swirl(v("SwirlSld", 0));
      break;
    case kEffectImplode:
      // The shared threshold slider, read as a factor of 0 to 2.55.
      image.implode(double(value("SolarizeSld", 0)) / 100.0);
      break;
    default:
      break;
  }
}

}  // namespace filters
