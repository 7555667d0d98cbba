#pragma once
// The plug-in pack's picture encoders beside PNG (plugins/picture_plugins.h): JPEG, TIFF, GIF,
// layered-image documents and BMP, all in memory. Each returns the file bytes, or empty bytes when
// the picture cannot be encoded that way (an unknown codec or file type included); a nil picture
// throws NilObjectException. Transparency: TIFF writes the mask as alpha; JPEG, GIF, "8BPS" and
// BMP are written opaque. A mask of another size than the picture is not written.
#include <string>

#include "platform/picture.h"

namespace plugins {

using platform::PicturePtr;

// Baseline JPEG at the given quality (0..100; 75 is the clip default), 4:2:0 chroma, opaque.
std::string PictureToJPEGStringMBS(const PicturePtr& picture, int quality = 75);

// codec "TIFF" (LZW) or "gif " (four characters, the last a blank; up to 256 colours). depth 40
// writes 8-bit grey (a TIFF with a mask: RGBA of grey colours, since the platform's TIFF
// reader drops the alpha of a grey file), any other depth (24) 8-bit colour.
// quality is accepted for the call's sake.
// The picture's own mask is used; the second form uses the given one (nullptr: opaque).
std::string PictureToStringMBS(const PicturePtr& picture, const std::string& codec, int quality,
                               int depth);
std::string PictureToStringMBS(const PicturePtr& picture, const PicturePtr& mask,
                               const std::string& codec, int quality, int depth);

// fileType "8BPS" (a layered-image document of 8-bit RGB) or "BMPf" (24-bit BMP). quality is
// accepted for the call's sake.
std::string PictureToFileStringMBS(const PicturePtr& picture, const std::string& fileType,
                                   int quality);

}  // namespace plugins
