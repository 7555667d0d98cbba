// Picture clips through the transform entry points, read back by independent tools: jpegtran and
// djpeg for the lossless path, ImageMagick and libtiff for the encoded results.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/data_add.h"
#include "imaging/processing_module.h"
#include "platform/log.h"
#include "platform/picture_codecs.h"
#include "tests/imaging/imaging_fixtures.h"

namespace {

using namespace imagingtest;
using ProcessingModule::DataClassPtr;

// Only convert is given by absolute path. The other tools (identify, compare, jpegtran, djpeg,
// tiffinfo, gm) are named bare and so depend on the PATH.
const std::string kConvert = "/usr/bin/convert";

// Each test has a tool make a source file, turns it into a clip, runs one entry point and writes
// the result's bytes back out for a tool to judge. File names repeat within a test, such as
// "out.jpg" in a loop, so a result has to be checked before the next one is saved over it.
class Transform : public ImagingTest {
 protected:
  // A JFIF JPEG (4:2:0, so whole blocks are 16 by 16) of a smooth picture with some detail.
  std::string Jpeg(const std::string& name, int w, int h) {
    const std::string p = Path(name);
    // Quality 90 is deliberately not the 75 that a re-encoded result reports, so the quality of an
    // output tells a re-encoding from a source passed through.
    Sh(kConvert + " -size " + std::to_string(w) + "x" + std::to_string(h) +
        " gradient:red-blue -swirl 120 -sampling-factor 2x2 -quality 90 " + p);
    return p;
  }
  // A PNG with transparent, half transparent and opaque parts.
  std::string AlphaPng(const std::string& name) {
    const std::string p = Path(name);
    // In the fx expression i is the column and j the row. Pixel (5, 5) gets alpha 0, (5, 15) gets
    // 0.5 and (30, 5) gets 1, so a turn or flip that mixes up the axes moves the clear corner to
    // the wrong place.
    Sh(kConvert + " -size 40x30 gradient:yellow-green -alpha set -channel A -fx 'i<10&&j<10?0:(i<20?0.5:1)' +channel -depth 8 " + p);
    return p;
  }
  std::string Save(const DataClassPtr& clip, const std::string& name) {
    // The encoded bytes are written as they are, with no decoding, so the tools read exactly what
    // the clip holds.
    WriteFile(Path(name), clip->mStrPic);
    return Path(name);
  }
};

TEST_F(Transform, LosslessQuarterTurnEqualsJpegtranAndUndoGivesTheFirstBytes) {
  // 64 by 48 is 4 by 3 whole blocks of 16, which is what a lossless turn needs.
  const std::string src = Jpeg("whole.jpg", 64, 48);
  auto clip = ClipOfFile(src, "JPEG");
  // The clip must be entry 0 of the shared list, because the result is stored over index 0 further
  // down and the undo is read back from there.
  SnapquilModule::gData = {clip};
  auto result = ProcessingModule::PicTransDirection(clip, "Rotate 90");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->mFileType, "JPEG");
  EXPECT_EQ(result->mTitle, "");
  const std::string out = Save(result, "out.jpg");
  // With -perfect jpegtran fails instead of leaving partial edge blocks unturned, so the reference
  // cannot be an imperfect turn.
  Sh("jpegtran -perfect -rotate 90 " + src + " > " + Path("ref.jpg"));
  // Both files are decoded before they are compared: two lossless turns may differ in headers or
  // entropy coding and still hold the same pixels.
  Sh("djpeg -pnm " + out + " > " + Path("out.pnm") + "; djpeg -pnm " + Path("ref.jpg") + " > " + Path("ref.pnm"));
  Sh("cmp " + Path("out.pnm") + " " + Path("ref.pnm"));
  // Never through files of fixed names in the temporary folder.
  EXPECT_NE(std::system("ls /tmp/sqvorg.jpg /tmp/sqvdst.jpg >/dev/null 2>&1"), 0);

