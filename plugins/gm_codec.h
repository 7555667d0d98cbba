#pragma once
// File bytes written by the image library (TIFF and GIF), for the encoders of this folder.
#include <string>

#include "platform/picture.h"

namespace plugins::gm {

// format "TIFF" or "GIF". The mask (may be nullptr; of the picture's size) becomes alpha where the
// format keeps it (TIFF). Grey writes 8-bit grey (RGBA of grey colours
// when there is alpha to keep). Empty bytes on any failure.
std::string Encode(const platform::PicturePtr& picture, const platform::Picture* mask,
                   const char* format, bool grey);

}  // namespace plugins::gm
