// Picture bytes of every format the messages carry decode from memory; fixtures come from
// ImageMagick's convert, an independent writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/picture.h"
#include "sync/picture_types.h"
#include "tests/support/test_support.h"

using namespace SnapquilModule;

namespace {
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
}  // namespace

TEST(PictureDecode, EveryCarriedFormatDecodesFromMemory) {
  ASSERT_EQ(std::system("command -v convert >/dev/null 2>&1"), 0) << "ImageMagick's convert is not installed (scripts/install-deps.sh installs it)";
  std::string dir = testsupport::ScratchDir("picture_decode");
  struct Case {
    std::string file, extra, code;
  } cases[] = {
      {"a.png", "", "PNGf"},          {"a.jpg", "", "JPEG"},          {"a.gif", "", "GIFf"},
      {"a.bmp", "", "BMPf"},          {"a.tif", "", "TIFF"},          {"b.tif", "-endian MSB", "TIFF"},
      {"a.psd", "", "8BPS"},          {"g.psd", "-colorspace Gray", "8BPS"},
  };
  for (const auto& c : cases) {
    std::string cmd = "convert -size 37x21 gradient:red-blue " + c.extra + " " + dir + "/" + c.file + " 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::string bytes = Read(dir + "/" + c.file);
    EXPECT_EQ(CheckFileType(bytes), c.code) << c.file;
    EXPECT_TRUE(MayHoldPicture(bytes)) << c.file;
    auto p = StringToPictureRAV(bytes);
    ASSERT_TRUE(p) << c.file;
    EXPECT_EQ(p->Width(), 37) << c.file;
    EXPECT_EQ(p->Height(), 21) << c.file;
  }
  // A camera JPEG: Exif segment in place of JFIF.
  std::string jfif = Read(dir + "/a.jpg");
  ASSERT_EQ(static_cast<unsigned char>(jfif[3]), 0xE0);
  std::size_t app0 = 4 + (static_cast<unsigned char>(jfif[4]) << 8 | static_cast<unsigned char>(jfif[5]));
  std::string exif = std::string("\xFF\xD8\xFF\xE1\x00\x08" "Exif\0\0", 12) + jfif.substr(app0);
  EXPECT_EQ(exif.find("JFIF"), std::string::npos);
  EXPECT_EQ(CheckFileType(exif), "JPEG");
  EXPECT_TRUE(StringToPictureRAV(exif));
  EXPECT_TRUE(MayHoldPicture(exif));
  // Nothing leaves a file behind, and bad bytes give no picture.
  EXPECT_FALSE(StringToPictureRAV(""));
  std::string png = Read(dir + "/a.png");
  EXPECT_FALSE(StringToPictureRAV(png.substr(0, 40)));
  EXPECT_FALSE(StringToPictureRAV("8BPS" + std::string(40, '\xFF')));
  EXPECT_FALSE(StringToPictureRAV("not a picture at all"));
  // Bytes no codec is tried on are told apart without one.
  for (const std::string none : {"", "not a picture at all", "x\x89PNG"}) EXPECT_FALSE(MayHoldPicture(none)) << none;
  std::filesystem::remove_all(dir);
}
