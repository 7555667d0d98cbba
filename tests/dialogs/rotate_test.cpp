#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/exceptions.h"
#include "plugins/picture_ops.h"
#include "plugins/rotate_mbs.h"
#include "tests/plugins_pictures/fixtures.h"

using picturetest::ConvertPixels;
using picturetest::OurPixels;
using platform::PicturePtr;
using platform::RGB;

namespace {

// Smooth colours with a few sharp bars, so that both the sense of the turn and the sampling show.
PicturePtr Pattern(int w, int h) {
  auto pic = platform::Picture::New(w, h);
  auto s = pic->RGBSurface();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int r = x * 255 / w, g = y * 255 / h, b = 128 + int(100 * std::sin(x * 0.05));
      if (x < w / 5 && y < h / 4) r = g = b = 255;  // a white block at the top left
      s->SetPixel(x, y, RGB(r, g, b));
    }
  return pic;
}

// Root mean square difference (0..1) of two pictures laid centre on centre, over our extent.
double CentredRmse(const picturetest::Pixels& ours, const picturetest::Pixels& theirs) {
  const int ox = (theirs.width - ours.width) / 2, oy = (theirs.height - ours.height) / 2;
  double sum = 0;
  long n = 0;
  for (int y = 0; y < ours.height; ++y)
    for (int x = 0; x < ours.width; ++x) {
      const int tx = x + ox, ty = y + oy;
      if (tx < 0 || ty < 0 || tx >= theirs.width || ty >= theirs.height) continue;
      for (int c = 0; c < 3; ++c) {
        const double d = (ours.rgba[4 * (y * ours.width + x) + c] - theirs.rgba[4 * (ty * theirs.width + tx) + c]) / 255.0;
        sum += d * d;
        ++n;
      }
    }
  return n ? std::sqrt(sum / n) : 1.0;
}

TEST(RotateMBS, MatchesConvertClockwiseOnABlackBackground) {
  ASSERT_TRUE(picopstest::HaveTool("convert"));
  const std::string dir = testsupport::ScratchDir("dialogs-rotate");
  PicturePtr src = Pattern(120, 80);
  PicturePtr before = src->Clone();
  picopstest::WritePng(src, dir + "/in.png");
  for (double angle : {30.0, -30.0, 45.0, 135.0, 200.0, 359.0}) {
    SCOPED_TRACE(angle);
    ASSERT_EQ(picturetest::Shell("convert '" + dir + "/in.png' -background black -rotate " +
                                 std::to_string(angle) + " '" + dir + "/ref.png'"), 0);
    auto theirs = ConvertPixels(dir + "/ref.png", dir);
    PicturePtr out = plugins::RotateMBS(src, angle, 0);
    ASSERT_TRUE(out);
    // The exact bounding box; convert pads its box by up to three pixels.
    const double a = angle * M_PI / 180;
    EXPECT_NEAR(out->Width(), 120 * std::fabs(std::cos(a)) + 80 * std::fabs(std::sin(a)), 1.0);
    EXPECT_NEAR(out->Height(), 120 * std::fabs(std::sin(a)) + 80 * std::fabs(std::cos(a)), 1.0);
    EXPECT_LE(std::abs(theirs.width - out->Width()), 3);
    EXPECT_LE(std::abs(theirs.height - out->Height()), 3);
    EXPECT_LT(CentredRmse(OurPixels(*out), theirs), 0.06);
  }
  EXPECT_TRUE(src->SamePixels(*before));
}

TEST(RotateMBS, QuarterTurnsExactCornersInTheBackgroundAndLimits) {
  PicturePtr src = picopstest::Noise(9, 5, 3, true);
  EXPECT_TRUE(plugins::RotateMBS(src, 90, 0)->SamePixels(*plugins::Rotate270MBS(src)));
  EXPECT_TRUE(plugins::RotateMBS(src, -90, 0)->SamePixels(*plugins::Rotate90MBS(src)));
  EXPECT_TRUE(plugins::RotateMBS(src, 540, 0)->SamePixels(*plugins::Rotate180MBS(src)));
  for (double a : {0.0, 360.0, std::nan(""), std::numeric_limits<double>::infinity()}) EXPECT_TRUE(plugins::RotateMBS(src, a, 0)->SamePixels(*src));

  // A flat picture turned by 45 degrees: the corners of the box take the background, the middle
  // keeps the colour, a mask turns along with the uncovered area opaque.
  auto flat = platform::Picture::New(40, 40);
  auto g = flat->Graphics();
  g->ForeColor = RGB(10, 200, 30);
  g->FillRect(0, 0, 40, 40);
  auto m = flat->Mask(true)->Graphics();
  m->ForeColor = RGB(255, 255, 255);
  m->FillRect(0, 0, 40, 40);
  PicturePtr out = plugins::RotateMBS(flat, 45, RGB(0, 0, 255));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Width(), 57);
  auto s = out->RGBSurface();
  EXPECT_EQ(s->Pixel(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(s->Pixel(56, 56), RGB(0, 0, 255));
  EXPECT_EQ(s->Pixel(28, 28), RGB(10, 200, 30));
  ASSERT_TRUE(out->HasMask());
  EXPECT_EQ(out->Mask()->RGBSurface()->Pixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(out->Mask()->RGBSurface()->Pixel(28, 28), RGB(255, 255, 255));

  EXPECT_THROW(plugins::RotateMBS(nullptr, 30, 0), platform::NilObjectException);
  // 32767 x 1 turned by 45 degrees needs a box far past the pixel budget.
  EXPECT_EQ(plugins::RotateMBS(platform::Picture::New(32767, 1), 45, 0), nullptr);
}

}  // namespace