  // Undo has to bring back the very bytes of the source file. Turning the result back by 270
  // degrees could give equal pixels and still fail this cmp.
  StoreAsCommand(0, result);
  ASSERT_TRUE(SnapquilModule::DoUndo());
  WriteFile(Path("undone.jpg"), SnapquilModule::gData[0]->mStrPic);
  Sh("cmp " + src + " " + Path("undone.jpg"));
}

TEST_F(Transform, JpegOfPartialBlocksIsTurnedAsAPictureEdgesIncluded) {
  // 61 and 45 each leave 13 pixels after the last whole block of 16, so neither the right nor the
  // bottom edge can be turned block by block.
  const std::string src = Jpeg("part.jpg", 61, 45);
  auto clip = ClipOfFile(src, "JPEG");
  for (const char* caption : {"Rotate 90", "Flip Horizontal"}) {
    SCOPED_TRACE(caption);
    auto result = ProcessingModule::PicTransDirection(clip, caption);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->mFileType, "JPEG");
    const std::string out = Save(result, "out.jpg");
    // ImageMagick's -flop mirrors left to right, which is the horizontal flip here; its -flip
    // mirrors top to bottom.
    const std::string op = std::string(caption) == "Rotate 90" ? "-rotate 90" : "-flop";
    Sh(kConvert + " " + src + " " + op + " " + Path("ref.png"));
    // The quarter turn swaps 61x45 to 45x61 while the flip keeps it. Quality 75 instead of the
    // source's 90 shows that the picture was encoded anew.
    EXPECT_EQ(Out("identify -format '%wx%h %Q' " + out),
              std::string(caption) == "Rotate 90" ? "45x61 75" : "61x45 75");
    // compare exits with a failure status when the pictures differ, which a lossy result always
    // may, hence the closing true. atof reads "inf", the value for identical pictures, as
    // infinity, which passes, and reads text without a number as 0, which fails.
    const double psnr = std::atof(Out("compare -metric PSNR " + out + " " + Path("ref.png") + " null: ; true").c_str());
    EXPECT_GE(psnr, 30.0);
    // The last column and row too: no edge block is left unturned.
    const std::string edge = "-gravity southeast -crop 8x8+0+0 +repage ";
    // The corner crop is judged by itself because its 64 pixels are few among the 2745 of the
    // whole picture, where a wrong edge could be averaged away.
    Sh(kConvert + " " + out + " " + edge + Path("e1.png") + "; " + kConvert + " " + Path("ref.png") + " " + edge +
        Path("e2.png"));
    EXPECT_GE(std::atof(Out("compare -metric PSNR " + Path("e1.png") + " " + Path("e2.png") + " null: ; true").c_str()),
              30.0);
  }
  // Grey is always lossless, whatever the size.
  auto grey = ProcessingModule::PicTransDirection(clip, "Grayscale");
  ASSERT_NE(grey, nullptr);
  // Dropping the colour components moves no blocks, so partial blocks do not matter and the result
  // can be held to jpegtran's output byte for byte.
  Sh("jpegtran -grayscale " + src + " > " + Path("g.jpg"));
  EXPECT_EQ(grey->mStrPic, ReadFile(Path("g.jpg")));
}

TEST_F(Transform, PngQuarterTurnKeepsTransparencyAsConvertTurnsIt) {
  const std::string src = AlphaPng("a.png");
  auto clip = ClipOfFile(src, "PNGf");
  auto result = ProcessingModule::PicTransDirection(clip, "Rotate 90");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->mFileType, "PNGf");
  const std::string out = Save(result, "out.png");
  Sh(kConvert + " " + src + " -rotate 90 " + Path("ref.png"));
  // Colours where they show and the alpha channel, each pixel for pixel.
  for (const char* view : {"-background magenta -flatten", "-alpha extract"}) {
    SCOPED_TRACE(view);
    // Flattening on magenta hides the colour stored under fully clear pixels, which may differ
    // without being seen. It could also hide an alpha error, so the second view compares the alpha
    // channel alone.
    Sh(kConvert + " " + out + " " + view + " " + Path("o.png") + "; " + kConvert + " " + Path("ref.png") + " " +
        view + " " + Path("r.png"));
    // The AE metric counts the differing pixels, so "0" means that not one differs.
    EXPECT_EQ(Out("compare -metric AE " + Path("o.png") + " " + Path("r.png") + " null: ; true"), "0");
  }
  EXPECT_EQ(clip->mFileType, "PNGf");
}

