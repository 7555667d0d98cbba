/*
 * Runs image operations on generated pictures and checks the pixels that come back. A picture goes
 * into a fresh image through ImageOf, the operation changes that image in place, and Result copies
 * it out again. Deterministic operations must match what the gm command makes of the same source,
 * while random ones are held only to size, type and having changed something. Further tests give
 * up an image during an operation or while it is being created, and check the per-channel tone
 * tables against fixed numbers and on a masked picture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/thread.h"
#include "plugins/gm_image.h"
#include "plugins/picture_plugins.h"
#include "plugins/picture_tones.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;
using platform::PicturePtr;
using plugins::GMImageMBS;

namespace {

// Builds a white true-colour canvas of the picture's size and draws the picture at its top left
// corner. Each call makes a separate image owned by the caller, so an operation on one result
// leaves no trace in the next.
std::unique_ptr<GMImageMBS> ImageOf(const PicturePtr& pic) {
  auto image = std::make_unique<GMImageMBS>(
      plugins::GMGeometryMBS(pic->Width(), pic->Height(), 0, 0, false, false),
      plugins::GMColorRGBMBS("White"));
  image->modifyImage();
  image->type(plugins::kGMTrueColorType);
  image->erase();
  image->SetPicture(pic, 0, 0);
  return image;
}

// The size is read from the image at this moment, not from the source picture, so an operation
// that enlarges the canvas, such as a shear, is copied out whole.
PicturePtr Result(GMImageMBS& image) {
  auto size = image.size();
  return image.CopyPicture(0, 0, size.width(), size.height());
}

struct Operation {
  const char* name;
  std::function<void(GMImageMBS&)> apply;
  // Level and solarize values are written here on a 16-bit scale, the 8-bit value times 257: 20
  // becomes 5140, 200 becomes 51400 and 100 becomes 25700. Argument order can differ too: level
  // takes its gamma last, the option takes it in the middle.
  std::string command;  // the same operation as options of `gm convert`
};

// Parameters away from the window's start values where that shows more, and the extremes the
// sliders allow where the library still gives a picture.
const Operation kOperations[] = {
    {"gamma", [](GMImageMBS& i) { i.gamma(0.5, 1.0, 2.5); }, "-gamma 0.5,1.0,2.5"},
    {"level", [](GMImageMBS& i) { i.level(20, 200, 1.4); }, "-level 5140,1.4,51400"},
    {"level defaults", [](GMImageMBS& i) { i.level(0, 255, 1); }, ""},
    {"unsharpmask", [](GMImageMBS& i) { i.unsharpmask(2, 4, 6, 0.02); }, "-unsharp 2x4+6+0.02"},
    {"sharpen", [](GMImageMBS& i) { i.sharpen(1.5, 0.7); }, "-sharpen 1.5x0.7"},
    {"oilPaint", [](GMImageMBS& i) { i.oilPaint(3); }, "-paint 3"},
    {"charcoal", [](GMImageMBS& i) { i.charcoal(1, 2.5); }, "-charcoal 1x2.5"},
    {"reduceNoise", [](GMImageMBS& i) { i.reduceNoise(2); }, "-noise 2"},
    {"medianFilter", [](GMImageMBS& i) { i.medianFilter(1.5); }, "-median 1.5"},
    {"blur", [](GMImageMBS& i) { i.blur(2, 1.5); }, "-blur 2x1.5"},
    {"gaussianBlur", [](GMImageMBS& i) { i.gaussianBlur(1, 0.8); }, "-gaussian 1x0.8"},
    {"motionBlur", [](GMImageMBS& i) { i.motionBlur(3, 2, 30); }, "-motion-blur 3x2+30"},
    {"emboss", [](GMImageMBS& i) { i.emboss(1, 1.5); }, "-emboss 1x1.5"},
    {"edge", [](GMImageMBS& i) { i.edge(2); }, "-edge 2"},
    {"solarize", [](GMImageMBS& i) { i.solarize(100); }, "-solarize 25700"},
    {"wave", [](GMImageMBS& i) { i.wave(5, 40); }, "-wave 5x40"},
    {"shear", [](GMImageMBS& i) { i.shear(20, 35); }, "-shear 20x35"},
    {"swirl", [](GMImageMBS& i) { i.swirl(120); }, "-swirl 120"},
    {"implode", [](GMImageMBS& i) { i.implode(0.5); }, "-implode 0.5"},
};

TEST(LibraryOperations, EachEqualsTheLibrarysCommand) {
  ASSERT_TRUE(HaveTool("gm"));
  const std::string dir = testsupport::ScratchDir("filters-operations");
  const PicturePtr src = Noise(64, 48, 7);
  // Smooth areas as well as noise, so blurs and edges have something to work on.
  auto s = src->RGBSurface();
  // Only the left 32 columns are overwritten; the right half stays noise. The factors keep each
  // channel within a byte: red ends at 248, green at 235, and blue falls from 255 to 131. This
  // must come before the PNG is written, so that both sides start from the same pixels.
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 32; ++x) s->SetPixel(x, y, platform::RGB(x * 8, y * 5, 255 - x * 4));
  WritePng(src, dir + "/in.png");
  for (const Operation& op : kOperations) {
    SCOPED_TRACE(op.name);
    auto image = ImageOf(src);
    op.apply(*image);
    PicturePtr ours = Result(*image);
    ASSERT_TRUE(ours);
    WritePng(ours, dir + "/ours.png");
    // A failed command ends the test here, because ref.png from the previous operation could still
    // be in the directory and would be compared instead.
    ASSERT_EQ(Shell("gm convert '" + dir + "/in.png' " + op.command + " -depth 8 '" + dir + "/ref.png'"), 0);
    const std::string mae = testsupport::ShellOutput("gm compare -metric MAE '" + dir +
                                                     "/ours.png' '" + dir + "/ref.png' | grep Total");
    // The match must be exact to all ten printed decimals. Empty output from the comparison fails
    // as well, since the text is then not found.
    EXPECT_NE(mae.find("Total: 0.0000000000"), std::string::npos) << op.command << ": " << mae;
    // Level with 0, 255 and 1 maps each value to itself, so this one entry is expected to return
    // the source unchanged.
    if (std::string(op.name) != "level defaults") {
      EXPECT_FALSE(ours->SamePixels(*src)) << "the operation left the picture as it was";
    }
  }
}

TEST(LibraryOperations, NoiseAndSpreadKeepSizeAndType) {
  const PicturePtr src = Noise(64, 48, 8);
  for (int noise = 0; noise <= 5; ++noise) {
    SCOPED_TRACE(noise);
    auto image = ImageOf(src);
    image->addNoise(noise);
    EXPECT_EQ(image->type(), plugins::kGMTrueColorType);
    PicturePtr out = Result(*image);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Width(), 64);
    EXPECT_EQ(out->Height(), 48);
    EXPECT_FALSE(out->SamePixels(*src));
  }
  auto image = ImageOf(src);
  image->spread(3);
  EXPECT_EQ(image->type(), plugins::kGMTrueColorType);
  PicturePtr out = Result(*image);
  EXPECT_EQ(out->Width(), 64);
  EXPECT_EQ(out->Height(), 48);
  EXPECT_FALSE(out->SamePixels(*src));

  // 6 and -1 lie just outside the range of 0 to 5 that the loop above accepts.
  EXPECT_THROW(image->addNoise(6), plugins::GMExceptionMBS);
  EXPECT_THROW(image->addNoise(-1), plugins::GMExceptionMBS);
}

// An image given up while its operation runs on a worker: the waiting thread gets
// GMAbandonedMBS, later operations on it throw at once, and other images are not touched by it.
TEST(LibraryOperations, AbandonedImageStopsItsOperation) {
  // The picture is large and the paint radius high so that the operation is still running when the
  // image is given up.
  const PicturePtr src = Noise(1500, 1000, 9);
  std::shared_ptr<GMImageMBS> image = ImageOf(src);
  std::shared_ptr<GMImageMBS> other = ImageOf(Noise(64, 48, 10));
  bool entered = false, abandoned = false, done = false;
  auto thread = std::make_shared<platform::FunctionThread>([&] {
    entered = true;
    try {
      image->oilPaint(10);
    } catch (const plugins::GMAbandonedMBS&) {
      abandoned = true;
    }
    // Reached after a normal return as well as after the abandonment, so the wait below ends in
    // both cases and the other flag tells them apart.
    done = true;
  });
  thread->Start();
  ASSERT_TRUE(platform::RunThreadsUntil([&] { return entered; }, 10000));
  // The condition is never true, so this simply lets the threads run for the whole interval.
  platform::RunThreadsUntil([] { return false; }, 50);  // well inside the operation
  EXPECT_FALSE(done);
  image->Abandon();
  ASSERT_TRUE(platform::RunThreadsUntil([&] { return done; }, 60000));
  EXPECT_TRUE(abandoned);
  // Covers a further operation, a plain size query, drawing into the image and copying out of it.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { image->blur(1, 1); }, [&] { image->size(); }, [&] { image->SetPicture(src, 0, 0); },
           [&] { Result(*image); }})
    EXPECT_THROW(call(), plugins::GMAbandonedMBS);
  EXPECT_NO_THROW(other->oilPaint(3));
  EXPECT_FALSE(Result(*other)->SamePixels(*Noise(64, 48, 10)));
}

// A new image given up while its canvas is being filled (from a cooperative thread).
TEST(LibraryOperations, NewImageGivenUpWhileFilled) {
  bool abandoned = false, done = false;
  auto thread = std::make_shared<platform::FunctionThread>([&] {
    try {
      // The callback asks to give up every time it is called, so the constructor itself has to
      // throw and no image comes into being.
      GMImageMBS image(plugins::GMGeometryMBS(4000, 3000), plugins::GMColorRGBMBS("White"),
                       [] { return true; });
    } catch (const plugins::GMAbandonedMBS&) {
      abandoned = true;
    }
    done = true;
  });
  thread->Start();
  ASSERT_TRUE(platform::RunThreadsUntil([&] { return done; }, 240000));
  EXPECT_TRUE(abandoned);
}

// Known values of the three channel tables.
TEST(ToneTables, MapEachChannelByItsOwnAmount) {
  // The contrast rows follow (in - 128) * (1 + amount) + 128, rounded and clamped to 0..255. At
  // +1, 100 gives 72 and 200 gives 272, cut to 255; at +2.55, 129 gives 131.55, rounded to 132.
  // Below -1 the factor stays at 0, so -2.55 yields flat 128.
  struct Case {
    const char* what;
    plugins::ToneTableMBS (*table)(double);
    double amount;
    // For the linear rows the output is in * (1 + amount / 255): 3 at +51 gives 3.6, rounded to 4,
    // and 200 at +255 gives 400, cut to 255.
    int in, out;
  } cases[] = {
      {"contrast 0", plugins::ContrastTableMBS, 0, 77, 77},
      {"contrast +1", plugins::ContrastTableMBS, 1, 100, 72},
      {"contrast +1 high", plugins::ContrastTableMBS, 1, 200, 255},
      {"contrast +1 low", plugins::ContrastTableMBS, 1, 10, 0},
      {"contrast +0.5", plugins::ContrastTableMBS, 0.5, 64, 32},
      {"contrast -1", plugins::ContrastTableMBS, -1, 250, 128},
      {"contrast -2.55 flat", plugins::ContrastTableMBS, -2.55, 3, 128},
      {"contrast +2.55", plugins::ContrastTableMBS, 2.55, 129, 132},
      {"absolute +20", plugins::BrightnessAbsoluteTableMBS, 20, 10, 30},
      {"absolute +20 high", plugins::BrightnessAbsoluteTableMBS, 20, 250, 255},
      {"absolute -255", plugins::BrightnessAbsoluteTableMBS, -255, 254, 0},
      {"linear +255", plugins::BrightnessLinearTableMBS, 255, 100, 200},
      {"linear +51", plugins::BrightnessLinearTableMBS, 51, 3, 4},
      {"linear -255", plugins::BrightnessLinearTableMBS, -255, 255, 0},
      {"linear +255 high", plugins::BrightnessLinearTableMBS, 255, 200, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(int(c.table(c.amount).value[c.in]), c.out) << c.what;

  // On a picture: channels by their own amounts, the mask kept, the input unchanged.
  PicturePtr src = Noise(9, 7, 3, true);
  // A separate copy is needed because src is a shared handle; comparing it with itself would not
  // reveal a change made in place.
  PicturePtr before = plugins::CloneMBS(src);
  PicturePtr out = plugins::ChangeBrightnessAbsoluteMBS(src, 10, -10, 0);
  ASSERT_TRUE(out && out->HasMask());
  EXPECT_TRUE(src->SamePixels(*before));
  EXPECT_TRUE(out->Mask()->SamePixels(*src->Mask()));
  auto si = src->RGBSurface(), so = out->RGBSurface();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      platform::Color a = si->Pixel(x, y), b = so->Pixel(x, y);
      // Sums stop at the byte limits instead of wrapping: red 250 becomes 255 and green 4 becomes
      // 0.
      ASSERT_EQ(platform::ColorRed(b), std::min(platform::ColorRed(a) + 10, 255));
      ASSERT_EQ(platform::ColorGreen(b), std::max(platform::ColorGreen(a) - 10, 0));
      ASSERT_EQ(platform::ColorBlue(b), platform::ColorBlue(a));
    }
  EXPECT_THROW(plugins::ChangeContrastMBS(nullptr, 1, 1, 1), platform::NilObjectException);
}

}  // namespace
