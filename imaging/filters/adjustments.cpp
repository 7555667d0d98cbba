/*
 * Turns the filter window's slider values and ticks into arguments for the picture plugins, which
 * do the work on the pixels. No state is kept between calls, and stop is handed on as it came.
 */
#include "imaging/filters/adjustments.h"

#include "plugins/picture_tones.h"

namespace filters {

platform::PicturePtr BrightnessResult(const platform::PicturePtr& source, int32_t contrast,
                                      int32_t brightness, int32_t brightnessType,
                                      const plugins::StopMBS& stop) {
  // Contrast, then brightness, as one table: one pass over the pixels.
  plugins::ToneTableMBS table = plugins::ContrastTableMBS(0);
  if (contrast != 0) table = plugins::ContrastTableMBS(double(contrast) / 100.0);
  if (brightness != 0 && brightnessType == 0)
    table = plugins::ChainedTablesMBS(table, plugins::BrightnessAbsoluteTableMBS(brightness));
  else if (brightness != 0 && brightnessType == 1)
    table = plugins::ChainedTablesMBS(table, plugins::BrightnessLinearTableMBS(brightness));
  // One table serves all three channels, so a grey pixel stays grey.
  return plugins::ApplyToneTablesMBS(source, table, table, table, false, stop);
}

platform::PicturePtr RGBConvertResult(const platform::PicturePtr& source, const bool ticked[3][3],
                                      const plugins::StopMBS& stop) {
  int from[3] = {-1, -1, -1};
  for (int out = 0; out < 3; ++out)
    for (int in = 0; in < 3; ++in)
      if (ticked[out][in]) {
        from[out] = in;
        // Leaves only the inner loop: ticks on sources 1 and 2 give 1, and the next output is
        // still searched.
        break;
      }
  return plugins::RemapChannelsMBS(source, from, stop);
}

platform::PicturePtr ModulateResult(const platform::PicturePtr& source, int32_t brightness,
                                    int32_t saturation, int32_t hue,
                                    const plugins::StopMBS& stop) {
  // Sliders become signed fractions around no change: brightness 150 gives 0.5, saturation 0 gives
  // -1.0, hue -90 gives -0.5. The divisors are doubles because integer division would drop the
  // fraction.
  return plugins::ModulateMBS(source, (brightness - 100) / 100.0, (saturation - 100) / 100.0,
                              hue / 180.0, stop);
}

}  // namespace filters