// One table: caption by type code, each result read by the tools.
TEST_F(Transform, CaptionsByTypeCodeGiveTheEncodingsTheToolsRead) {
  Sh(kConvert + " -size 32x24 gradient:orange-navy " + Path("p.bmp"));
  const std::string png = AlphaPng("p.png");
  Sh(kConvert + " " + png + " " + Path("a.tif"));
  Sh(kConvert + " " + Path("p.bmp") + " " + Path("p.tif"));
  Sh(kConvert + " " + Path("p.bmp") + " " + Path("p.gif"));
  Sh(kConvert + " " + Path("p.bmp") + " " + Path("p.psd"));
  Sh(kConvert + " " + Path("p.bmp") + " -quality 92 " + Path("p.jpg"));
  Sh(kConvert + " " + Path("p.bmp") + " " + Path("o.png"));
  // The first four characters of a key are the clip's type code; a fifth only tells variants
  // apart, "PNGfo" being the opaque PNG and "TIFFa" the TIFF made from the alpha PNG. "PICT" is
  // given BMP bytes, so that the type code and the real format disagree.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"PNGf", png}, {"PNGfo", Path("o.png")}, {"TIFF", Path("p.tif")}, {"TIFFa", Path("a.tif")}, {"GIFf", Path("p.gif")},
      {"8BPS", Path("p.psd")}, {"BMPf", Path("p.bmp")}, {"JPEG", Path("p.jpg")}, {"PICT", Path("p.bmp")}};
  auto clipOf = [&](const std::string& type) {
    // The whole key is matched, so "PNGf" never picks "PNGfo". A key missing from the table gives
    // a null clip, which the case loop would dereference, so a new source needs its row above.
    for (auto& [t, f] : files)
      if (t == type) return ClipOfFile(f, type.substr(0, 4));
    return DataClassPtr();
  };

  struct Case {
    const char* caption;
    const char* source;
    const char* type;      // of the result
    const char* identify;  // identify -format of the result
    const char* want;
  };
  // The PNG colour types in the wanted strings are 0 for grey, 2 for RGB and 4 for grey with
  // alpha. An unknown caption still gives a new clip in the source's own format with its alpha
  // kept, not nil.
  const Case cases[] = {
      {"JPEG", "PNGf", "JPEG", "%m %Q %A", "JPEG 75 False"},
      {"TIFF", "JPEG", "TIFF", "%m %z %[channels]", "TIFF 8 srgb"},
      {"TIFF", "PNGf", "TIFF", "%m %A", "TIFF True"},  // the mask kept as alpha
      {"Grayscale", "TIFF", "TIFF", "%m %[type]", "TIFF Grayscale"},
      {"Sepia", "TIFFa", "TIFF", "%m %A", "TIFF True"},
      {"Grayscale", "GIFf", "GIFf", "%m %[type]", "GIF Grayscale"},
      // Grey PNGs are grey files (with alpha where masked); other results keep colour.
      {"Grayscale", "PNGf", "PNGf", "%m %A %[png:IHDR.color-type-orig]", "PNG True 4"},
      {"Grayscale", "PNGfo", "PNGf", "%m %A %[png:IHDR.color-type-orig]", "PNG False 0"},
      {"Rotate 90", "PNGfo", "PNGf", "%m %wx%h %[png:IHDR.color-type-orig]", "PNG 24x32 2"},
      {"GIF", "PNGf", "GIFf", "%m", "GIF"},
      {"BMP", "JPEG", "BMPf", "%m %A", "BMP3 False"},
      {"PNG", "BMPf", "PNGf", "%m %A", "PNG False"},
      {"Flip Vertical", "8BPS", "8BPS", "%m %wx%h", "PSD 32x24"},
      {"Rotate 270", "GIFf", "GIFf", "%m %wx%h", "GIF 24x32"},
      {"Sepia", "BMPf", "BMPf", "%m", "BMP3"},
      {"Rotate 90", "PICT", "PNGf", "%m %wx%h", "PNG 24x32"},  // a type without encoder: a PNG clip
      {"no such caption", "TIFFa", "TIFF", "%m %A", "TIFF True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " on " + c.source);
    auto clip = clipOf(c.source);
    // A copy taken before the call, so that a change made to the clip in place shows up in the
    // comparison below.
    const std::string before = clip->mStrPic.str();
    // rfind with position 0 is a prefix test, so it takes both "Rotate 90" and "Rotate 270".
    // Grayscale belongs to the direction entry point although it turns nothing; the other
    // captions, the unknown one included, go to the tone entry point.
    const bool direction = std::string(c.caption).rfind("Rotate", 0) == 0 || std::string(c.caption) == "Grayscale" ||
                           std::string(c.caption).rfind("Flip", 0) == 0;
    auto result = direction ? ProcessingModule::PicTransDirection(clip, c.caption)
                            : ProcessingModule::PicTransTone(clip, c.caption);
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, clip);
    EXPECT_EQ(result->mFileType, c.type);
    // Tone and format results keep the title; turned, flipped and grey ones have none.
    EXPECT_EQ(result->mTitle, direction ? "" : "holiday");
    EXPECT_EQ(clip->mFileType, std::string(c.source).substr(0, 4));
    EXPECT_EQ(clip->mStrPic, before);
    const std::string out = Save(result, "out");
    // "out" has no extension, so identify must tell the format from the content. The [0] picks the
    // first image, since a file such as a PSD can hold several and would print a line for each.
    EXPECT_EQ(Out("identify -format '" + std::string(c.identify) + "' " + out + "'[0]'"), c.want);
    // The clip's picture is the one its bytes decode to.
    auto decoded = platform::DecodePicture(result->mStrPic);
    ASSERT_TRUE(decoded);
    // For a lossy type this catches a clip that still holds the picture from before encoding,
    // whose pixels differ from what its bytes decode to.
    EXPECT_TRUE(result->GetPicture()->SamePixels(*decoded));
    if (std::string(c.type) == "TIFF") {
      const std::string info = Out("tiffinfo " + out);
      const bool grey = std::string(c.caption) == "Grayscale";
      EXPECT_NE(info.find(grey ? "Photometric Interpretation: min-is-black" : "Photometric Interpretation: RGB"),
                std::string::npos) << info;
      EXPECT_NE(info.find("Bits/Sample: 8"), std::string::npos) << info;
    }
  }
  // Its own format again is the same clip object.
  auto pngClip = clipOf("PNGf");
  // These compare pointers, so an equal copy would fail: callers can tell by identity that nothing
  // was converted.
  EXPECT_EQ(ProcessingModule::PicTransTone(pngClip, "PNG"), pngClip);
  auto tiffClip = clipOf("TIFF");
  EXPECT_EQ(ProcessingModule::PicTransTone(tiffClip, "TIFF"), tiffClip);
}

