#pragma once
// PNG bytes seen and written without Qt's reader and writer: whether a file can carry transparency
// at all (from its chunks before the pixels), and a grey picture written as the grey picture it is.
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace plugins {

using platform::PicturePtr;

// False only for a PNG whose header and chunks before its pixels rule transparency out: a colour
// type without alpha (grey, colour or palette) and no transparency chunk. Bytes that are no PNG
// cannot give a mask either (false); a PNG whose chunks do not read plainly gives true, so the
// caller decodes it.
bool PNGMayHaveTransparency(std::string_view bytes);

// The picture as an 8-bit grey PNG: grey alone, or grey and alpha from the mask (nullptr or a mask
// of another size: opaque), with the resolution the platform's PNG writer gives. A reader sees the
// same pixels as in the colour PNG of the picture. Empty when a pixel is not grey (its three
// channels differ) or the picture cannot be encoded; a nil picture throws NilObjectException.
std::string GreyPNGString(const PicturePtr& picture, const PicturePtr& mask);

}  // namespace plugins
