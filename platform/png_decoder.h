#pragma once
// Our own reader of PNG data, over the PNG library: the picture alone, its transparency as a mask.
// What it costs follows the picture's size, whatever the file holds besides: text, colour
// profiles and other chunks that change no pixel are passed over unread (compressed ones could
// inflate to far more than the picture), and the image data is inflated only as far as the
// picture needs, however much more the stream would give.
#include <cstdint>
#include <string_view>

#include "platform/picture.h"

namespace platform {

// nullptr for damaged data or a picture of more than maxPixels.
PicturePtr DecodePng(std::string_view bytes, std::int64_t maxPixels);

}  // namespace platform
