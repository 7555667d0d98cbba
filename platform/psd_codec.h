#pragma once
// Our own reader and writer of layered-image documents ("8BPS"): the composite image of 8- or
// 16-bit greyscale, RGB and RGBA files, raw or run-length encoded; written as plain 8-bit RGB, with
// a fourth (alpha) channel when the picture has a mask.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace platform {

struct PsdHeader {
  int channels = 0;
  int width = 0;
  int height = 0;
  int depth = 0;
  int colorMode = 0;
};

// The header when it is valid and within the limits (nullopt otherwise).
std::optional<PsdHeader> ReadPsdHeader(std::string_view bytes, std::int64_t maxPixels);
PicturePtr DecodePsd(std::string_view bytes, std::int64_t maxPixels);
std::string EncodePsd(const Picture& picture, bool withMask = true);

}  // namespace platform
