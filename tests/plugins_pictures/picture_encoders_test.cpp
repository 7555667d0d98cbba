/*
 * Encodes noise pictures and lets independent readers judge the bytes. A table pairs an encoder
 * with what identify and tiffinfo must report, and the pixels are compared both as ImageMagick
 * reads them and as the platform's own decoder does. Further tests cover refused formats, null
 * pictures, and whether a picture gives the same bytes when fresh heap memory holds different
 * values.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/picture_codecs.h"
#include "plugins/picture_encoders.h"
#include "plugins/picture_ops.h"
#include "plugins/picture_plugins.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;
using picturetest::ConvertPixels;
using picturetest::MaxDifference;
using picturetest::OurPixels;
using platform::PicturePtr;

namespace {

class PictureEncoders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"convert", "identify", "tiffinfo"}) ASSERT_TRUE(HaveTool(tool));
    dir = testsupport::ScratchDir("plugins-picture-encoders");
  }
  std::string dir;
};

struct Case {
  const char* name;
  const char* file;
  std::function<std::string(const PicturePtr&)> encode;
  bool greySource;      // the source is made grey first (as the picture path does)
  const char* magick;   // identify's %m
  const char* quality;  // identify's %Q, or nullptr
  bool alpha;           // transparency kept
  const char* tiff;     // what tiffinfo must say, or nullptr
  int tolerance;        // largest pixel difference read back; -1: not compared
};

TEST_F(PictureEncoders, WriteWhatOtherReadersSee) {
  auto with = [](const char* codec, int depth) {
    return [=](const PicturePtr& p) { return plugins::PictureToStringMBS(p, codec, 1024, depth); };
  };
  auto file = [](const char* type) {
    return [=](const PicturePtr& p) { return plugins::PictureToFileStringMBS(p, type, 1024); };
  };
  const std::vector<Case> cases = {
      {"jpeg", "a.jpg", [](const PicturePtr& p) { return plugins::PictureToJPEGStringMBS(p, 75); },
       false, "JPEG", "75", false, nullptr, -1},
      {"tiff colour", "a.tif", with("TIFF", 24), false, "TIFF", nullptr, true,
       "Samples/Pixel: 4", 0},
      {"tiff grey", "g.tif", with("TIFF", 40), true, "TIFF", nullptr, false, "Samples/Pixel: 1", 0},
      {"tiff grey masked", "gm.tif", with("TIFF", 40), true, "TIFF", nullptr, true,
       "Samples/Pixel: 4", 0},
      {"gif colour", "a.gif", with("gif ", 24), false, "GIF", nullptr, false, nullptr, 0},
      {"gif grey", "g.gif", with("gif ", 40), true, "GIF", nullptr, false, nullptr, 0},
      {"psd", "a.psd", file("8BPS"), false, "PSD", nullptr, false, nullptr, 0},
      {"bmp", "a.bmp", file("BMPf"), false, "BMP3", nullptr, false, nullptr, 0},
  };
  // 200 pixels: few enough colours for a GIF palette to hold them all.
  const PicturePtr masked = Noise(20, 10, 9, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case works on a picture of its own, since masks are taken off src below and masked has
    // to keep its mask for the following cases.
    PicturePtr src = c.greySource ? plugins::GrayScaleMBS(masked) : masked->Clone();
    // Only the TIFF case that expects no alpha loses its mask before encoding. The JPEG, GIF, PSD
    // and BMP cases go in with the mask still on and must come out with %A as False, so they also
    // check that the encoder leaves the mask out.
    if (!c.alpha && c.tiff) src->SetMask(nullptr);
    const std::string path = dir + "/" + c.file;
    const std::string bytes = c.encode(src);
    ASSERT_FALSE(bytes.empty());
    WriteFile(path, bytes);
    auto id = [&](const char* format) {
      return testsupport::ShellOutput("identify -format '" + std::string(format) + "' '" + path + "'");
    };
    EXPECT_EQ(id("%m"), c.magick);
    if (c.quality) {
      EXPECT_EQ(id("%Q"), c.quality);
    }
    EXPECT_EQ(id("%A"), c.alpha ? "True" : "False");
    if (c.greySource) {
      EXPECT_EQ(id("%[type]"), c.alpha ? "GrayscaleAlpha" : "Grayscale");
      if (c.tiff) {
        // With alpha the grey TIFF has four samples, three of them colour, so its colorspace reads
        // sRGB although its pixels are still grey.
        EXPECT_EQ(id("%[colorspace]"), c.alpha ? "sRGB" : "Gray");
      }
    }
    EXPECT_EQ(id("%z"), "8");
    if (c.tiff) {
      const std::string info = testsupport::ShellOutput("tiffinfo '" + path + "' 2>&1");
      EXPECT_NE(info.find(c.tiff), std::string::npos) << info;
      EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
      if (c.alpha) {
        EXPECT_NE(info.find("unassoc-alpha"), std::string::npos) << info;
      }
    }
    if (c.tolerance >= 0) {
      // A file without alpha reads back opaque, so the mask has to go before the comparison, but
      // only after encoding, or the encoder would never have met it.
      if (!c.alpha) src->SetMask(nullptr);
      EXPECT_LE(MaxDifference(OurPixels(*src), ConvertPixels(path, dir)), c.tolerance);
      // The clip reads its own bytes back through the platform's decoders.
      PicturePtr back = platform::DecodePicture(bytes);
      ASSERT_TRUE(back);
      EXPECT_LE(MaxDifference(OurPixels(*src), OurPixels(*back)), c.tolerance);
    }
  }
}

TEST_F(PictureEncoders, OpaqueFormsAndRefusals) {
  const PicturePtr opaque = Noise(9, 7, 10);
  // A TIFF without a mask is three samples; a given mask of another size is not written.
  const PicturePtr wrongMask = Noise(3, 3, 11, true)->Mask();
  for (const PicturePtr& mask : {PicturePtr(), wrongMask}) {
    WriteFile(dir + "/o.tif", plugins::PictureToStringMBS(opaque, mask, "TIFF", 1024, 24));
    const std::string info = testsupport::ShellOutput("tiffinfo '" + dir + "/o.tif' 2>&1");
    EXPECT_NE(info.find("Samples/Pixel: 3"), std::string::npos) << info;
  }
  // BMP: 24 bits a pixel in the information header.
  const std::string bmp = plugins::PictureToFileStringMBS(opaque, "BMPf", 1024);
  ASSERT_GT(bmp.size(), 30u);
  // The file header takes 14 bytes and the bit count lies 14 bytes into the information header,
  // hence bytes 28 and 29, low byte first: 0x18 and 0 make 24. The casts keep a signed char from
  // extending its sign.
  EXPECT_EQ(std::uint8_t(bmp[28]) | std::uint8_t(bmp[29]) << 8, 24);
  // A format the function does not write gives an empty string, while a null picture throws. The
  // two functions take different codes: one writes a GIF under "gif ", the other refuses "GIFf".
  EXPECT_TRUE(plugins::PictureToStringMBS(opaque, "PNGf", 1024, 24).empty());
  EXPECT_TRUE(plugins::PictureToFileStringMBS(opaque, "GIFf", 1024).empty());
  EXPECT_THROW(plugins::PictureToJPEGStringMBS(nullptr), platform::NilObjectException);
  EXPECT_THROW(plugins::PictureToStringMBS(nullptr, "TIFF", 0, 24), platform::NilObjectException);
  EXPECT_THROW(plugins::PictureToFileStringMBS(nullptr, "BMPf", 0), platform::NilObjectException);
}

// Fills every block the heap hands out with a byte of its own while it lives (0 would leave the
// heap as it is), so that bytes an encoder leaves unwritten differ from one encode to the next.
class HeapFill {
 public:
  // glibc fills newly allocated blocks with the complement of this byte and freed ones with the
  // byte itself, for the whole process; calloc'd memory stays zero.
  explicit HeapFill(int byte) { mallopt(M_PERTURB, byte); }
  ~HeapFill() { mallopt(M_PERTURB, 0); }
};

TEST_F(PictureEncoders, BytesDependOnThePictureAloneNotOnTheHeap) {
  using Encode = std::function<std::string(const PicturePtr&)>;
  const std::vector<std::pair<const char*, Encode>> encoders = {
      {"jpeg", [](const PicturePtr& p) { return plugins::PictureToJPEGStringMBS(p, 75); }},
      {"tiff", [](const PicturePtr& p) { return plugins::PictureToStringMBS(p, "TIFF", 1024, 24); }},
      {"tiff grey", [](const PicturePtr& p) { return plugins::PictureToStringMBS(p, "TIFF", 1024, 40); }},
      {"gif", [](const PicturePtr& p) { return plugins::PictureToStringMBS(p, "gif ", 1024, 24); }},
      {"psd", [](const PicturePtr& p) { return plugins::PictureToFileStringMBS(p, "8BPS", 1024); }},
      {"bmp", [](const PicturePtr& p) { return plugins::PictureToFileStringMBS(p, "BMPf", 1024); }},
      {"png", [](const PicturePtr& p) { return plugins::PictureToPNGStringMBS(p, 0); }},
      // The export's own encodes.
      {"export tiff", [](const PicturePtr& p) { return platform::EncodePicture(*p, platform::PictureFormat::TIFF); }},
      {"export jpeg", [](const PicturePtr& p) { return platform::EncodePicture(*p, platform::PictureFormat::JPEG); }},
      {"export psd", [](const PicturePtr& p) { return platform::EncodePicture(*p, platform::PictureFormat::PSD); }},
      {"export bmp", [](const PicturePtr& p) { return platform::EncodePicture(*p, platform::PictureFormat::BMP); }},
  };
  // Odd widths: rows and blocks whose ends are padded.
  for (int width : {31, 33})
    for (bool masked : {false, true}) {
      // At 24 bits a 31-pixel row is 93 bytes, which BMP pads to 96, and a 33-pixel row is 99,
      // padded to 100. Seven rows also leave the last line of an 8x8 JPEG block to be filled.
      const PicturePtr src = Noise(width, 7, std::uint32_t(width), masked);
      for (const auto& [name, encode] : encoders) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(width) + (masked ? " masked" : ""));
        std::string first, second;
        {
          // 0x5A and 0xA5 differ in every bit, so a byte taken from unwritten memory differs
          // between the rounds. The inner blocks end the fill before the strings are compared.
          HeapFill fill(0x5A);
          first = encode(src);
        }
        {
          HeapFill fill(0xA5);
          second = encode(src);
        }
        ASSERT_FALSE(first.empty());
        // The search stops at the end of the shorter string, so both iterators must be at their
        // ends: a string that is merely the start of the other fails too.
        const auto [a, b] = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
        EXPECT_TRUE(a == first.end() && b == second.end())
            << "the bytes differ from " << (a - first.begin()) << " of " << first.size() << " on";
      }
    }
}

}  // namespace
