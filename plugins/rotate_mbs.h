#pragma once
// Turning a picture by any angle.
#include "platform/color.h"
#include "platform/picture.h"

namespace plugins {

// The picture turned by angle degrees, positive clockwise as seen on the screen, in a new picture
// as large as the turned picture's bounding box. Each pixel is sampled bilinearly from the source;
// the area the source does not cover is the background colour, blended at the picture's edges.
// A mask turns with the pixels, the uncovered area opaque. Whole quarter turns are exact; an angle
// of 0 (or NaN or an infinity) gives a copy. nullptr when the box is past the platform's picture
// limits. A nil source throws NilObjectException.
platform::PicturePtr RotateMBS(const platform::PicturePtr& picture, double angle,
                               platform::Color background);

}  // namespace plugins