TEST_F(Transform, FiltersGiveTheirColours) {
  using imagingtest::MakePicture;
  using imagingtest::PixelAt;
  // Sepia: white becomes the sepia colour, black stays, a mid grey scales by its luminance.
  auto p = MakePicture(3, 1, {0xFFFFFF, 0x000000, 0x808080});
  auto s = ProcessingModule::DoTransSepia(p);
  EXPECT_EQ(PixelAt(s, 0, 0), platform::RGB(242, 173, 95));
  EXPECT_EQ(PixelAt(s, 1, 0), 0u);
  // 242, 173 and 95 times 128/255 are 121.47, 86.84 and 47.69. Cutting off the fraction would give
  // 86 and 47, so this pixel also fixes the rounding.
  EXPECT_EQ(PixelAt(s, 2, 0), platform::RGB(121, 87, 48));  // 128/255 of it, rounded
  // Invert twice is the source; identity is the source.
  auto src = MakePicture(4, 2, {0x123456, 0xFEDCBA, 0x000000, 0xFFFFFF, 0x7F8081, 0x010203, 0xA0B0C0, 0x0F0E0D});
  // Each channel becomes 255 minus itself: 0x12 gives 0xED, 0x34 gives 0xCB and 0x56 gives 0xA9.
  EXPECT_EQ(PixelAt(ProcessingModule::DoTransInvert(src), 0, 0), platform::RGB(0xED, 0xCB, 0xA9));
  EXPECT_TRUE(ProcessingModule::DoTransInvert(ProcessingModule::DoTransInvert(src))->SamePixels(*src));
  EXPECT_TRUE(ProcessingModule::DoTransIdentiity(src)->SamePixels(*src));
  // Blur and sharpen keep a flat colour.
  auto flat = MakePicture(5, 4, std::vector<platform::Color>(20, 0x4080C0));
  // 14 of the 20 pixels lie on the border, so a filter that counted the outside as black would
  // darken them and fail here.
  EXPECT_TRUE(ProcessingModule::DoTransBlur(flat)->SamePixels(*flat));
  EXPECT_TRUE(ProcessingModule::DoTransSharpen(flat)->SamePixels(*flat));
}

