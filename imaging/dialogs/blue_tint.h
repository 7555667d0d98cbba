#pragma once
// The blue-tint removal of the tint dialog: every near-grey pixel (all three channels within
// `effect` of each other) has its red set to the smaller of green and blue, then every pixel's
// brightness (HSV value) is multiplied by 1 + value / 100, held at full brightness.
#include <cstdint>

#include "platform/color.h"
#include "platform/picture.h"

namespace blue_tint {

// One pixel.
platform::Color Pixel(platform::Color c, double effect, double factor);

// A new picture of the source's size, 24 bits deep, without a mask; the source is not changed.
// Inside a cooperative thread it gives way between rows whenever its time slice is used up.
// A nil source throws NilObjectException.
platform::PicturePtr Apply(const platform::PicturePtr& source, double effect, int32_t value);

}  // namespace blue_tint
