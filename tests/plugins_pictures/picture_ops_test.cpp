/*
 * Checks the picture operations by giving the same job to ImageMagick's convert and comparing
 * pixels. Converted writes the picture as a PNG, applies the options and reads the result back, so
 * the expected pixels come from outside the code under test. A difference of 1 is allowed where
 * both sides round, none where pixels are only moved or copied. Several tests clone the source
 * first, to show that an operation leaves it alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/picture_codecs.h"
#include "plugins/picture_ops.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;
using picturetest::ConvertPixels;
using picturetest::MaxDifference;
using picturetest::OurPixels;
using platform::PicturePtr;

namespace {

class PictureOps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(HaveTool("convert"));
    dir = testsupport::ScratchDir("plugins-picture-ops");
  }
  // What convert makes of the picture with the options, as pixels.
  picturetest::Pixels Converted(const PicturePtr& pic, const std::string& options) {
    WritePng(pic, dir + "/in.png");
    EXPECT_EQ(Shell("convert '" + dir + "/in.png' " + options + " '" + dir + "/out.png'"), 0) << options;
    return ConvertPixels(dir + "/out.png", dir);
  }
  std::string dir;
};

TEST_F(PictureOps, TurnsAndMirrorsMatchConvertMaskIncluded) {
  struct Case {
    const char* options;
    std::function<PicturePtr(const PicturePtr&)> op;
  };
  // The names count counter-clockwise; convert's angles are clockwise.
  const std::vector<Case> cases = {
      {"-rotate 90", plugins::Rotate270MBS}, {"-rotate 180", plugins::Rotate180MBS},
      {"-rotate 270", plugins::Rotate90MBS}, {"-flop", plugins::HMirrorMBS},
      {"-flip", plugins::VMirrorMBS},
  };
  // Width and height differ, so a quarter turn that fails to swap them cannot pass.
  PicturePtr src = Noise(7, 5, 1, true);
  PicturePtr before = src->Clone();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    PicturePtr out = c.op(src);
    ASSERT_TRUE(out);
    EXPECT_EQ(MaxDifference(OurPixels(*out), Converted(src, c.options)), 0);
  }
  EXPECT_TRUE(src->SamePixels(*before));
  EXPECT_THROW(plugins::Rotate90MBS(nullptr), platform::NilObjectException);
}

TEST_F(PictureOps, GreyUsesTheLumaWeightsAndKeepsTheMask) {
  PicturePtr src = Noise(16, 8, 2, true);
  PicturePtr grey = plugins::GrayScaleMBS(src, 0);
  // The mask goes only after grey is made: convert then sees plain colours, while grey must still
  // have a mask of its own below.
  src->SetMask(nullptr);
  auto expected = Converted(src, "-fx '0.299*r+0.587*g+0.114*b' -depth 8");
  PicturePtr opaque = grey->Clone();
  opaque->SetMask(nullptr);
  EXPECT_LE(MaxDifference(OurPixels(*opaque), expected), 1);
  ASSERT_TRUE(grey->HasMask());
  EXPECT_THROW(plugins::GrayScaleMBS(src, 1), platform::UnsupportedFormatException);
}

TEST_F(PictureOps, ConvolutionsMatchConvertWithTheProductKernel) {
  struct Case {
    const char* name;
    double taps[3];
    const char* kernel;
  };
  // Each kernel is the product of the taps with themselves, as a horizontal and a vertical pass
  // together give: for blur 0.25*0.25 = 0.0625 in the corners, 0.25*0.5 = 0.125 at the sides and
  // 0.5*0.5 = 0.25 in the middle. Both kernels sum to 1, so flat areas keep their colour.
  const std::vector<Case> cases = {
      {"blur", {0.25, 0.5, 0.25}, "3x3: 0.0625,0.125,0.0625 0.125,0.25,0.125 0.0625,0.125,0.0625"},
      {"sharpen", {-0.25, 1.5, -0.25},
       "3x3: 0.0625,-0.375,0.0625 -0.375,2.25,-0.375 0.0625,-0.375,0.0625"},
  };
  // Noise, plus one white pixel on black in a corner (the border repeats the edge).
  PicturePtr src = Noise(12, 9, 3);
  auto s = src->RGBSurface();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) s->SetPixel(x, y, 0);
  s->SetPixel(1, 1, 0xFFFFFF);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plugins::PictureConvolutionMBS conv;
    for (int i = 0; i < 3; ++i) conv.HorizontalTap(i) = conv.VerticalTap(i) = c.taps[i];
    conv.TapCount = 3;
    conv.SourcePicture = src;
    ASSERT_TRUE(conv.Run(7));
    ASSERT_TRUE(conv.DestinationPicture);
    EXPECT_FALSE(conv.DestinationPicture->HasMask());
    auto expected = Converted(src, std::string("-virtual-pixel edge -define convolve:scale=1 "
                                               "-morphology Convolve '") + c.kernel + "'");
    EXPECT_LE(MaxDifference(OurPixels(*conv.DestinationPicture), expected), 1);
  }
  plugins::PictureConvolutionMBS blur;
  for (int i = 0; i < 3; ++i) blur.HorizontalTap(i) = blur.VerticalTap(i) = cases[0].taps[i];
  blur.SourcePicture = src;
  ASSERT_TRUE(blur.Run(1));  // red only
  auto d = blur.DestinationPicture->RGBSurface();
  // Green and blue are carried over from the source unfiltered. At the white pixel red is 0.25*255
  // = 63.75, so 64; at the corner diagonal to it 0.0625*255 = 15.9, so 16, as the repeated border
  // is black.
  EXPECT_EQ(d->Pixel(1, 1), platform::RGB(64, 255, 255));
  EXPECT_EQ(d->Pixel(0, 0), platform::RGB(16, 0, 0));
  EXPECT_THROW(blur.HorizontalTap(3), platform::OutOfBoundsException);
  blur.TapCount = 5;
  EXPECT_FALSE(blur.Run(7));
}

TEST_F(PictureOps, ColourMatrixMatchesConvertWithOffsetsAndClamping) {
  // Red-difference, luminance and blue-difference terms with offsets: values fall outside 0..255.
  const double m[3][4] = {{0.5, -0.42, -0.08, 0}, {0.3, 0.59, 0.11, 128}, {-0.17, -0.33, 0.5, 128}};
  plugins::PictureMatrix3DMBS mat;
  std::string im = "-color-matrix '";
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      mat.Matrix(x, y) = m[y][x];
      im += std::to_string(m[y][x]) + " ";
    }
    // The indexes swap roles here: a factor sits at (input channel, output channel), but an offset
    // at (output channel, 3).
    mat.Matrix(y, 3) = m[y][3];
    // convert wants six columns a row, red, green, blue, black, alpha and offset, and takes the
    // offset as a fraction of the full range: 128/255 is about 0.502.
    im += "0 0 " + std::to_string(m[y][3] / 255.0) + " ";
  }
  im += "0 0 0 1 0 0 0 0 0 0 1 0 0 0 0 0 0 1'";
  for (int y = 0; y < 3; ++y) mat.Matrix(3, y) = 0;  // accepted, not used
  PicturePtr src = Noise(10, 6, 4);
  mat.SourcePicture = src;
  ASSERT_TRUE(mat.Run());
  // Results out of range must clamp, not wrap: white makes green 255 + 128 = 383, held at 255, and
  // cyan makes red -0.5*255 = -127.5, held at 0.
  EXPECT_LE(MaxDifference(OurPixels(*mat.DestinationPicture), Converted(src, im)), 1);
  EXPECT_THROW(mat.Matrix(4, 0), platform::OutOfBoundsException);
  plugins::PictureMatrix3DMBS none;
  EXPECT_FALSE(none.Run());
}

TEST_F(PictureOps, TrimCutsThroughTheMaskOverWhite) {
  PicturePtr src = Noise(9, 7, 5, true);
  PicturePtr cut = plugins::TrimMBS(src, 2, 1, 4, 3);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->Depth(), 32);
  EXPECT_FALSE(cut->HasMask());
  EXPECT_LE(MaxDifference(OurPixels(*cut),
                          Converted(src, "-background white -flatten -crop 4x3+2+1 +repage")), 1);
  // Cut out of the screen: opaque, or transparent only where white; the whole picture and a part
  // of it, each a picture of its own.
  PicturePtr screen = Noise(9, 7, 6, true);
  auto sp = screen->RGBSurface();
  auto sm = screen->Mask()->RGBSurface();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      // Black in a mask shows the pixel and white hides it. With no levels between, nothing is
      // blended and the comparison below can demand equality.
      const bool shows = (x + y) % 3 != 0;
      sm->SetPixel(x, y, shows ? platform::RGB(0, 0, 0) : platform::RGB(255, 255, 255));
      if (!shows) sp->SetPixel(x, y, platform::RGB(255, 255, 255));
    }
  PicturePtr before = screen->Clone();
  for (auto [x, y, w, h] : std::vector<std::array<int, 4>>{{0, 0, 9, 7}, {2, 1, 4, 3}}) {
    PicturePtr part = plugins::TrimMBS(screen, x, y, w, h);
    ASSERT_TRUE(part);
    EXPECT_FALSE(part->HasMask());
    EXPECT_EQ(MaxDifference(OurPixels(*part), Converted(screen, "-background white -flatten -crop " + std::to_string(w) +
                                                                  "x" + std::to_string(h) + "+" + std::to_string(x) +
                                                                  "+" + std::to_string(y) + " +repage")), 0);
    // Writing into the cut shows whether it shares pixels with the screen, which is compared with
    // its copy after the loop.
    part->RGBSurface()->SetPixel(0, 0, platform::RGB(1, 2, 3));
  }
  EXPECT_TRUE(screen->SamePixels(*before));
  // Past the source's edge the cut is white.
  PicturePtr wide = plugins::TrimMBS(src, 8, 6, 3, 2);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->RGBSurface()->Pixel(1, 1), platform::RGB(255, 255, 255));
  // A negative origin, an empty size or one too large gives null, without an exception;
  // 60000x60000 is 3,600,000,000 pixels, more than a signed 32-bit int holds.
  for (auto [x, y, w, h] : std::vector<std::array<int, 4>>{
           {-1, 0, 2, 2}, {0, -1, 2, 2}, {0, 0, 0, 2}, {0, 0, 2, 0}, {0, 0, 60000, 60000}})
    EXPECT_EQ(plugins::TrimMBS(src, x, y, w, h), nullptr) << x << " " << y << " " << w << " " << h;
  EXPECT_EQ(plugins::TrimMBS(nullptr, 0, 0, 1, 1), nullptr);
}

TEST_F(PictureOps, TrimScaledIsTheScaledCut) {
  // A screen picture (black and white mask, white where nothing shows), one with grey levels, and
  // an opaque one.
  PicturePtr screen = Noise(301, 203, 8, true);
  {
    auto sm = screen->Mask()->RGBSurface();
    for (int y = 0; y < 203; ++y)
      for (int x = 0; x < 301; ++x) sm->SetPixel(x, y, (x / 7 + y / 5) % 3 ? 0x000000 : 0xFFFFFF);
  }
  for (const PicturePtr& src : {screen, Noise(301, 203, 9, true), Noise(301, 203, 10)}) {
    PicturePtr before = src->Clone();
    // The cuts cover shrinking, equal size, enlarging and, last, a part past both edges: 250+80 is
    // 330 of 301 columns and 180+40 is 220 of 203 rows.
    for (auto [x, y, w, h, tw, th] : std::vector<std::array<int, 6>>{{0, 0, 301, 203, 80, 54},
                                                                   {17, 9, 150, 120, 73, 80},
                                                                   {5, 6, 40, 30, 40, 30},
                                                                   {3, 2, 20, 10, 61, 37},
                                                                   {250, 180, 80, 40, 50, 25}}) {
      SCOPED_TRACE(::testing::Message() << x << "," << y << " " << w << "x" << h << " to " << tw << "x" << th);
      PicturePtr direct = plugins::TrimScaledMBS(src, x, y, w, h, tw, th);
      PicturePtr made = plugins::ScaleMBS(plugins::TrimMBS(src, x, y, w, h), tw, th, false, 0);
      ASSERT_TRUE(direct && made);
      EXPECT_FALSE(direct->HasMask());
      EXPECT_EQ(direct->Depth(), made->Depth());
      EXPECT_TRUE(direct->SamePixels(*made));
      direct->RGBSurface()->SetPixel(0, 0, platform::RGB(1, 2, 3));
    }
    EXPECT_TRUE(src->SamePixels(*before));
  }
  EXPECT_EQ(plugins::TrimScaledMBS(screen, -1, 0, 5, 5, 2, 2), nullptr);
  EXPECT_EQ(plugins::TrimScaledMBS(screen, 0, 0, 5, 5, 0, 2), nullptr);
  EXPECT_EQ(plugins::TrimScaledMBS(nullptr, 0, 0, 5, 5, 2, 2), nullptr);
}

TEST_F(PictureOps, ScaleMakesExactSizesWithinTheBudget) {
  PicturePtr src = Noise(5, 4, 6, true);
  PicturePtr big = plugins::ScaleMBS(src, 10, 8, false, 0);
  ASSERT_TRUE(big);
  // The ! makes convert ignore the proportions, and -sample picks pixels without blending, so
  // doubling 5x4 must repeat each pixel as a 2x2 block, mask included.
  EXPECT_EQ(MaxDifference(OurPixels(*big), Converted(src, "-sample 10x8!")), 0);
  ASSERT_TRUE(big->HasMask());
  EXPECT_EQ(plugins::ScaleMBS(src, 0, 8), nullptr);
  EXPECT_EQ(plugins::ScaleMBS(src, 8, -1), nullptr);
  // The limit outlives this test, so it is put back at the end. Keep to EXPECT until then: a
  // failing ASSERT would return and leave 1000 in force for later tests.
  const auto limit = platform::PictureDecodeLimit();
  platform::SetPictureDecodeLimit(1000);
  EXPECT_EQ(plugins::ScaleMBS(src, 40, 26), nullptr);  // 1040 pixels
  EXPECT_TRUE(plugins::ScaleMBS(src, 40, 25));
  // The trim is judged by the size asked for, again 1040 pixels, though the source has only 20;
  // 40x25 above passes because exactly 1000 is allowed.
  EXPECT_EQ(plugins::TrimMBS(src, 0, 0, 40, 26), nullptr);
  platform::SetPictureDecodeLimit(limit);
}

}  // namespace
