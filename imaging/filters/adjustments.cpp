#include "imaging/filters/adjustments.h"

#include "plugins/picture_plugins.h"
#include "plugins/picture_tones.h"

namespace filters {

platform::PicturePtr BrightnessResult(const platform::PicturePtr& source, int32_t contrast,
                                      int32_t brightness, int32_t brightnessType) {
  platform::PicturePtr out = plugins::CloneMBS(source);
  out->SetMask(nullptr);
  if (contrast != 0) {
    const double a = double(contrast) / 100.0;
    out = plugins::ChangeContrastMBS(out, a, a, a);
  }
  if (brightness != 0) {
    const double b = double(brightness);
    if (brightnessType == 0) out = plugins::ChangeBrightnessAbsoluteMBS(out, b, b, b);
    else if (brightnessType == 1) out = plugins::ChangeBrightnessLinearMBS(out, b, b, b);
  }
  return out;
}

platform::PicturePtr RGBConvertResult(const platform::PicturePtr& source, const bool ticked[3][3]) {
  int from[3] = {-1, -1, -1};
  for (int out = 0; out < 3; ++out)
    for (int in = 0; in < 3; ++in)
      if (ticked[out][in]) {
        from[out] = in;
        break;
      }
  return plugins::RemapChannelsMBS(source, from);
}

platform::PicturePtr ModulateResult(const platform::PicturePtr& source, int32_t brightness,
                                    int32_t saturation, int32_t hue) {
  return plugins::ModulateMBS(source, (brightness - 100) / 100.0, (saturation - 100) / 100.0,
                              hue / 180.0);
}

}  // namespace filters
