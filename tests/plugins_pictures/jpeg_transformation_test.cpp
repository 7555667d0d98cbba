/*
 * Makes JPEGs from noise, runs the plugin's lossless transforms and scaled decoding on them, and
 * takes jpegtran and djpeg as the reference. The checks compare decoded pixels instead of files,
 * since two JPEG files can differ in bytes and still hold the same picture. Files are passed to
 * the tools under fixed names in the fixture's directory, and each round overwrites them, so a
 * source has to be written before the command that reads it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture_codecs.h"
#include "plugins/jpeg_transformation.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;

namespace {

class JpegTransformation : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"convert", "jpegtran", "djpeg", "cjpeg"}) ASSERT_TRUE(HaveTool(tool));
    dir = testsupport::ScratchDir("plugins-jpeg-transformation");
  }
  // A JFIF JPEG of noise, 4:2:0 (16 x 16 blocks).
  std::string Jpeg(int width, int height) {
    WritePng(Noise(width, height, 7), dir + "/src.png");
    std::string file = dir + "/src.jpg";
    EXPECT_EQ(Shell("convert '" + dir + "/src.png' -sampling-factor 2x2 -quality 90 '" + file + "'"), 0);
    // The same bytes stay on disk as src.jpg, which the tests give to jpegtran; another call
    // replaces that file.
    return ReadFile(file);
  }
  // The pixels djpeg decodes from the bytes.
  std::string Decoded(const std::string& jpeg) {
    WriteFile(dir + "/dec.jpg", jpeg);
    // The PNM output begins with the picture's dimensions, so comparing two results also compares
    // their sizes.
    return testsupport::ShellOutput("djpeg -pnm '" + dir + "/dec.jpg'");
  }
  std::string dir;
};

struct Op {
  const char* jpegtran;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*set)(plugins::JPEGTransformationMBS&);
};

TEST_F(JpegTransformation, EqualsJpegtranPerfectOrIsRefusedWhereItFails) {
  const std::vector<Op> ops = {
      {"-rotate 90", [](plugins::JPEGTransformationMBS& t) { t.Rotate90 = true; }},
      {"-rotate 180", [](plugins::JPEGTransformationMBS& t) { t.Rotate180 = true; }},
      {"-rotate 270", [](plugins::JPEGTransformationMBS& t) { t.Rotate270 = true; }},
      {"-flip horizontal", [](plugins::JPEGTransformationMBS& t) { t.MirrorHorizonal = true; }},
      {"-flip vertical", [](plugins::JPEGTransformationMBS& t) { t.MirrorVertical = true; }},
      {"-grayscale", [](plugins::JPEGTransformationMBS& t) { t.Grayscale = true; }},
  };
  int refused = 0, made = 0;
  // Blocks are 16 x 16, so 64 and 48 are whole multiples, while 61 = 3 * 16 + 13 and 45 = 2 * 16 +
  // 13 leave partial blocks at the right or bottom edge. The four sizes cover neither side
  // partial, both, only the height and only the width.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{64, 48}, {61, 45}, {64, 45}, {61, 48}}) {
    const std::string src = Jpeg(w, h);
    for (const Op& op : ops) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " " + op.jpegtran);
      plugins::JPEGTransformationMBS t;
      t.InputData = src;
      op.set(t);
      const bool ok = t.Run();
      // With -perfect, jpegtran exits with an error when partial edge blocks stand in the way of
      // an exact transform, such as a horizontal flip at width 61. Run must succeed and fail in
      // just the same cases.
      const bool theirs = Shell(std::string("jpegtran -perfect ") + op.jpegtran + " '" + dir +
                                "/src.jpg' > '" + dir + "/ref.jpg'") == 0;
      ASSERT_EQ(ok, theirs) << t.ErrorMessage;
      if (!ok) {
        // Refused marks a sound file that cannot be transformed exactly; the bad bytes in the last
        // test fail without it.
        EXPECT_TRUE(t.Refused);
        EXPECT_TRUE(t.OutputData.empty());
        ++refused;
        continue;
      }
      ++made;
      const std::string ours = Decoded(t.OutputData);
      ASSERT_FALSE(ours.empty());
      EXPECT_EQ(ours, Decoded(ReadFile(dir + "/ref.jpg")));
      // An output that is merely the source copied must not pass.
      EXPECT_NE(ours, Decoded(src));
    }
  }
  // Both outcomes have to occur, or the loop would have tested only one of its branches.
  EXPECT_GT(refused, 0);
  EXPECT_GT(made, refused);
}

TEST_F(JpegTransformation, TurnAndMirrorTogetherApplyInOrder) {
  // Both sides are multiples of 16 and stay so after the turn to 48 x 64, so neither step can be
  // refused.
  const std::string src = Jpeg(64, 48);
  plugins::JPEGTransformationMBS t;
  t.InputData = src;
  t.Rotate90 = t.MirrorHorizonal = true;
  ASSERT_TRUE(t.Run()) << t.ErrorMessage;
  // The turn comes first: mirroring before turning would give a different picture. The && makes
  // the exit status cover both commands.
  ASSERT_EQ(Shell("jpegtran -perfect -rotate 90 '" + dir + "/src.jpg' > '" + dir + "/a.jpg' && "
                  "jpegtran -perfect -flip horizontal '" + dir + "/a.jpg' > '" + dir + "/ref.jpg'"), 0);
  EXPECT_EQ(Decoded(t.OutputData), Decoded(ReadFile(dir + "/ref.jpg")));
}

// A plain JPEG decoded at the smallest scale that is not below the size asked for is what djpeg
// gives at that scale, pixel for pixel; files whose decode the platform keeps (progressive, four
// channels, a segment the library would read otherwise) give none.
TEST_F(JpegTransformation, ScaledDecodeIsDjpegsAtThatScaleForPlainFilesOnly) {
  ASSERT_TRUE(HaveTool("compare"));
  struct Case {
    const char* name;
    const char* options;
    int width, height, minWidth, minHeight;
    const char* scale;  // djpeg's, or nullptr for no picture
    bool emptyComment = false;
  };
  // Scales go in eighths and sizes round up. 640 x 480 at 1/8 is exactly 80 x 60, so asking for
  // width 81 needs 2/8. Width 611 gives 153 at 2/8, too few for 200, and 230 at 3/8. Height 453
  // gives 56.6, rounded up to 57, so 1/8 will do. A request beyond the full size stops at 8/8.
  const std::vector<Case> cases = {
      {"4:2:0 at an eighth exactly", "-sampling-factor 2x2", 640, 480, 80, 60, "1/8"},
      {"4:2:0, one pixel more", "-sampling-factor 2x2", 640, 480, 81, 60, "2/8"},
      {"4:4:4 of partial blocks", "-sampling-factor 1x1", 611, 453, 200, 10, "3/8"},
      {"grey", "-colorspace gray", 611, 453, 10, 57, "1/8"},
      {"larger than the picture", "-sampling-factor 2x2", 64, 48, 100, 100, "8/8"},
      {"progressive", "-interlace JPEG -sampling-factor 2x2", 640, 480, 80, 60, nullptr},
      {"four channels", "-colorspace cmyk", 64, 48, 8, 6, nullptr},
      {"an empty comment before the frame", "-sampling-factor 2x2", 640, 480, 80, 60, nullptr, true},
  };
  WritePng(Noise(640, 480, 5), dir + "/noise.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Shell("convert '" + dir + "/noise.png' -crop " + std::to_string(c.width) + "x" +
                    std::to_string(c.height) + "+0+0 " + c.options + " -quality 85 '" + dir + "/s.jpg'"),
              0);
    std::string bytes = ReadFile(dir + "/s.jpg");
    // Goes in right after the two-byte start marker. A segment's length counts its own two bytes,
    // so a regular empty comment says 2, not 0. The explicit 4 keeps the zero bytes in the string.
    if (c.emptyComment) bytes.insert(2, std::string("\xFF\xFE\x00\x00", 4));
    int w = 0, h = 0;
    // Checked only for rows that expect a picture; for the others the null picture alone counts.
    const bool plain = plugins::SingleScanJPEGSize(bytes, w, h);
    auto picture = plugins::ScaledJPEG(bytes, c.minWidth, c.minHeight);
    if (!c.scale) {
      EXPECT_EQ(picture, nullptr);
      continue;
    }
    ASSERT_TRUE(plain);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    ASSERT_NE(picture, nullptr);
    WritePng(picture, dir + "/ours.png");
    ASSERT_EQ(Shell("djpeg -scale " + std::string(c.scale) + " -pnm '" + dir + "/s.jpg' > '" + dir + "/djpeg.pnm'"), 0);
    EXPECT_EQ(testsupport::ShellOutput("identify -format '%wx%h' '" + dir + "/ours.png'"),
              testsupport::ShellOutput("identify -format '%wx%h' '" + dir + "/djpeg.pnm'"));
    // The AE metric is the number of differing pixels. The tool prints it on the error stream,
    // hence the redirection, and null: discards the difference image.
    EXPECT_EQ(testsupport::ShellOutput("compare -metric AE '" + dir + "/ours.png' '" + dir + "/djpeg.pnm' null: 2>&1"),
              "0");
  }
}

// Grey alone on a plain JPEG comes with the output's eighth, which is what djpeg decodes from the
// output at that scale; other sources and transforms come without one.
TEST_F(JpegTransformation, GreyOfAPlainJpegComesWithItsEighthAsDjpegDecodesIt) {
  ASSERT_TRUE(HaveTool("compare"));
  struct Case {
    const char* name;
    const char* options;
    int width, height;
    // A row with grey false is turned by 180 degrees instead; eighth says whether OutputEighth
    // must be set.
    bool grey, eighth;
    const char* cjpeg = nullptr;  // written by cjpeg with these options instead
  };
  const std::vector<Case> cases = {
      {"4:2:0", "-sampling-factor 2x2", 640, 480, true, true},
      {"4:4:4 of partial blocks", "-sampling-factor 1x1", 611, 453, true, true},
      {"grey, 16-bit tables", "-colorspace gray", 611, 453, true, true, "-grayscale -quality 2"},
      {"4:2:2, dark and bright", "-sampling-factor 2x1 -level 0%,400%", 203, 101, true, true},
      {"progressive", "-interlace JPEG -sampling-factor 2x2", 640, 480, true, false},
      {"a turn", "-sampling-factor 1x1", 640, 480, false, false},
  };
  WritePng(Noise(640, 480, 3), dir + "/noise.png");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string crop = "convert '" + dir + "/noise.png' -crop " + std::to_string(c.width) + "x" +
                             std::to_string(c.height) + "+0+0 ";
    if (c.cjpeg) {
      ASSERT_EQ(Shell(crop + "ppm:- | cjpeg " + c.cjpeg + " > '" + dir + "/s.jpg'"), 0);
      const std::string bytes = ReadFile(dir + "/s.jpg");
      // Makes sure the file really holds the table this row is about: marker FFDB, length 0x0083 =
      // 2 + 1 + 64 * 2 = 131, then 0x10 for 16-bit precision and table 0. The count of 5 is needed
      // because of the zero byte.
      ASSERT_NE(bytes.find(std::string("\xFF\xDB\x00\x83\x10", 5)), std::string::npos) << "no 16-bit table";
    } else {
      ASSERT_EQ(Shell(crop + "-quality 85 " + c.options + " '" + dir + "/s.jpg'"), 0);
    }
    plugins::JPEGTransformationMBS t;
    t.InputData = ReadFile(dir + "/s.jpg");
    t.Grayscale = c.grey;
    t.Rotate180 = !c.grey;
    // Has to succeed in every row, also where no eighth is expected: a missing eighth is not an
    // error.
    ASSERT_TRUE(t.Run()) << t.ErrorMessage;
    if (!c.eighth) {
      EXPECT_EQ(t.OutputEighth, nullptr);
      continue;
    }
    ASSERT_NE(t.OutputEighth, nullptr);
    WriteFile(dir + "/out.jpg", t.OutputData);
    WritePng(t.OutputEighth, dir + "/ours.png");
    // Decodes the transform's output, not its source, because the eighth has to match the file it
    // comes with.
    ASSERT_EQ(Shell("djpeg -scale 1/8 -pnm '" + dir + "/out.jpg' > '" + dir + "/djpeg.pnm'"), 0);
    EXPECT_EQ(testsupport::ShellOutput("identify -format '%wx%h' '" + dir + "/ours.png'"),
              testsupport::ShellOutput("identify -format '%wx%h' '" + dir + "/djpeg.pnm'"));
    EXPECT_EQ(testsupport::ShellOutput("compare -metric AE '" + dir + "/ours.png' '" + dir + "/djpeg.pnm' null: 2>&1"),
              "0");
  }
}

TEST_F(JpegTransformation, BadBytesFailWithoutRefusal) {
  std::string big = Jpeg(16, 16);
  // The frame header's height and width (after FFC0 or FFC2, length and precision) say 60000.
  std::size_t sof = big.find("\xFF\xC0");
  // FFC0 starts a baseline frame and FFC2 a progressive one; both headers have the same layout.
  if (sof == std::string::npos) sof = big.find("\xFF\xC2");
  ASSERT_NE(sof, std::string::npos);
  // Counted from the marker, the height is at bytes 5 and 6 and the width at 7 and 8, high byte
  // first: 0xEA60 = 60000.
  big[sof + 5] = big[sof + 7] = char(0xEA);
  big[sof + 6] = big[sof + 8] = char(0x60);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"empty", ""},
      {"text", "this is not a picture at all"},
      {"start of image only", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, '\x11')},
      {"60000 x 60000", big},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    plugins::JPEGTransformationMBS t;
    t.InputData = bytes;
    t.Rotate90 = true;
    EXPECT_FALSE(t.Run());
    // A caller can tell damaged or oversized input from a refused transform by this flag, and the
    // message is set although there is no output.
    EXPECT_FALSE(t.Refused);
    EXPECT_TRUE(t.OutputData.empty());
    EXPECT_FALSE(t.ErrorMessage.empty());
  }
}

}  // namespace
