/*
 * Checks the picture adjustments pixel by pixel: remapping channels, contrast with brightness, and
 * modulation of hue, saturation and value. The expected pixels come from outside the filters:
 * ImageMagick for the remap, a small table worked out by hand for contrast, and a Python script
 * using colorsys for the modulation. One test looks at control instead of colour, passing a stop
 * callback to filters working on a large picture and noting how often and on which thread it is
 * asked.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

#include "imaging/filters/adjustments.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;
using platform::PicturePtr;

namespace {

TEST(FilterAdjustments, ChannelRemapEqualsTheCommandAndEmptyColumnsGiveZero) {
  ASSERT_EQ(Shell("command -v convert >/dev/null"), 0) << "ImageMagick is not installed";
  const std::string dir = testsupport::ScratchDir("filters-remap");
  // Red from blue, green from green, blue from red; the large picture is worked in bands.
  const bool swap[3][3] = {{false, false, true}, {false, true, false}, {true, false, false}};
  // The same comparison for a small and a large size, so that a seam or a missed row between bands
  // would show as a difference.
  for (auto [w, h] : {std::pair{64, 48}, std::pair{1100, 901}}) {
    const PicturePtr big = Noise(w, h, 5);
    WritePng(big, dir + "/in.png");
    WritePng(filters::RGBConvertResult(big, swap), dir + "/ours.png");
    // -separate gives one grey image per channel, and exchanging the first with the third before
    // -combine swaps red and blue.
    ASSERT_EQ(Shell("convert '" + dir + "/in.png' -separate -swap 0,2 -combine '" + dir + "/ref.png'"), 0);
    EXPECT_EQ(MaxDifference(picturetest::ConvertPixels(dir + "/ours.png", dir),
                            picturetest::ConvertPixels(dir + "/ref.png", dir)),
              0)
        << w << "x" << h;
  }
  const PicturePtr src = Noise(64, 48, 5);

  // Green empty; red ticks two sources and takes the lower.
  const bool partial[3][3] = {{false, true, true}, {false, false, false}, {false, false, true}};
  // The first index is the result's channel and the second the source's. Row 0 ticks green and
  // blue, and red must equal the source's green: the lower index wins, not the lower value.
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
  // One grey level per pixel, so each column of the table follows one input value and reading red
  // alone is enough.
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
  // The last case fixes the order of the steps: contrast -255 flattens everything to 128 and
  // brightness then adds 10, giving 138. With brightness first the result would be 128. In the
  // second case 250 comes to 372 and 0 to -128, which are cut to 255 and 0.
  for (const Case& c : cases) {
    PicturePtr out = filters::BrightnessResult(src, c.contrast, c.brightness, c.type);
    auto o = out->RGBSurface();
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(platform::ColorRed(o->Pixel(x, 0)), c.out[x])
          << c.contrast << " " << c.brightness << " " << c.type << " at " << in[x];
  }
}

// A large picture is worked in bands on workers; the stop is asked only on the caller's thread,
// and once it says so the work is given up.
TEST(FilterAdjustments, StopGivesUpALargePicture) {
  const PicturePtr src = platform::Picture::New(2000, 1500);
  const auto caller = std::this_thread::get_id();
  int asked = 0;
  bool elsewhere = false;
  // Makes a callback that says no n times and yes from then on. n is copied because it ends with
  // this call, while the counter and the thread flag are shared with the test.
  auto stopAfter = [&](int n) {
    return [&, n] {
      elsewhere = elsewhere || std::this_thread::get_id() != caller;
      return ++asked > n;
    };
  };
  // With 0 the very first question is answered with stop, and the filter returns null instead of a
  // half-done picture.
  EXPECT_EQ(filters::BrightnessResult(src, 50, 0, 0, stopAfter(0)), nullptr);
  const bool never[3][3] = {{true, false, false}, {false, true, false}, {false, false, true}};
  // Without this the count left by the first run would satisfy the check below even if the remap
  // never asked.
  asked = 0;
  PicturePtr whole = filters::RGBConvertResult(src, never, stopAfter(1000000));
  ASSERT_NE(whole, nullptr);
  EXPECT_GE(asked, 1);
  EXPECT_FALSE(elsewhere);
  // The matrix maps each channel to itself and a new picture is white, so the last pixel of the
  // last row must come out white as well.
  EXPECT_EQ(whole->RGBSurface()->Pixel(1999, 1499), platform::RGB(255, 255, 255));
}

// Python's colorsys as the oracle, hue wrapped, saturation and value clamped.
TEST(FilterAdjustments, ModulationMatchesColorsys) {
  const std::string dir = testsupport::ScratchDir("filters-modulate");
  const PicturePtr src = Noise(16, 8, 6);
  struct Case {
    int brightness, saturation, hue;
  } cases[] = {{100, 100, 0}, {130, 60, 90}, {40, 180, -180}, {70, 200, 150}, {200, 0, -45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.brightness) + " " + std::to_string(c.saturation) + " " +
                 std::to_string(c.hue));
    PicturePtr out = filters::ModulateResult(src, c.brightness, c.saturation, c.hue);
    std::string rows;
    auto si = src->RGBSurface(), so = out->RGBSurface();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) {
        // Each line of the file holds six numbers, the source's red, green and blue and then the
        // result's, which is how the script splits them.
        for (platform::Color p : {si->Pixel(x, y), so->Pixel(x, y)})
          rows += std::to_string(platform::ColorRed(p)) + " " + std::to_string(platform::ColorGreen(p)) +
                  " " + std::to_string(platform::ColorBlue(p)) + " ";
        rows += "\n";
      }
    WriteFile(dir + "/pixels.txt", rows);
    // The sliders become offsets on colorsys's scale of 0 to 1: saturation 60 gives -0.4 and hue
    // 90 gives 0.5, half a turn. Hue -180 gives -1.0, which the modulo brings back to the same
    // hue.
    const std::string script =
        "import colorsys,sys\n"
        "dv,ds,dh=" + std::to_string((c.brightness - 100) / 100.0) + "," +
        std::to_string((c.saturation - 100) / 100.0) + "," + std::to_string(c.hue / 180.0) + "\n"
        "worst=0\n"
        "for line in open(sys.argv[1]):\n"
        "  v=[int(t) for t in line.split()]\n"
        "  h,s,l=colorsys.rgb_to_hsv(v[0]/255,v[1]/255,v[2]/255)\n"
        "  h=(h+dh)%1.0; s=min(max(s+ds,0),1); l=min(max(l-dv,0),1)\n"
        "  e=[round(t*255) for t in colorsys.hsv_to_rgb(h,s,l)]\n"
        "  worst=max([worst]+[abs(a-b) for a,b in zip(e,v[3:])])\n"
        "print(worst)\n";
    WriteFile(dir + "/oracle.py", script);
    const std::string worst =
        testsupport::ShellOutput("/usr/bin/python3 '" + dir + "/oracle.py' '" + dir + "/pixels.txt'");
    // If Python fails there is no number to read, and std::stoi would throw on the empty text.
    ASSERT_FALSE(worst.empty());
    EXPECT_LE(std::stoi(worst), 1) << worst;
  }
}

}  // namespace