TEST_F(Transform, BlurSpreadsOnePixelAsTheKernelAndAsImageMagick) {
  // The white dot is far enough from every edge for its whole 3 by 3 spread to fit, and the grey
  // one sits in the corner to test the edge rule. Their spreads do not meet: the corner reaches
  // (1, 1), the white one starts at (3, 2).
  Sh(kConvert + " -size 9x7 xc:black -fill white -draw 'point 4,3' -fill '#808080' -draw 'point 0,0' -type TrueColor -depth 8 " +
      Path("dot.png"));
  auto clip = ClipOfFile(Path("dot.png"), "PNGf");
  auto result = ProcessingModule::PicTransTone(clip, "Blur");
  ASSERT_NE(result, nullptr);
  auto blurred = result->GetPicture();
  // Weights 1, 2 and 4 of 16 give 15.94, 31.88 and 63.75.
  const int want[3][3] = {{16, 32, 16}, {32, 64, 32}, {16, 32, 16}};  // 255 * k / 16, rounded
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      EXPECT_EQ(platform::ColorRed(imagingtest::PixelAt(blurred, 4 + dx, 3 + dy)), want[dy + 1][dx + 1]);
  EXPECT_EQ(imagingtest::PixelAt(blurred, 4, 1), 0u);
  // ImageMagick's convolution with that kernel (edges repeated), within one level.
  Sh(kConvert + " " + Path("dot.png") + " -virtual-pixel edge -define convolve:scale=\\! -morphology Convolve "
      "'3x3: 1,2,1 2,4,2 1,2,1' " + Path("ref.png"));
  WriteFile(Path("out.png"), result->mStrPic);
  EXPECT_EQ(Out("compare -metric AE -fuzz 0.5% " + Path("out.png") + " " + Path("ref.png") + " null: ; true"), "0");
}

