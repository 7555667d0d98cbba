/*
 * Checks the picture codecs against ImageMagick, so that a mistake shared by our own reader and
 * writer cannot hide. Files written by convert are decoded here and files encoded here are read by
 * convert, and the pixels are compared within a tolerance set for each case. Further tests cover
 * what pixels alone do not show: that equal pictures give equal PNG bytes, how a separate mask is
 * carried, and what happens to a JPEG cut short. All of them start from the rgb.png and rgba.png
 * that the fixture makes anew in a scratch folder.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture_codecs.h"
#include "plugins/picture_plugins.h"
#include "tests/pictures/picture_fixtures.h"

using namespace picturetest;
using platform::PictureFormat;

namespace {

class Codecs : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so a machine without convert
    // gives this one message instead of a string of failed commands.
    ASSERT_TRUE(HaveConvert()) << "ImageMagick's convert is not installed (scripts/install-deps.sh installs it)";
    dir = testsupport::ScratchDir("pictures-codecs");
    MakeSources(dir);
  }
  std::string dir;
};

struct DecodeCase {
  const char* name;
  const char* source;   // rgb.png or rgba.png
  const char* options;  // convert options before the output
  const char* file;
  PictureFormat format;
  // The largest difference accepted from MaxDifference. Lossless cases use 0, but so do not all:
  // the 16-bit ones and the big-endian TIFF with alpha are allowed 1.
  int tolerance;  // lossy formats
  bool masked;
};

}  // namespace

TEST_F(Codecs, DecodesWhatAnotherCodecWrote) {
  const std::vector<DecodeCase> cases = {
      {"png rgb", "rgb.png", "", "a.png", PictureFormat::PNG, 0, false},
      {"png rgba", "rgba.png", "", "b.png", PictureFormat::PNG, 0, true},
      {"png grey 16-bit", "rgb.png", "-colorspace Gray -depth 16", "c.png", PictureFormat::PNG, 1, false},
      {"png rgba 16-bit", "rgba.png", "-depth 16 -define png:color-type=6 -define png:bit-depth=16", "c16.png", PictureFormat::PNG, 1, true},
      {"png palette", "rgb.png", "-colors 16 -define png:format=png8", "pal.png", PictureFormat::PNG, 0, false},
      {"png palette with transparency", "rgba.png", "-channel A -threshold 50% +channel -colors 16 -define png:format=png8", "palt.png", PictureFormat::PNG, 0, true},
      {"png grey and alpha", "rgba.png", "-colorspace Gray -define png:color-type=4", "ga.png", PictureFormat::PNG, 0, true},
      {"png one bit", "rgb.png", "-monochrome -define png:bit-depth=1", "mono.png", PictureFormat::PNG, 0, false},
      {"png interlaced", "rgba.png", "-interlace PNG -define png:color-type=6", "inter.png", PictureFormat::PNG, 0, true},
      {"gif of noise", "rgb.png", "-attenuate 4 +noise Random -resize 400% -colors 256", "noise.gif", PictureFormat::GIF, 0, false},
      {"tiff jpeg strips", "rgb.png", "-compress JPEG -quality 95 -define tiff:rows-per-strip=8", "jpeg.tif", PictureFormat::TIFF, 4, false},
      {"jpeg progressive", "rgb.png", "-quality 95 -interlace JPEG", "p.jpg", PictureFormat::JPEG, 3, false},
      {"jpeg cmyk", "rgb.png", "-colorspace CMYK -quality 95", "cmyk.jpg", PictureFormat::JPEG, 4, false},
      {"jpeg", "rgb.png", "-quality 95", "a.jpg", PictureFormat::JPEG, 3, false},
      {"gif", "rgb.png", "", "a.gif", PictureFormat::GIF, 0, false},
      {"bmp", "rgb.png", "", "a.bmp", PictureFormat::BMP, 0, false},
      {"tiff II", "rgb.png", "-define tiff:endian=lsb", "ii.tif", PictureFormat::TIFF, 0, false},
      {"tiff MM", "rgb.png", "-define tiff:endian=msb", "mm.tif", PictureFormat::TIFF, 0, false},
      {"tiff MM rgba", "rgba.png", "-define tiff:endian=msb", "mma.tif", PictureFormat::TIFF, 1, true},
      {"psd grey raw", "rgb.png", "-colorspace Gray -compress None", "g_raw.psd", PictureFormat::PSD, 0, false},
      {"psd grey rle", "rgb.png", "-colorspace Gray -compress RLE", "g_rle.psd", PictureFormat::PSD, 0, false},
      {"psd rgb raw", "rgb.png", "-type TrueColor -compress None", "rgb_raw.psd", PictureFormat::PSD, 0, false},
      {"psd rgb rle", "rgb.png", "-type TrueColor -compress RLE", "rgb_rle.psd", PictureFormat::PSD, 0, false},
      {"psd rgba raw", "rgba.png", "-type TrueColorAlpha -compress None", "rgba_raw.psd", PictureFormat::PSD, 0, true},
      {"psd rgba rle", "rgba.png", "-type TrueColorAlpha -compress RLE", "rgba_rle.psd", PictureFormat::PSD, 0, true},
      {"psd rgb 16-bit", "rgb.png", "-type TrueColor -depth 16 -compress RLE", "rgb16.psd", PictureFormat::PSD, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = dir + "/" + c.file;
    // The source comes before the options because convert applies its operations to images already
    // read. A failed command ends the whole test, not just this case.
    ASSERT_EQ(Shell("convert '" + dir + "/" + c.source + "' " + c.options + " '" + file + "'"), 0);
    std::string bytes = ReadFile(file);
    EXPECT_EQ(platform::SniffPictureFormat(bytes), c.format);
    auto pic = platform::DecodePicture(bytes, c.format);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->HasMask(), c.masked);
    // ImageMagick numbers the merged image of a PSD 0 and its layers from 1. For a PSD with a mask
    // the comparison is made with frame 1, and with frame 0 for everything else.
    const int frame = c.format == PictureFormat::PSD && c.masked ? 1 : 0;
    EXPECT_LE(MaxDifference(OurPixels(*pic), ConvertPixels(file, dir, frame)), c.tolerance);
    // The same bytes through the sniffing entry and through a file.
    auto again = platform::DecodePicture(bytes);
    ASSERT_TRUE(again);
    // Exact equality holds here even for JPEG: it is the same decoder on the same bytes, so the
    // tolerance against convert does not apply.
    EXPECT_TRUE(again->SamePixels(*pic));
    EXPECT_TRUE(platform::IsPictureFile(file));
    auto opened = platform::OpenPictureFile(file);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->SamePixels(*pic));
  }
}

TEST_F(Codecs, EncodedFilesReadBackByAnotherCodec) {
  auto rgb = platform::DecodePicture(ReadFile(dir + "/rgb.png"));
  auto rgba = platform::DecodePicture(ReadFile(dir + "/rgba.png"));
  ASSERT_TRUE(rgb && rgba);
  // Here the tolerance also decides how strictly our own decoder is held to the result: 0 demands
  // the same pixels back, while for TIFF and JPEG only a successful decode is asked for.
  struct Case {
    const char* name;
    platform::PicturePtr pic;
    PictureFormat format;
    const char* file;
    int tolerance;
  };
  const std::vector<Case> cases = {
      {"png", rgba, PictureFormat::PNG, "o.png", 0},
      {"tiff", rgba, PictureFormat::TIFF, "o.tif", 1},
      {"bmp", rgb, PictureFormat::BMP, "o.bmp", 0},
      {"jpeg", rgb, PictureFormat::JPEG, "o.jpg", 12},
      {"psd rgb", rgb, PictureFormat::PSD, "o_rgb.psd", 0},
      {"psd rgba", rgba, PictureFormat::PSD, "o_rgba.psd", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = platform::EncodePicture(*c.pic, c.format);
    ASSERT_FALSE(bytes.empty());
    std::string file = dir + "/" + c.file;
    WriteFile(file, bytes);
    // The same choice of PSD frame as in the decoding test, this time by the mask of the picture
    // that was encoded.
    const int frame = c.format == PictureFormat::PSD && c.pic->HasMask() ? 1 : 0;
    EXPECT_LE(MaxDifference(OurPixels(*c.pic), ConvertPixels(file, dir, frame)), c.tolerance);
    auto back = platform::DecodePicture(bytes, c.format);
    ASSERT_TRUE(back);
    if (c.tolerance == 0) {
      EXPECT_TRUE(back->SamePixels(*c.pic));
    }
  }
  // A mask left out, and grey output.
  platform::EncodeOptions opaque;
  opaque.withMask = false;
  auto flat = platform::DecodePicture(platform::EncodePicture(*rgba, PictureFormat::TIFF, opaque));
  ASSERT_TRUE(flat);
  EXPECT_FALSE(flat->HasMask());
  platform::EncodeOptions grey;
  grey.grey = true;
  WriteFile(dir + "/grey.tif", platform::EncodePicture(*rgb, PictureFormat::TIFF, grey));
  // The status of a pipeline is that of its last command, so 0 means that grep found a line
  // consisting of exactly "Gray".
  EXPECT_EQ(Shell("identify -format '%[colorspace]' '" + dir + "/grey.tif' | grep -qx Gray"), 0);
}

TEST_F(Codecs, PngBytesFollowPixelsAlone) {
  // convert writes date chunks; the pixels decoded from its file and the same pixels set one by
  // one must encode to the same bytes, with no time or text chunk.
  for (const char* src : {"rgb.png", "rgba.png"}) {
    SCOPED_TRACE(src);
    auto decoded = platform::DecodePicture(ReadFile(dir + "/" + src));
    ASSERT_TRUE(decoded);
    // The second picture shares nothing with the file: pixels are copied one by one and the mask
    // is cloned. Any difference between the two encodings must then come from something other than
    // the visible content.
    auto rebuilt = platform::Picture::New(decoded->Width(), decoded->Height(), 24);
    auto from = decoded->RGBSurface();
    auto to = rebuilt->RGBSurface();
    for (int y = 0; y < decoded->Height(); ++y)
      for (int x = 0; x < decoded->Width(); ++x) to->SetPixel(x, y, from->Pixel(x, y));
    if (decoded->HasMask()) rebuilt->SetMask(plugins::CloneMBS(decoded->Mask(false)));

    std::string a = plugins::PictureToPNGStringMBS(decoded, 0);
    std::string b = plugins::PictureToPNGStringMBS(rebuilt, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, plugins::PictureToPNGStringMBS(plugins::CloneMBS(decoded), 0));

    std::vector<std::string> chunks;
    // Starts after the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and a
    // 4-byte CRC, hence the step of 12 + len: IHDR with its 13 data bytes starts at 8 and the next
    // chunk at 33. The condition keeps both length and type inside the string.
    for (std::size_t at = 8; at + 8 <= a.size();) {
      // The length is big-endian, and the casts keep bytes above 127 from being sign-extended into
      // the higher ones.
      std::uint32_t len = (std::uint8_t(a[at]) << 24) | (std::uint8_t(a[at + 1]) << 16) |
                          (std::uint8_t(a[at + 2]) << 8) | std::uint8_t(a[at + 3]);
      chunks.push_back(a.substr(at + 4, 4));
      at += 12 + len;
    }
    // The least a PNG can hold is IHDR, IDAT and IEND.
    ASSERT_GE(chunks.size(), 3u);
    for (const auto& c : chunks)
      EXPECT_TRUE(c == "IHDR" || c == "IDAT" || c == "IEND" || c == "pHYs") << c;
    EXPECT_EQ(chunks.back(), "IEND");
  }
}

TEST_F(Codecs, PngWithGivenMask) {
  auto rgb = platform::DecodePicture(ReadFile(dir + "/rgb.png"));
  ASSERT_TRUE(rgb);
  // The mask is black with a grey square of 119 in its top left 10 x 10 pixels. Pixel (3,3) lies
  // inside the square and (20,20) outside, so the two checks would notice a mask that was dropped,
  // inverted or made uniform.
  auto mask = platform::Picture::New(rgb->Width(), rgb->Height());
  auto g = mask->Graphics();
  g->ForeColor = platform::RGB(0, 0, 0);
  g->FillRect(0, 0, mask->Width(), mask->Height());
  g->ForeColor = platform::RGB(119, 119, 119);
  g->FillRect(0, 0, 10, 10);
  auto png = plugins::PNGStringToPNGPictureMBS(plugins::PictureToPNGStringMBS(rgb, mask, 0), 0, false);
  ASSERT_TRUE(png->Pict && png->Mask);
  EXPECT_EQ(png->Mask->RGBSurface()->Pixel(3, 3), platform::RGB(119, 119, 119));
  EXPECT_EQ(png->Mask->RGBSurface()->Pixel(20, 20), 0u);
  EXPECT_FALSE(rgb->HasMask());  // the picture itself is left alone
  // Without a mask the file is opaque, with no mask decoded.
  auto plain = plugins::PNGStringToPNGPictureMBS(plugins::PictureToPNGStringMBS(rgb, nullptr, 0), 0, false);
  ASSERT_TRUE(plain->Pict);
  EXPECT_FALSE(plain->Mask);
}

TEST_F(Codecs, DamagedJpegTailStillDecodesWhenAllowed) {
  std::string file = dir + "/big.jpg";
  // The fixed seed gives the same plasma picture on each run, so the cut falls at the same place
  // in the data.
  ASSERT_EQ(Shell("convert -size 160x120 -seed 3 plasma: -quality 90 '" + file + "'"), 0);
  std::string whole = ReadFile(file);
  // Keeps the first 60 percent of the bytes. The header is among them, which is why the full 160 x
  // 120 size is still expected from the damaged import.
  std::string cut = whole.substr(0, whole.size() * 6 / 10);
  auto full = ConvertPixels(file, dir);

  plugins::JPEGImporterMBS damaged;
  damaged.Data = cut;
  damaged.AllowDamaged = true;
  ASSERT_TRUE(damaged.Import());
  ASSERT_TRUE(damaged.Picture);
  EXPECT_EQ(damaged.Picture->Width(), 160);
  EXPECT_EQ(damaged.Picture->Height(), 120);
  // The rows that were in the cut data match the whole file's.
  auto ours = OurPixels(*damaged.Picture);
  // Both copies are cut to the first 20 of 120 rows, 160 * 20 * 4 = 12,800 bytes at four per
  // pixel. Rows are stored from the top, so shortening the buffer and setting the height is
  // enough. Lower rows are left out because the missing data affects them.
  Pixels top = full, oursTop = ours;
  top.height = oursTop.height = 20;
  top.rgba.resize(160 * 20 * 4);
  oursTop.rgba.resize(160 * 20 * 4);
  EXPECT_LE(MaxDifference(oursTop, top), 3);

  // AllowDamaged is left at its default, under which the same bytes must be refused and no picture
  // left behind.
  plugins::JPEGImporterMBS strict;
  strict.Data = cut;
  EXPECT_FALSE(strict.Import());
  EXPECT_FALSE(strict.Picture);

  // The uncut file passes under the same default, so the refusal above is due to the missing tail
  // and not to the settings.
  plugins::JPEGImporterMBS sound;
  sound.Data = whole;
  ASSERT_TRUE(sound.Import());
  EXPECT_LE(MaxDifference(OurPixels(*sound.Picture), full), 3);

  // The platform's own reader accepts the damaged tail too.
  EXPECT_TRUE(platform::DecodePicture(cut, PictureFormat::JPEG));
}
