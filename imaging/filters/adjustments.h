#pragma once
// The filter window's own adjustments: contrast and brightness (code 0) and channel remapping
// (code 1), each a new picture from the source and the values on show.
#include <cstdint>

#include "platform/picture.h"
#include "plugins/picture_tones.h"

namespace filters {

// Each gives up between rows, returning nullptr, once stop (when given) says so.

// Contrast -255 to 255 (as an amount of contrast / 100), brightness -255 to 255, absolute at
// brightnessType 0, linear at 1, none otherwise. 0 leaves its part out. The result has no mask.
platform::PicturePtr BrightnessResult(const platform::PicturePtr& source, int32_t contrast,
                                      int32_t brightness, int32_t brightnessType,
                                      const plugins::StopMBS& stop = {});

// ticked[output][source]: output channel 0 red, 1 green, 2 blue takes the lowest ticked source
// channel; an output with none ticked is 0.
platform::PicturePtr RGBConvertResult(const platform::PicturePtr& source, const bool ticked[3][3],
                                      const plugins::StopMBS& stop = {});

// Modulation sliders brightness 0-200 (100: none; above darkens), saturation 0-200 (100: none)
// and hue -180 to 180 (a whole turn at either end).
platform::PicturePtr ModulateResult(const platform::PicturePtr& source, int32_t brightness,
                                    int32_t saturation, int32_t hue,
                                    const plugins::StopMBS& stop = {});

}  // namespace filters