TEST_F(Transform, DespeckleEqualsGraphicsMagick) {
  // The fixed seed makes the same noise on each run, and impulse noise gives the isolated specks
  // that the filter works on.
  Sh(kConvert + " -size 48x40 gradient:gray20-gray80 -seed 7 +noise Impulse -type TrueColor -depth 8 " + Path("n.png"));
  auto clip = ClipOfFile(Path("n.png"), "PNGf");
  auto result = ProcessingModule::PicTransTone(clip, "Despeckle");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->mFileType, "PNGf");
  WriteFile(Path("out.png"), result->mStrPic);
  Sh("gm convert " + Path("n.png") + " -despeckle " + Path("ref.png"));
  // A total error of zero in all printed decimals is asked for, so the filter has to match exactly
  // and not just look alike.
  const std::string mae = Out("gm compare -metric MAE " + Path("out.png") + " " + Path("ref.png"));
  EXPECT_NE(mae.find("Total: 0.0000000000"), std::string::npos) << mae;
}

TEST_F(Transform, DialogEntriesCancelUntilThereAndResultsKeepOnlyAFittingMask) {
  const std::string png = AlphaPng("a.png");
  auto clip = ClipOfFile(png, "PNGf");
  // The handlers are shared by the whole program, so the test starts from the reset state, in
  // which each dialog entry gives nil, and resets again at its end.
  ProcessingModule::ResetDialogs();
  EXPECT_EQ(ProcessingModule::PicTransToSizeScale(clip), nullptr);
  EXPECT_EQ(ProcessingModule::PicTransToTrimming(clip), nullptr);
  EXPECT_EQ(ProcessingModule::PicTransToEraseBlueTint(clip), nullptr);
  EXPECT_EQ(ProcessingModule::PicTransToMosaic(clip), nullptr);
  EXPECT_EQ(ProcessingModule::PicTransTone(clip, "Swirl..."), nullptr);

  auto& dialogs = ProcessingModule::TheDialogs();
  // The handler answers as the dialog would: the chosen size goes into gSx and gSy and 1 means
  // accepted. 200 by 100 does not keep the 40 by 30 proportions, so the size must be taken as
  // given.
  dialogs.DoSizeScale = [](int32_t, int32_t) {
    ProcessingModule::gSx = 200;
    ProcessingModule::gSy = 100;
    return 1;
  };
  auto scaled = ProcessingModule::PicTransToSizeScale(clip);
  ASSERT_NE(scaled, nullptr);
  WriteFile(Path("s.png"), scaled->mStrPic);
  EXPECT_EQ(Out("identify -format '%wx%h %A' " + Path("s.png")), "200x100 True");
  // A trimmed picture of another size is written opaque; one of the same size keeps the mask.
  dialogs.DoTrimming = [](const platform::PicturePtr&) { return imagingtest::MakePicture(7, 5, std::vector<platform::Color>(35, 0xFF0000)); };
  auto trimmed = ProcessingModule::PicTransToTrimming(clip);
  ASSERT_NE(trimmed, nullptr);
  WriteFile(Path("t.png"), trimmed->mStrPic);
  EXPECT_EQ(Out("identify -format '%wx%h %A' " + Path("t.png")), "7x5 False");
  // A clone keeps the 40 by 30 size, so the clip's mask still fits and the result stays
  // transparent.
  dialogs.DoMosaic = [](const platform::PicturePtr& p) { return p->Clone(); };
  auto mosaic = ProcessingModule::PicTransToMosaic(clip);
  ASSERT_NE(mosaic, nullptr);
  WriteFile(Path("m.png"), mosaic->mStrPic);
  EXPECT_EQ(Out("identify -format '%wx%h %A' " + Path("m.png")), "40x30 True");
  for (const auto& result : {scaled, trimmed, mosaic}) EXPECT_EQ(result->mTitle, "");
  ProcessingModule::ResetDialogs();
}

