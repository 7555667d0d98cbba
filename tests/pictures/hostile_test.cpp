/*
 * Checks that picture files which declare huge sizes, are cut short, or would cost far more work
 * than their pixels are refused, while sound files close to them still decode. The helpers at the
 * top spell out small PNG, BMP, TIFF, GIF and PSD files byte by byte, so a test can set one field
 * wrong and leave the rest alone; the larger JPEG, GIF and TIFF inputs come from testsupport. The
 * bytes go to platform::DecodePicture, and in several tests also to the plugin classes or the bare
 * JPEG decoder, which must agree. Some tests need convert, djpeg or python3 on the machine. The
 * decode limit is not tied to one decode, so the test that lowers it puts it back.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/jpeg_decoder.h"
#include "platform/picture_codecs.h"
#include "platform/psd_codec.h"
#include "plugins/jpeg_transformation.h"
#include "plugins/picture_plugins.h"
#include "tests/pictures/picture_fixtures.h"
#include "tests/support/hostile_pictures.h"

using namespace picturetest;
using platform::PictureFormat;

namespace {

// Big-endian, as PNG, PSD and JPEG store numbers. The casts keep the low 8 bits, so higher bits of
// v are dropped: U16(0x12345) gives 23 45. The braces build the string from two chars, so a zero
// byte stays in it.
std::string U16(unsigned v) { return {char(v >> 8), char(v)}; }
std::string U32(unsigned v) { return U16(v >> 16) + U16(v & 0xFFFF); }
// Little-endian, for BMP, GIF and the "II" form of TIFF: LE16(0x1234) gives 34 12.
std::string LE16(unsigned v) { return {char(v), char(v >> 8)}; }
std::string LE32(unsigned v) { return LE16(v & 0xFFFF) + LE16(v >> 16); }

// The CRC-32 that PNG uses, worked bit by bit from the low end. Starting from all ones and
// inverting at the end belong to its definition; without either, a reader could refuse a chunk for
// its checksum and the declared size would go untested.
unsigned Crc32(const std::string& s) {
  unsigned c = 0xFFFFFFFFu;
  // The bytes must be unsigned: a plain char of 0x89 can be negative and would spread its sign
  // into the upper bits of c.
  for (unsigned char b : s) {
    c ^= b;
    // 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is mixed
    // in exactly when a 1 is shifted out.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

// The length counts the data alone, while the CRC covers type and data. An empty chunk such as
// IEND is therefore 12 bytes long.
std::string PngChunk(const std::string& type, const std::string& data) {
  return U32(unsigned(data.size())) + type + data + U32(Crc32(type + data));
}

// A PNG that declares the given size and carries a tiny (wrong) image stream.
std::string PngDeclaring(unsigned w, unsigned h) {
  // After the size come bit depth 8, colour type 2 (RGB) and zeros for compression, filter and
  // interlace. The length 5 is given because a plain literal would end at its first zero byte.
  std::string ihdr = U32(w) + U32(h) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
         PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + PngChunk("IEND", "");
}

// A 24-bit uncompressed file that carries 16 bytes of pixels whatever size it declares. That is
// exactly enough for 2 by 2: a row of 6 bytes is padded to 8, and there are two rows.
std::string BmpDeclaring(int w, int h) {
  std::string info = LE32(40) + LE32(unsigned(w)) + LE32(unsigned(h)) + LE16(1) + LE16(24) +
                     LE32(0) + LE32(0) + LE32(0) + LE32(0) + LE32(0) + LE32(0);
  // 54 is the 14-byte file header plus the 40-byte info header, which is where the pixels begin.
  return "BM" + LE32(54 + 16) + LE32(0) + LE32(54) + info + std::string(16, '\0');
}

// The layout is 8 bytes of header, 16 bytes of strip data, then the IFD, which is why the header
// points to 8 + 16 = 24.
std::string TiffDeclaring(unsigned w, unsigned h) {
  // Little-endian, one IFD: width, length, 8-bit samples, RGB, one strip at offset 8.
  auto entry = [](unsigned tag, unsigned type, unsigned count, unsigned value) {
    // Type 3 is a 16-bit value, type 4 a 32-bit one. A 16-bit value sits at the front of the
    // four-byte field, and in little-endian order LE32 puts it there, so one helper serves both.
    return LE16(tag) + LE16(type) + LE32(count) + LE32(value);
  };
  // The leading 7 must match the number of entries, and the tags must stay in ascending order.
  // Rows per strip is h, so a single strip stands for the whole picture however tall it claims to
  // be. The last zero says that no further IFD follows.
  std::string ifd = LE16(7) + entry(256, 4, 1, w) + entry(257, 4, 1, h) + entry(258, 3, 1, 8) +
                    entry(262, 3, 1, 1) + entry(273, 4, 1, 8) + entry(278, 4, 1, h) +
                    entry(279, 4, 1, 16) + LE32(0);
  return std::string("II*\0", 4) + LE32(8 + 16) + std::string(16, '\0') + ifd;
}

// Only the logical screen gets the given size; the one frame stays 1 by 1, so a large value tests
// the screen and not the frame.
std::string GifDeclaring(unsigned w, unsigned h) {
  // The code bytes 44 01 hold three 3-bit codes from the low end: 4 (clear), 0 (the one pixel) and
  // 5 (end). That makes the 1 by 1 file complete.
  return "GIF89a" + LE16(w) + LE16(h) + std::string("\x00\x00\x00", 3) + "," + LE16(0) + LE16(0) +
         LE16(1) + LE16(1) + std::string("\x00\x02\x02\x44\x01\x00;", 7);
}

// The body is whatever follows the compression word: raw rows for 0, or for 1 a table of row byte
// counts and then the packed rows. Version 1 is the ordinary format, 2 the large document one.
std::string Psd(unsigned channels, unsigned w, unsigned h, unsigned depth, unsigned mode,
                unsigned compression, const std::string& body, unsigned version = 1) {
  // The file stores height before width, the reverse of the parameters. The header is 26 bytes
  // long; the three zero lengths after it are the colour mode data, the resources and the layers.
  return "8BPS" + U16(version) + std::string(6, '\0') + U16(channels) + U32(h) + U32(w) +
         U16(depth) + U16(mode) + U32(0) + U32(0) + U32(0) + U16(compression) + body;
}

// A 2 by 1 RGB file, run-length encoded: each channel's row is the literal run "01 v v".
std::string GoodRlePsd() {
  // Each count of 3 is the packed size of one row. The run byte 01 means two literal bytes follow,
  // so the rows are red 10 20, green 30 40 and blue 50 60, and the first pixel is 10 30 50.
  return Psd(3, 2, 1, 8, 3, 1,
             U16(3) + U16(3) + U16(3) + std::string("\x01\x10\x20\x01\x30\x40\x01\x50\x60", 9));
}

}  // namespace

// Shows that the builders make files the decoders take. Without this, a refusal in the next test
// could come from a slip in a builder and not from the field under test.
TEST(HostilePictures, SmallGoodFilesDecode) {
  // The crafted forms below differ from these only where they are hostile.
  auto p = platform::DecodePicture(GoodRlePsd());
  ASSERT_TRUE(p);
  EXPECT_EQ(p->RGBSurface()->Pixel(0, 0), platform::RGB(0x10, 0x30, 0x50));
  EXPECT_EQ(p->RGBSurface()->Pixel(1, 0), platform::RGB(0x20, 0x40, 0x60));
  // One channel in mode 1 is greyscale, stored raw with one byte per pixel.
  EXPECT_TRUE(platform::DecodePicture(Psd(1, 2, 1, 8, 1, 0, "\x05\x06")));
  // Indexed: 768 bytes of palette (reds, greens, blues) in the colour mode data.
  std::string palette(768, '\0');
  // The palette is planar, so entry 1 lies at offsets 1, 257 and 513.
  palette[1] = '\x11', palette[256 + 1] = '\x22', palette[512 + 1] = '\x33';
  std::string indexed = Psd(1, 2, 1, 8, 2, 0, std::string("\x00\x01", 2));
  // Offset 26 is the colour mode length just behind the header; the zero there gives way to 768
  // and the palette itself.
  indexed.replace(26, 4, U32(768) + palette);
  auto ip = platform::DecodePicture(indexed);
  ASSERT_TRUE(ip);
  EXPECT_EQ(ip->RGBSurface()->Pixel(1, 0), platform::RGB(0x11, 0x22, 0x33));
  // Index 0 was left at zero in all three planes, so it reads as black.
  EXPECT_EQ(ip->RGBSurface()->Pixel(0, 0), 0u);
  EXPECT_TRUE(platform::DecodePicture(BmpDeclaring(2, 2), PictureFormat::BMP));
  EXPECT_TRUE(platform::DecodePicture(GifDeclaring(1, 1), PictureFormat::GIF));
}

// Each input is wrong in its own way and must yield a null picture. The format is not named here,
// so recognising the bytes is part of what is tested.
TEST(HostilePictures, GiveNoPicture) {
  // The last 9 bytes of this file are the packed rows, which one case reuses under a false count
  // table. Cut at 26 + 14 + 3 it ends inside the table: 14 is three lengths and the compression
  // word, and 3 is half of the table's 6 bytes.
  const std::string rle = GoodRlePsd();
  struct Case {
    const char* name;
    std::string bytes;
  };
  // 100000 x 100000 does not fit in 32 bits, whereas 30000 x 30000 = 900,000,000 does, so the
  // second must be caught by the limit and not by an overflow check. The bad run-length rows
  // differ only in blue, which should unpack to 2 bytes: FD 50 repeats a byte 4 times, 00 50 gives
  // one byte, and 05 50 promises 6 bytes with one left.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"png huge declared size", PngDeclaring(100000, 100000)},
      {"png area beyond the limit", PngDeclaring(30000, 30000)},
      {"bmp huge declared size", BmpDeclaring(100000, 100000)},
      {"tiff huge declared size", TiffDeclaring(60000, 60000)},
      {"gif huge screen", GifDeclaring(65535, 65535)},
      {"psd absurd dimensions", Psd(3, 30000, 30000, 8, 3, 0, std::string(64, '\0'))},
      {"psd too wide", Psd(3, 40000, 1, 8, 3, 0, std::string(64, '\0'))},
      {"psd no channels", Psd(0, 2, 1, 8, 3, 0, std::string(6, '\0'))},
      {"psd too many channels", Psd(57, 2, 1, 8, 3, 0, std::string(200, '\0'))},
      {"psd odd depth", Psd(3, 2, 1, 7, 3, 0, std::string(6, '\0'))},
      {"psd cmyk", Psd(4, 2, 1, 8, 4, 0, std::string(8, '\0'))},
      {"psd indexed without palette", Psd(1, 2, 1, 8, 2, 0, std::string(2, '\0'))},
      {"psd large document", Psd(3, 2, 1, 8, 3, 0, std::string(6, '\0'), 2)},
      {"psd zip", Psd(3, 2, 1, 8, 3, 2, std::string(6, '\0'))},
      {"psd raw truncated", Psd(3, 2, 1, 8, 3, 0, std::string(5, '\0'))},
      {"psd rle counts beyond the data", Psd(3, 2, 1, 8, 3, 1, U16(3) + U16(3) + U16(0xFFFF) + rle.substr(rle.size() - 9))},
      {"psd rle row too long", Psd(3, 2, 1, 8, 3, 1, U16(3) + U16(3) + U16(2) + std::string("\x01\x10\x20\x01\x30\x40\xFD\x50", 8))},
      {"psd rle row too short", Psd(3, 2, 1, 8, 3, 1, U16(3) + U16(3) + U16(2) + std::string("\x01\x10\x20\x01\x30\x40\x00\x50", 8))},
      {"psd rle literal past its count", Psd(3, 2, 1, 8, 3, 1, U16(3) + U16(3) + U16(2) + std::string("\x01\x10\x20\x01\x30\x40\x05\x50", 8))},
      {"psd rle count table cut", rle.substr(0, 26 + 14 + 3)},
      {"psd section length beyond the data", "8BPS" + U16(1) + std::string(6, '\0') + U16(3) + U32(1) + U32(2) + U16(8) + U16(3) + U32(0xFFFFFFF0)},
  };
  for (const auto& c : cases) {
    // Names the case in any failure, since the loop's checks share one line.
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(platform::DecodePicture(c.bytes));
  }
}

TEST(HostilePictures, TruncatedFilesAndForcedFormats) {
  ASSERT_TRUE(HaveConvert()) << "ImageMagick's convert is not installed (scripts/install-deps.sh installs it)";
  std::string dir = testsupport::ScratchDir("pictures-hostile");
  MakeSources(dir);
  std::string png = ReadFile(dir + "/rgba.png");
  // The whole file must decode first; otherwise the refusals of its cut forms would prove nothing.
  // This also catches a failed MakeSources, which reports no error itself.
  ASSERT_TRUE(platform::DecodePicture(png));
  EXPECT_FALSE(platform::DecodePicture(png.substr(0, png.size() / 2)));
  // 40 bytes hold the signature (8) and the IHDR chunk (25) and stop inside the next chunk's
  // header. The plugin call still returns an object; the failure shows in its null Pict.
  EXPECT_FALSE(plugins::PNGStringToPNGPictureMBS(png.substr(0, 40), 0, false)->Pict);
  // Only the named format is tried: PNG bytes are not a BMP, and other formats are never guessed.
  EXPECT_FALSE(platform::DecodePicture(png, PictureFormat::BMP));
  EXPECT_FALSE(plugins::TIFFStringToTiffPictureMBS(png)->Pict);
  // XPM and SVG are genuine picture formats that the decoder is expected to decline, so
  // well-formed input of an unsupported kind gives no picture either.
  ASSERT_EQ(Shell("convert '" + dir + "/rgb.png' '" + dir + "/a.xpm'"), 0);
  EXPECT_FALSE(platform::DecodePicture(ReadFile(dir + "/a.xpm")));
  EXPECT_FALSE(platform::DecodePicture("<svg xmlns='http://www.w3.org/2000/svg' width='9' height='9'/>"));
  EXPECT_FALSE(platform::IsPictureFile(dir + "/a.xpm"));
}

// The limit counts pixels: 300 x 200 is 60000, and a limit of 59999 must refuse the same picture
// in each format.
TEST(HostilePictures, DecodeLimitRefusesLargerPictures) {
  ASSERT_TRUE(HaveConvert()) << "ImageMagick's convert is not installed (scripts/install-deps.sh installs it)";
  std::string dir = testsupport::ScratchDir("pictures-limit");
  std::vector<std::string> files = {"big.png", "big.jpg", "big.gif", "big.bmp", "big.tif", "big.psd"};
  for (const auto& f : files)
    ASSERT_EQ(Shell("convert -size 300x200 xc:orange -depth 8 '" + dir + "/" + f + "'"), 0) << f;
  // From here until the limit is restored the loop uses EXPECT only. An ASSERT that failed would
  // leave the test at once and keep the lowered limit for the tests after it.
  const auto saved = platform::PictureDecodeLimit();
  platform::SetPictureDecodeLimit(300 * 200 - 1);
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    std::string bytes = ReadFile(dir + "/" + f);
    EXPECT_FALSE(platform::DecodePicture(bytes));
    if (f == "big.jpg") {
      plugins::JPEGImporterMBS j;
      j.Data = bytes;
      // Leniency towards damaged data must not lift the limit.
      j.AllowDamaged = true;
      EXPECT_FALSE(j.Import());
    }
  }
  platform::SetPictureDecodeLimit(saved);
  // The same files decode again under the old limit, so it was the limit that refused them.
  for (const auto& f : files) EXPECT_TRUE(platform::DecodePicture(ReadFile(dir + "/" + f))) << f;
}

// Every JPEG decoder and the lossless transform refuse a file whose scans are past the limit or
// cost more than a few passes over the picture, however the segments before them are written; the
// decoder itself refuses them when it is handed them without the walk of the markers. Up to the
// limits they decode. Scan markers inside a segment's payload are no scans.
TEST(HostilePictures, CostlyJpegScansAreRefusedEverywhere) {
  ASSERT_TRUE(HaveConvert()) << "ImageMagick's convert is not installed (scripts/install-deps.sh installs it)";
  const std::string dir = testsupport::ScratchDir("pictures-scans");
  // The JPEG interlace option makes a progressive file, a sound one with several scans.
  ASSERT_EQ(Shell("convert -size 48x32 gradient:red-blue -interlace JPEG '" + dir + "/p.jpg'"), 0);
  const std::string progressive = ReadFile(dir + "/p.jpg");
  std::string commented = progressive;
  const std::string noise = [] {
    std::string n;
    // 2000 times 4 bytes is 8000 bytes that look like scan markers. With its own two bytes the
    // segment length is 8002, which fits the 16-bit field.
    for (int i = 0; i < 2000; ++i) n += std::string("\xFF\xDA\x00\x08", 4);
    return n;
  }();
  // Offset 2 is right behind the start-of-image marker, where a segment may stand.
  commented.insert(2, "\xFF\xFE" + U16(unsigned(noise.size() + 2)) + noise);
  std::string behindEmptyComment = testsupport::ManyScanJpeg(4096, 4096, 1000);
  // A segment length counts its own two bytes, so 0 is below the smallest proper value. The scans
  // behind such a segment must still be counted.
  behindEmptyComment.insert(2, std::string("\xFF\xFE\x00\x00", 4));
  const int limit = platform::kMaxJpegScans;
  const std::string scans = "more than " + std::to_string(limit) + " scans", passes = "passes over the picture";
  struct Case {
    const char* name;
    std::string bytes;
    std::string refusal;  // empty: decodes
    bool sound;           // no damage a decoder warns of (the crafted scans carry no coded data)
  };
  // The case names give totals: the colour helper's argument is three below the number of scans in
  // the file, and ManyScanJpeg's 290 makes 291. Two different limits refuse: the number of scans,
  // and the scans' work measured in passes over the picture, which 291 scans of a large picture
  // exceed without reaching the first.
  const std::vector<Case> cases = {
      {"as many scans as allowed", testsupport::ManyColourScanJpeg(64, 48, limit - 3), "", false},
      {"one scan too many", testsupport::ManyColourScanJpeg(64, 48, limit - 2), scans, false},
      {"thousands of empty scans over 64 megapixels", testsupport::ManyScanJpeg(8000, 8000, 5000), scans, false},
      {"a table segment before every scan", testsupport::ManyScanJpeg(8000, 8000, 2000, true), scans, false},
      {"an empty comment before a thousand scans", behindEmptyComment, scans, false},
      {"291 scans over 8192 x 8192", testsupport::ManyScanJpeg(8192, 8192, 290), passes, false},
      {"empty scans within the cost", testsupport::ManyScanJpeg(1024, 1024, 24), "", false},
      {"a few refining scans of the whole band", testsupport::RefiningScanJpeg(1024, 1024, 6), passes, false},
      {"scan markers inside a comment", commented, "", true},
      {"the encoder's own progression", progressive, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool decodes = c.refusal.empty();
    EXPECT_EQ(platform::DecodePicture(c.bytes) != nullptr, decodes);
    plugins::JPEGImporterMBS importer;
    importer.Data = c.bytes;
    // Missing coded data must not be what stops the crafted files, so damage is allowed and only
    // the scan limits can refuse.
    importer.AllowDamaged = true;
    EXPECT_EQ(importer.Import(), decodes) << importer.ErrorMessage;
    if (!decodes) {
      EXPECT_NE(importer.ErrorMessage.find(c.refusal), std::string::npos) << importer.ErrorMessage;
    }
    // The decoder alone, without the walk that refuses most of these before it starts.
    platform::JpegDecoder decoder(c.bytes, true);
    // The header reads even for files refused later; the refusal comes from Decode, and the buffer
    // below needs the width and height.
    ASSERT_TRUE(decoder.ReadHeader()) << decoder.Error();
    // Four bytes per pixel, with the product taken in size_t. For 8000 x 8000 this is 256,000,000
    // bytes, freed at the end of each round.
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[std::size_t(decoder.Width()) * decoder.Height() * 4]);
    EXPECT_EQ(decoder.Decode(pixels.get(), std::size_t(decoder.Width()) * 4), decodes);
    // Refused() separates a limit from plain damage. The error may speak of damage in a file that
    // decodes, but it names scans only in a refusal.
    EXPECT_EQ(decoder.Refused(), !decodes);
    EXPECT_EQ(decoder.Error().find("scans") != std::string::npos, !decodes) << decoder.Error();
    plugins::JPEGTransformationMBS turn;
    turn.InputData = c.bytes;
    turn.Rotate180 = true;
    const bool turned = turn.Run();
    // Whether the crafted files turn is left open, as they lack coded data. For them only the
    // message counts: it names scans exactly when the limits refuse.
    if (c.sound) {
      EXPECT_TRUE(turned) << turn.ErrorMessage;
    }
    EXPECT_EQ(turn.ErrorMessage.find("scans") != std::string::npos, !decodes) << turn.ErrorMessage;
    if (!decodes) {
      EXPECT_NE(turn.ErrorMessage.find(c.refusal), std::string::npos) << turn.ErrorMessage;
      // Unlike the decoder's Refused(), the transform's field stays false for these files; the
      // reason is in ErrorMessage alone.
      EXPECT_FALSE(turn.Refused);
    }
  }
}

// The walk of the markers finds the scans the JPEG library itself reads (djpeg's trace), however
// the segments between them are written.
TEST(HostilePictures, JpegScanCountIsTheLibrarysOwn) {
  const std::string dir = testsupport::ScratchDir("pictures-scan-count");
  const std::string plain = testsupport::ManyScanJpeg(64, 48, 20);
  // The lambda returns a std::string by value, since plain auto drops the reference that insert
  // gives back; the local j may therefore go out of scope.
  auto before = [&](const std::string& segment) {
    std::string j = plain;
    return j.insert(2, segment);
  };
  // The offset is found in the plain file, so both helpers start from that file and never from an
  // altered copy.
  const std::size_t firstScan = plain.find("\xFF\xDA");
  auto atScans = [&](const std::string& bytes) {
    std::string j = plain;
    return j.insert(firstScan, bytes);
  };
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"plain", plain},
      {"an empty comment", before(std::string("\xFF\xFE\x00\x00", 4))},
      {"a comment of length 1", before(std::string("\xFF\xFE\x00\x01", 4))},
      {"an application segment of length 0", before(std::string("\xFF\xE1\x00\x00", 4))},
      {"scan markers inside a comment", before("\xFF\xFE" + U16(10) + std::string("\xFF\xDA\x00\x08\xFF\xDA\x00\x08", 8))},
      {"fill bytes before the scans", atScans(std::string(7, '\xFF'))},
      {"stray bytes before the scans", atScans("stray")},
      {"restart markers before the scans", atScans(std::string("\xFF\xD0\xFF\xD1", 4))},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    WriteFile(dir + "/s.jpg", bytes);
    // The doubled -verbose makes djpeg list the markers. Its trace goes to standard error, hence
    // the 2>&1; the pixels are thrown away.
    const std::string trace = testsupport::ShellOutput("djpeg -verbose -verbose -outfile /dev/null '" + dir + "/s.jpg' 2>&1");
    int theirs = 0;
    for (std::size_t at = trace.find("Start Of Scan"); at != std::string::npos; at = trace.find("Start Of Scan", at + 1)) ++theirs;
    // Each case holds scans, so a count of zero means that djpeg did not run, and comparing
    // further would be pointless.
    ASSERT_GT(theirs, 0) << "djpeg is not installed (scripts/install-deps.sh installs libjpeg-turbo-progs)";
    EXPECT_EQ(platform::CountJpegScans(bytes, 1000), theirs);
  }
}

// Files whose decode would cost far more than their pixels, a few bytes that would keep a reader
// busy for seconds: refused before any pixel is made, or read only as far as the picture needs
// (the PNG reader passes over chunks that change no pixel and stops at the picture's end).
TEST(HostilePictures, OtherFormatsCostWhatTheirPixelsCost) {
  ASSERT_TRUE(HaveConvert()) << "ImageMagick's convert is not installed (scripts/install-deps.sh installs it)";
  const std::string dir = testsupport::ScratchDir("pictures-cost");
  // One pixel of 40 80 C0 whose image data goes on to inflate to 400 MB more, and the same
  // picture behind a hundred compressed texts of 8 MB each.
  std::ofstream(dir + "/bombs.py") << "import struct, sys, zlib\n"
                                      "def chunk(t, d):\n"
                                      "    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
                                      "head = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0))\n"
                                      "c = zlib.compressobj(9)\n"
                                      "row = c.compress(b'\\x00\\x40\\x80\\xc0')\n"
                                      "more = b''.join(c.compress(bytes(1 << 20)) for _ in range(400))\n"
                                      "pixel = zlib.compress(b'\\x00\\x40\\x80\\xc0')\n"
                                      "end = chunk(b'IEND', b'')\n"
                                      "open(sys.argv[1] + '/idat.png', 'wb').write(head + chunk(b'IDAT', row + more + c.flush()) + end)\n"
                                      "text = zlib.compress(bytes(8000000), 9)\n"
                                      "texts = b''.join(chunk(b'zTXt', b'k%d\\x00\\x00' % i + text) for i in range(100))\n"
                                      "open(sys.argv[1] + '/text.png', 'wb').write(head + texts + chunk(b'IDAT', pixel) + end)\n";
  // The stream that wrote the script was a temporary, closed at the end of its statement, so the
  // file is complete when python3 reads it.
  ASSERT_EQ(Shell("python3 '" + dir + "/bombs.py' '" + dir + "'"), 0);
  std::vector<std::string> costly, cheap;
  // One JPEG per strip of 16 rows: 2048 / 16 = 128 costly strips, and 32 / 16 = 2 cheap ones. Each
  // costly strip is small in itself; it is their sum that must be refused.
  for (int i = 0; i < 128; ++i) costly.push_back(testsupport::ManyScanJpeg(2048, 16, 60));
  for (int i = 0; i < 2; ++i) cheap.push_back(testsupport::ManyScanJpeg(64, 16, 4));
  const platform::Color png = platform::RGB(0x40, 0x80, 0xC0), gif = platform::RGB(0x7F, 0x7F, 0x7F),
                        jpeg = platform::RGB(0x80, 0x80, 0x80);  // nothing coded: mid grey
  struct Case {
    const char* name;
    std::string bytes;
    std::string refusal;  // empty: decodes, with this first pixel
    // The default lets refused cases leave the colour out, since it is compared only for pictures
    // that decode.
    platform::Color pixel = 0;
  };
  const std::vector<Case> cases = {
      {"png image data inflating far past the picture", ReadFile(dir + "/idat.png"), "", png},
      {"png texts inflating to gigabytes", ReadFile(dir + "/text.png"), "", png},
      {"gif of a thousand frames", testsupport::Gif(64, 48, testsupport::PlainGifBlocks(64 * 48), 1000), "", gif},
      {"gif codes spelling out a billion pixels for one", testsupport::Gif(1, 1, testsupport::CodeBombGifBlocks(250000)), "a GIF whose first frame spells out"},
      {"gif codes spelling out ten times the frame", testsupport::Gif(1000, 1000, testsupport::CodeBombGifBlocks(2500)), "a GIF whose first frame spells out"},
      {"tiff of cheap jpeg strips", testsupport::JpegStripTiff(64, 32, 16, cheap), "", jpeg},
      {"tiff of jpeg strips of costly scans", testsupport::JpegStripTiff(2048, 2048, 16, costly), "a TIFF with JPEG strips of scans costing"},
      {"tiff of jpeg strips past the file", testsupport::JpegStripTiff(64, 32, 16, cheap, true), "a TIFF whose JPEG strips are not where it says"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cost check is also called by itself, because DecodePicture returns only null and cannot
    // tell why.
    const std::string why = platform::DecodeCostRefusal(c.bytes);
    auto picture = platform::DecodePicture(c.bytes);
    if (!c.refusal.empty()) {
      EXPECT_FALSE(picture);
      // rfind with position 0 can match only at the very start, so this tests for a prefix;
      // figures may follow in the message.
      EXPECT_EQ(why.rfind(c.refusal, 0), 0u) << why;
      continue;
    }
    EXPECT_EQ(why, "");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->RGBSurface()->Pixel(0, 0), c.pixel);
  }
}
