#include <gtest/gtest.h>

#include <string>

#include "imaging/filters/adjustments.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;
using platform::PicturePtr;

namespace {

TEST(FilterAdjustments, ChannelRemapEqualsTheCommandAndEmptyColumnsGiveZero) {
  ASSERT_EQ(Shell("command -v convert >/dev/null"), 0) << "ImageMagick is not installed";
  const std::string dir = testsupport::ScratchDir("filters-remap");
  const PicturePtr src = Noise(64, 48, 5);
  WritePng(src, dir + "/in.png");
  // Red from blue, green from green, blue from red.
  const bool swap[3][3] = {{false, false, true}, {false, true, false}, {true, false, false}};
  WritePng(filters::RGBConvertResult(src, swap), dir + "/ours.png");
  ASSERT_EQ(Shell("convert '" + dir + "/in.png' -separate -swap 0,2 -combine '" + dir + "/ref.png'"), 0);
  EXPECT_EQ(MaxDifference(picturetest::ConvertPixels(dir + "/ours.png", dir),
                          picturetest::ConvertPixels(dir + "/ref.png", dir)),
            0);

  // Green empty; red ticks two sources and takes the lower.
  const bool partial[3][3] = {{false, true, true}, {false, false, false}, {false, false, true}};
  PicturePtr out = filters::RGBConvertResult(src, partial);
  auto si = src->RGBSurface(), so = out->RGBSurface();
  for (int y = 0; y < 48; y += 7)
    for (int x = 0; x < 64; x += 5) {
      const platform::Color a = si->Pixel(x, y), b = so->Pixel(x, y);
      ASSERT_EQ(platform::ColorRed(b), platform::ColorGreen(a));
      ASSERT_EQ(platform::ColorGreen(b), 0);
      ASSERT_EQ(platform::ColorBlue(b), platform::ColorBlue(a));
    }
}

TEST(FilterAdjustments, ContrastThenBrightness) {
  const PicturePtr src = platform::Picture::New(4, 1);
  auto s = src->RGBSurface();
  const int in[4] = {0, 100, 128, 250};
  for (int x = 0; x < 4; ++x) s->SetPixel(x, 0, platform::RGB(in[x], in[x], in[x]));
  struct Case {
    int contrast, brightness, type;
    int out[4];
  } cases[] = {
      {0, 0, 0, {0, 100, 128, 250}},
      {100, 0, 0, {0, 72, 128, 255}},     // (v - 128) * 2 + 128
      {0, 20, 0, {20, 120, 148, 255}},    // v + 20
      {0, -51, 1, {0, 80, 102, 200}},     // v * 0.8
      {0, 20, 2, {0, 100, 128, 250}},     // no brightness kind
      {-255, 10, 0, {138, 138, 138, 138}},  // flat grey, then brighter
  };
  for (const Case& c : cases) {
    PicturePtr out = filters::BrightnessResult(src, c.contrast, c.brightness, c.type);
    auto o = out->RGBSurface();
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(platform::ColorRed(o->Pixel(x, 0)), c.out[x])
          << c.contrast << " " << c.brightness << " " << c.type << " at " << in[x];
  }
}

}  // namespace