TEST_F(Transform, BadPictureBytesGiveNilAndALogLineLeavingClipAndUndoAlone) {
  // Bytes typed "JPEG" that are none; a PNG and a JPEG declaring 60000 by 60000 pixels.
  Sh("printf 'not a picture at all' > " + Path("bad.jpg"));
  Sh(kConvert + " -size 8x8 xc:red " + Path("small.png") + "; " + kConvert + " -size 8x8 xc:red " + Path("small.jpg"));
  // In the PNG, width and height start 4 bytes after the "IHDR" tag, and the checksum over tag and
  // data (17 bytes) is renewed, as a decoder could otherwise refuse the file for its checksum and
  // never judge its size. In the JPEG, the height and width follow 5 bytes after the start of the
  // frame marker.
  Sh("/usr/bin/python3 -c \"import struct,sys,zlib\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "i=b.index(b'IHDR'); d=bytearray(b); d[i+4:i+12]=struct.pack('>II',60000,60000)\n"
      "d[i+17:i+21]=struct.pack('>I',zlib.crc32(bytes(d[i:i+17])))\n"
      "open(sys.argv[2],'wb').write(d)\n"
      "j=bytearray(open(sys.argv[3],'rb').read()); k=j.index(b'\\xff\\xc0')\n"
      "j[k+5:k+9]=struct.pack('>HH',60000,60000); open(sys.argv[4],'wb').write(j)\" " +
      Path("small.png") + " " + Path("huge.png") + " " + Path("small.jpg") + " " + Path("huge.jpg"));
  auto keep = std::make_shared<DataClass>(DataValue{std::string("kept")}, "", "", "t", "", "");
  SnapquilModule::gData = {keep};
  // The undo state is set first and then noted, so the checks in the loop compare against a real
  // entry.
  keep->SetUndo();
  const auto undo = SnapquilModule::gUndoDataClass;
  const int32_t undoNum = SnapquilModule::gUndoNum;

  const std::pair<std::string, std::string> inputs[] = {
      {"bad.jpg", "JPEG"}, {"huge.png", "PNGf"}, {"huge.jpg", "JPEG"}};
  for (const auto& [file, type] : inputs) {
    SCOPED_TRACE(file);
    auto clip = ClipOfFile(Path(file), type);
    const std::string bytes = clip->mStrPic.str();
    std::vector<std::string> log;
    // The sink writes into log by reference, so log is declared before it and outlives it.
    // Collecting ends before the checks.
    testsupport::ScopedLogSink logSink([&](const std::string& s) { log.push_back(s); });
    EXPECT_EQ(ProcessingModule::PicTransDirection(clip, "Rotate 90"), nullptr);
    EXPECT_EQ(ProcessingModule::PicTransTone(clip, "Sepia"), nullptr);
    ProcessingModule::DoShowPreview(clip);
    logSink.End();
    // Three calls are made but only two lines are required, so the number of lines per call is
    // left open.
    EXPECT_GE(log.size(), 2u);
    EXPECT_EQ(clip->mStrPic, bytes);
    EXPECT_EQ(clip->mFileType, type);
    EXPECT_EQ(SnapquilModule::gUndoDataClass, undo);
    EXPECT_EQ(SnapquilModule::gUndoNum, undoNum);
  }
  // Sizes below 1 or past the budget from the scale dialog: nil before anything is made.
  auto clip = ClipOfFile(Path("small.png"), "PNGf");
  // The handler accepts each size by returning 1, so the nil comes from the size check and not
  // from a cancel. 60000 by 60000 is 3.6 billion pixels, which is also more than a signed 32-bit
  // count can hold.
  for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {60000, 60000}}) {
    // The handler is stored beyond this loop pass, so it holds copies of the two numbers, not
    // references.
    ProcessingModule::TheDialogs().DoSizeScale = [w = w, h = h](int32_t, int32_t) {
      ProcessingModule::gSx = w;
      ProcessingModule::gSy = h;
      return 1;
    };
    EXPECT_EQ(ProcessingModule::PicTransToSizeScale(clip), nullptr);
  }
  ProcessingModule::ResetDialogs();
  // A text clip gives nil everywhere.
  EXPECT_EQ(ProcessingModule::PicTransDirection(keep, "Rotate 90"), nullptr);
  EXPECT_EQ(ProcessingModule::PicTransTone(keep, "PNG"), nullptr);
}

}  // namespace
