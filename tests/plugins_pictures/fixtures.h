#pragma once
// Pictures for the picture-operation tests, and the command-line tools that check them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/picture.h"
#include "plugins/picture_plugins.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/test_support.h"

namespace picopstest {

using picturetest::ReadFile;
using picturetest::Shell;
using picturetest::WriteFile;

// Fails the test when a tool the installer provides is missing.
inline ::testing::AssertionResult HaveTool(const std::string& tool) {
  if (Shell("command -v " + tool + " >/dev/null") == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << tool << " is not installed (scripts/install-deps.sh installs it)";
}

// A picture of pseudo-random colours (the same for the same seed); with masked, a mask of
// pseudo-random levels with fully opaque and fully transparent pixels among them.
inline platform::PicturePtr Noise(int width, int height, std::uint32_t seed, bool masked = false) {
  auto pic = platform::Picture::New(width, height);
  auto s = pic->RGBSurface();
  std::uint32_t v = seed * 2654435761u + 1;
  auto next = [&v] {
    v ^= v << 13;
    v ^= v >> 17;
    v ^= v << 5;
    return v;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s->SetPixel(x, y, next() & 0xFFFFFF);
  if (masked) {
    auto ms = pic->Mask(true)->RGBSurface();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        int level = int(next() % 300);
        level = level > 255 ? (level > 277 ? 255 : 0) : level;
        ms->SetPixel(x, y, platform::RGB(level, level, level));
      }
  }
  return pic;
}

// Writes the picture (its mask as alpha) as a PNG file.
inline void WritePng(const platform::PicturePtr& pic, const std::string& path) {
  WriteFile(path, plugins::PictureToPNGStringMBS(pic, 0));
}

}  // namespace picopstest
