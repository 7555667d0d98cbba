// Grey PNGs of our own and the transparency test of a PNG's chunks, against ImageMagick: the colour
// type it reads from the file, and the pixels it reads compared with the colour PNG of the same
// picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture_codecs.h"
#include "plugins/png_bytes.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;
using platform::PicturePtr;

namespace {

class PngBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"convert", "identify", "compare"}) ASSERT_TRUE(HaveTool(tool));
    dir = testsupport::ScratchDir("plugins-png-bytes");
  }
  std::string Out(const std::string& cmd) { return testsupport::ShellOutput("(" + cmd + ") 2>&1"); }
  std::string dir;
};

// A grey copy of the picture (and of its mask, when it has one).
PicturePtr Grey(const PicturePtr& colour) {
  auto grey = colour->Clone();
  auto s = grey->RGBSurface();
  for (int y = 0; y < grey->Height(); ++y)
    for (int x = 0; x < grey->Width(); ++x) {
      const int v = platform::ColorGreen(s->Pixel(x, y));
      s->SetPixel(x, y, platform::RGB(v, v, v));
    }
  return grey;
}

TEST_F(PngBytes, GreyPicturesAreWrittenGreyAndReadAsTheColourFileOfThem) {
  struct Case {
    const char* name;
    PicturePtr picture;
    const char* colourType;  // identify's png:IHDR.color-type-orig; nullptr: no grey file made
  };
  auto oneOff = Grey(Noise(30, 20, 3));
  oneOff->RGBSurface()->SetPixel(29, 19, platform::RGB(10, 10, 11));
  const std::vector<Case> cases = {
      {"grey", Grey(Noise(61, 45, 1)), "0"},
      {"grey with a mask of every level", Grey(Noise(61, 45, 2, true)), "4"},
      {"colour", Noise(30, 20, 3), nullptr},
      {"grey but for one pixel", oneOff, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PicturePtr mask = c.picture->HasMask() ? c.picture->Mask(false) : nullptr;
    const std::string grey = plugins::GreyPNGString(c.picture, mask);
    if (!c.colourType) {
      EXPECT_TRUE(grey.empty());
      continue;
    }
    ASSERT_FALSE(grey.empty());
    WriteFile(dir + "/grey.png", grey);
    WritePng(c.picture, dir + "/colour.png");
    EXPECT_EQ(Out("identify -format '%[png:IHDR.color-type-orig] %z %wx%h' " + dir + "/grey.png"),
              std::string(c.colourType) + " 8 " + std::to_string(c.picture->Width()) + "x" +
                  std::to_string(c.picture->Height()));
    // Every channel, alpha included, as another reader sees it.
    EXPECT_EQ(Out("compare -metric AE " + dir + "/grey.png " + dir + "/colour.png null: ; true"), "0");
    EXPECT_LT(grey.size(), ReadFile(dir + "/colour.png").size());
    auto back = platform::DecodePicture(grey);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->SamePixels(*c.picture));
    EXPECT_EQ(back->HasMask(), mask != nullptr);
    // The same pixels give the same bytes.
    EXPECT_EQ(plugins::GreyPNGString(c.picture->Clone(), mask), grey);
  }
}

TEST_F(PngBytes, TransparencyIsRuledOutOnlyByTheHeaderAndChunks) {
  struct Case {
    const char* name;
    const char* convert;  // options before the output file
    const char* as;       // the output file's format prefix
    bool may;
  };
  const char* const clearPixel = "-alpha set -channel A -fx 'i==1&&j==1?0:1' +channel";
  const std::vector<Case> cases = {
      {"colour", "-size 8x8 gradient:red-blue -define png:color-type=2", "", false},
      {"grey", "-size 8x8 gradient:white-black -define png:color-type=0", "", false},
      {"palette", "-size 8x8 xc:red -fill blue -draw 'point 1,1' -define png:color-type=3", "", false},
      {"colour and alpha", "-size 8x8 xc:red -alpha set -channel A -fx 0.5 +channel -define png:color-type=6", "",
       true},
      {"grey and alpha", "-size 8x8 xc:gray -alpha set -channel A -fx 0.5 +channel -define png:color-type=4", "",
       true},
      {"palette with a clear colour", "-size 8x8 xc:red", "PNG8:", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string options = std::string(c.convert) + (*c.as ? std::string(" ") + clearPixel : "");
    ASSERT_EQ(Shell("convert " + options + " " + c.as + "'" + dir + "/t.png'"), 0);
    const std::string bytes = ReadFile(dir + "/t.png");
    EXPECT_EQ(plugins::PNGMayHaveTransparency(bytes), c.may);
    // What the decoder finds agrees where transparency is ruled out.
    if (!c.may) {
      auto decoded = platform::DecodePicture(bytes);
      ASSERT_TRUE(decoded);
      EXPECT_FALSE(decoded->HasMask());
    }
  }
  // Not a PNG: no mask either; a PNG cut inside its header: the decoder is to judge.
  EXPECT_FALSE(plugins::PNGMayHaveTransparency("GIF89a not a png at all"));
  ASSERT_EQ(Shell("convert -size 8x8 xc:red '" + dir + "/t.png'"), 0);
  EXPECT_TRUE(plugins::PNGMayHaveTransparency(ReadFile(dir + "/t.png").substr(0, 20)));
}

}  // namespace
