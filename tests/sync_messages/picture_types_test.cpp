/*
 * Pins down how a type code is picked from a byte string's leading bytes and how an extension is
 * cut from a file name. Both tests run a table through one function, and bytes that match no
 * format give an empty code.
 */
#include <gtest/gtest.h>

#include "sync/picture_types.h"
#include "tests/sync_messages/bytes.h"

using namespace SnapquilModule;
using msgtest::H;

TEST(PictureTypes, TypeCodeFromLeadingBytes) {
  std::string png = H("89 50 4E 47 0D 0A 1A 0A 00 00 00 0D 49 48 44 52");
  std::string jfif = H("FF D8 FF E0 00 10") + "JFIF" + std::string(10, '\0');
  std::string exif = H("FF D8 FF E1 00 20") + "Exif" + std::string(10, '\0');
  // The two filler cases lie on either side of the search limit: after 150 bytes "JFIF" ends at
  // 154, after 197 it ends at 201, so its last letter is out of reach.
  struct Case {
    std::string bytes, code;
  } cases[] = {
      {"", ""},
      {png, "PNGf"},
      {jfif, "JPEG"},
      {exif, "JPEG"},  // a camera JPEG without JFIF
      {std::string(150, 'x') + "JFIF", "JPEG"},
      {std::string(197, 'x') + "JFIF", ""},  // beyond the first 200 bytes
      {H("49 49 2A 00 08 00"), "TIFF"},
      {H("4D 4D 00 2A 00 00"), "TIFF"},
      {"GIF89a\x01\x00", "GIFf"},
      {"GIF87a", "GIFf"},
      {"8BPS\x00\x01", "8BPS"},
      {"BM\x36\x00", "BMPf"},
      {"xPNG", "PNGf"},  // "PNG" within the first four bytes, as before
      {"hello world", ""},
      {H("FF D8"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckFileType(c.bytes), c.code) << msgtest::Hex(c.bytes.substr(0, 8));
  // A PNG whose first 200 bytes hold "JFIF" stays a PNG.
  EXPECT_EQ(CheckFileType(png + "JFIF"), "PNGf");
}

TEST(PictureTypes, NameWithoutExtension) {
  // The last dot decides, and only if something follows it: "archive.tar.gz" loses ".gz", while
  // "name." stays whole. ".profile" has nothing before its dot and becomes empty.
  struct Case {
    std::string name, expected;
  } cases[] = {{"photo.jpg", "photo"},   {"archive.tar.gz", "archive.tar"}, {"README", "README"},
               {"name.", "name."},       {".profile", ""},                  {"", ""},
               {"\xC3\xA9t\xC3\xA9.png", "\xC3\xA9t\xC3\xA9"}};
  for (const auto& c : cases) EXPECT_EQ(RemoveFileNameExtension(c.name), c.expected) << c.name;
}
