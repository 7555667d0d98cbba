/*
 * Checks the tables that describe the filter window, meaning captions, pages, sliders, noise kinds
 * and starting zoom, and then the library effects driven by slider values. The effect tests build
 * an image from a noise picture, hand ApplyLibraryEffect a function that looks slider values up,
 * and compare the result with the gm command. The last tests cover refusal: settings the library
 * cannot carry out must throw and leave the image alone, and a shear is held against the
 * process-wide pixel limit, which has to be put back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/text_constants.h"
#include "imaging/filters/effects.h"
#include "imaging/filters/filter_tables.h"
#include "platform/picture_codecs.h"
#include "plugins/gm_image.h"
#include "tests/plugins_pictures/fixtures.h"

using namespace picopstest;
using platform::PicturePtr;

namespace {

TEST(FilterTables, CaptionsGiveCodePageAndTitle) {
  struct Row {
    const char* caption;
    int code, page;
    const char* title;
  } rows[] = {
      {"Contrast/Brightness...", 0, 0, "Contrast/Brightness"},
      {"RGB Convert...", 1, 1, "RGB Convert"},
      {"Gamma...", 2, 2, "Gamma"},
      {"Level...", 3, 3, "Level"},
      {"Unsharp mask...", 4, 4, "Unsharp mask"},
      {"Sharpen (Value)...", 5, 5, "Sharpen (Value)"},
      {"Oil Paint", 6, 6, "Oil Paint"},
      {"Charcoal...", 7, 5, "Charcoal"},
      {"Add Noise...", 8, 7, "Add Noise"},
      {"Reduce Noise...", 9, 6, "Reduce Noise"},
      {"Median...", 10, 6, "Median"},
      {"Smart Blur...", 11, 5, "Smart Blur"},
      {"Gaussian Blur...", 12, 5, "Gaussian Blur"},
      {"Motion Blur...", 13, 8, "Motion Blur"},
      {"Emboss...", 14, 5, "Emboss"},
      {"Edge...", 15, 6, "Edge"},
      {"Solarization...", 16, 9, "Solarization"},
      {"Spread...", 17, 10, "Spread"},
      {"Wave...", 18, 11, "Wave"},
      {"Shear...", 19, 12, "Shear"},
      {"Swirl...", 20, 13, "Swirl"},
      {"Impload...", 21, 9, "Impload"},
      {"Modulation...", 22, 14, "Modulation"},
      {"No such filter...", 0, 0, "No such filter"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    const int code = filters::EffectOfCaption(r.caption);
    EXPECT_EQ(code, r.code);
    EXPECT_EQ(filters::PageOfEffect(code), r.page);
    EXPECT_EQ(filters::TitleOfCaption(r.caption), r.title);
    // An unknown caption falls back to code 0, which belongs to Contrast/Brightness, so only the
    // real captions can be turned back from their code.
    if (r.code != 0 || std::string(r.caption) == "Contrast/Brightness...") {
      EXPECT_EQ(filters::CaptionOfEffect(code), r.caption);
    }
  }
  // Only the first "..." goes.
  EXPECT_EQ(filters::TitleOfCaption("A...B..."), "AB...");
}

TEST(FilterTables, SlidersResetsAndNoise) {
  // Start and reset are separate values: ShearSld opens at 50 but resets to 15. The scale is what
  // a slider value is divided by, so gammaSld at 150 stands for 1.5.
  struct Row {
    const char* control;
    int index, minimum, maximum, start;
    double scale;
    int reset;
  } rows[] = {
      {"cntSld", 0, -255, 255, 0, 100, 0},        {"brgSld", 0, -255, 255, 0, 1, 0},
      {"gammaSld", 1, 1, 300, 100, 100, 100},     {"LevelSld", 1, 0, 255, 255, 1, -100000},
      {"LevelSld", 2, 0, 1000, 100, 100, 100},    {"unSharpMskSld", 3, 0, 100, 2, 100, 0},
      {"sharpenValueSld", 1, 1, 100, 10, 10, 10}, {"oilPaintSld", 0, 0, 100, 30, 10, 30},
      {"BlurMotionSld", 1, 1, 300, 10, 10, 10},   {"BlurMotionSld", 2, 0, 360, 0, 1, 0},
      {"SolarizeSld", 0, 0, 255, 50, 1, 50},      {"SpreadSld", 0, 1, 100, 3, 1, 3},
      {"WaveSld", 1, 0, 1000, 150, 1, 150},       {"ShearSld", 0, 0, 200, 50, 1, 15},
      {"SwirlSld", 0, 0, 2000, 50, 1, 50},        {"modulateSld", 2, -180, 180, 0, 1, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.control) + " " + std::to_string(r.index));
    const filters::SliderRow* s = filters::FindSlider(r.control, r.index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->minimum, r.minimum);
    EXPECT_EQ(s->maximum, r.maximum);
    EXPECT_EQ(s->start, r.start);
    EXPECT_DOUBLE_EQ(s->scale, r.scale);
    // -100000 in a row means that no reset is offered. It lies below the slider's minimum, so that
    // row takes the else branch and only the visibility is checked.
    if (r.reset >= s->minimum || r.reset == 0) EXPECT_EQ(s->resetValue, r.reset);
    else EXPECT_FALSE(s->resetVisible);
  }
  // A control name that exists with an index that does not gives null, not a neighbouring row.
  EXPECT_EQ(filters::FindSlider("gammaSld", 3), nullptr);
  // Pages 1 and 7, those of RGB Convert and Add Noise in the table above, have no sliders, which
  // gives an empty list and no error.
  EXPECT_TRUE(filters::SlidersOfPage(1).empty());
  EXPECT_TRUE(filters::SlidersOfPage(7).empty());
  EXPECT_EQ(filters::SlidersOfPage(4).size(), 4u);

  // The buttons are not in the order of the library's noise numbers: the first gives 1 and the
  // last, Uniform Noise, gives 0. An index past the end gives -1, since 0 is a real kind.
  const int noise[] = {1, 3, 4, 2, 5, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(filters::NoiseTypeOfButton(i), noise[i]) << i;
  EXPECT_EQ(filters::NoiseTypeOfButton(6), -1);
  EXPECT_STREQ(filters::NoiseChoices()[5].caption, "Uniform Noise");
}

TEST(FilterTables, InitialZoomFitsThePictureInTheCanvas) {
  // The zoom drops to a step that fits: 1000 x 500 would fit 400 x 300 at 0.4 and gets 0.333, and
  // 590 x 200 would fit at 0.678 and gets 0.667. 5000 x 5000 would need 0.06 but gets 0.125, so a
  // very large picture can stay bigger than the canvas.
  EXPECT_DOUBLE_EQ(filters::InitialZoom(400, 300, 1000, 500, 1), 0.333);
  EXPECT_DOUBLE_EQ(filters::InitialZoom(400, 300, 5000, 5000, 1), 0.125);
  EXPECT_DOUBLE_EQ(filters::InitialZoom(400, 300, 400, 300, 1), 1);
  EXPECT_DOUBLE_EQ(filters::InitialZoom(400, 300, 590, 200, 1), 0.667);
  EXPECT_DOUBLE_EQ(filters::InitialZoom(400, 300, 800, 600, 1), 0.5);
  EXPECT_DOUBLE_EQ(filters::InitialZoom(400, 300, 40000, 10, 1), 0.125);
}

// The sliders at their start values, some moved.
filters::SliderValues Sliders(std::map<std::pair<std::string, int>, int> moved = {}) {
  // The map is copied into the function that is returned, because the argument is gone once this
  // call ends. A slider that was not moved gives its start value from the table, and an unknown
  // one gives 0.
  return [moved](const char* control, int32_t index) {
    auto it = moved.find({control, index});
    if (it != moved.end()) return it->second;
    const filters::SliderRow* s = filters::FindSlider(control, index);
    return s ? s->start : 0;
  };
}

std::unique_ptr<plugins::GMImageMBS> ImageOf(const PicturePtr& pic) {
  auto image = std::make_unique<plugins::GMImageMBS>(
      plugins::GMGeometryMBS(pic->Width(), pic->Height()), plugins::GMColorRGBMBS("White"));
  // In Magick++ this makes sure the image data is not shared with another handle before the type
  // and the pixels are changed.
  image->modifyImage();
  image->type(plugins::kGMTrueColorType);
  image->SetPicture(pic, 0, 0);
  return image;
}

// Each library operation from the window's values equals the command with the parameters in the
// option's own units.
TEST(FilterEffects, SliderValuesReachTheLibraryInItsUnits) {
  ASSERT_TRUE(HaveTool("gm"));
  const std::string dir = testsupport::ScratchDir("filters-effects");
  const PicturePtr src = Noise(64, 48, 11);
  WritePng(src, dir + "/in.png");
  // The commands show the units. gammaSld 1 is green, so 150 gives 1,1.5,1. Oil paint starts at 30
  // with scale 10, hence radius 3. Levels and solarization go from 8 to 16 bits with a factor of
  // 257: 30 becomes 7710 and 50 becomes 12850.
  struct Row {
    int effect;
    std::map<std::pair<std::string, int>, int> moved;
    const char* command;
  } rows[] = {
      {filters::kEffectGamma, {{{"gammaSld", 1}, 150}}, "-gamma 1,1.5,1"},
      {filters::kEffectLevel, {}, ""},
      {filters::kEffectLevel, {{{"LevelSld", 0}, 30}, {{"LevelSld", 2}, 0}}, "-level 7710,0,65535"},
      {filters::kEffectUnsharpMask, {}, "-unsharp 2x4+6+0.02"},
      {filters::kEffectSharpenValue, {}, "-sharpen 1x1"},
      {filters::kEffectOilPaint, {}, "-paint 3"},
      {filters::kEffectCharcoal, {{{"sharpenValueSld", 1}, 25}}, "-charcoal 1x2.5"},
      {filters::kEffectNoiseReduce, {}, "-noise 3"},
      {filters::kEffectNoiseMedian, {}, "-median 3"},
      {filters::kEffectBlurValue, {}, "-blur 1x1"},
      {filters::kEffectBlurGaussian, {}, "-gaussian 1x1"},
      {filters::kEffectBlurMotion, {{{"BlurMotionSld", 2}, 45}}, "-motion-blur 1x1+45"},
      {filters::kEffectEmboss, {}, "-emboss 1x1"},
      {filters::kEffectEdge, {}, "-edge 3"},
      {filters::kEffectSolarize, {}, "-solarize 12850"},
      {filters::kEffectWave, {}, "-wave 25x150"},
      {filters::kEffectShear, {}, "-shear 50x50"},
      {filters::kEffectSwirl, {}, "-swirl 50"},
      {filters::kEffectImplode, {}, "-implode 0.5"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.effect) + " " + r.command);
    auto image = ImageOf(src);
    filters::ApplyLibraryEffect(*image, r.effect, Sliders(r.moved), 1);
    // Read after the effect, since a shear or a wave makes the image larger than the picture that
    // went in.
    const auto size = image->size();
    PicturePtr ours = image->CopyPicture(0, 0, size.width(), size.height());
    ASSERT_TRUE(ours);
    WritePng(ours, dir + "/ours.png");
    ASSERT_EQ(Shell("gm convert '" + dir + "/in.png' " + r.command + " -depth 8 '" + dir + "/ref.png'"), 0);
    // The total is the mean absolute error over all channels. The check below wants it zero to the
    // last printed digit, so even a slightly wrong parameter fails.
    const std::string mae = testsupport::ShellOutput("gm compare -metric MAE '" + dir +
                                                     "/ours.png' '" + dir + "/ref.png' | grep Total");
    EXPECT_NE(mae.find("Total: 0.0000000000"), std::string::npos) << mae;
  }
}

TEST(FilterEffects, RefusalsLeaveTheImage) {
  const PicturePtr src = Noise(64, 48, 12);
  // Runs one effect that must be refused and checks that the image still has its pixels and its
  // size, so that the caller can go on using it.
  auto check = [&](int effect, std::map<std::pair<std::string, int>, int> moved, int width,
                   int height) {
    auto image = ImageOf(src);
    EXPECT_THROW(filters::ApplyLibraryEffect(*image, effect, Sliders(moved), 1),
                 filters::EffectRefused);
    EXPECT_TRUE(image->CopyPicture(0, 0, 64, 48)->SamePixels(*src));
    EXPECT_EQ(image->size().width(), width);
    EXPECT_EQ(image->size().height(), height);
  };
  // A wave length of 0 leaves nothing to divide the position by, and at 90 or -90 degrees the
  // tangent a shear is built on has no finite value. 180 degrees is refused as well, on either
  // axis.
  check(filters::kEffectWave, {{{"WaveSld", 1}, 0}}, 64, 48);
  check(filters::kEffectShear, {{{"ShearSld", 0}, 180}}, 64, 48);
  check(filters::kEffectShear, {{{"ShearSld", 1}, 180}}, 64, 48);
  check(filters::kEffectShear, {{{"ShearSld", 1}, 90}}, 64, 48);
  check(filters::kEffectShear, {{{"ShearSld", 1}, -90}}, 64, 48);

  // A big picture sheared by 89 degrees both ways would pass the pixel budget.
  int64_t w = 0, h = 0;
  // The sizes are returned in 64 bits, so the product can be compared with the limit without
  // overflowing.
  filters::ShearedSize(4000, 3000, 89, 89, w, h);
  EXPECT_GT(w * h, int64_t(60) * 1000 * 1000);
  filters::ShearedSize(64, 48, 89, 0, w, h);
  EXPECT_NEAR(double(w), 111, 1);  // the command gives 111
  // Without a vertical shear the height stays that of the picture.
  EXPECT_EQ(h, 48);
}

// The window's estimate of what a shear allocates against the library itself: with the pixel
// budget at exactly the estimate the shear runs; one pixel less and the window refuses it, as the
// library would.
TEST(FilterEffects, ShearEstimateIsWhatTheLibraryNeeds) {
  // The limit holds for the whole process. The checks in the loop are non-fatal, so the saved
  // value is put back at the end even when one of them fails.
  const std::int64_t saved = platform::PictureDecodeLimit();
  struct Case {
    int width, height, x, y;  // picture and slider values
  } cases[] = {{64, 48, 50, 50}, {401, 233, 160, 100}, {100, 300, 170, 5}, {200, 100, 89, 89},
               {64, 48, 120, 10}, {64, 48, 0, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " by " +
                 std::to_string(c.x) + "/" + std::to_string(c.y));
    const PicturePtr src = Noise(c.width, c.height, 13);
    int64_t w = 0, h = 0;
    filters::ShearWorkSize(c.width, c.height, c.x, c.y, w, h);
    int64_t rw = 0, rh = 0;
    filters::ShearedSize(c.width, c.height, c.x, c.y, rw, rh);
    // The library needs room for its intermediate image, which is never smaller than the finished
    // one, so the result's size alone would be too low an estimate.
    EXPECT_GE(w * h, rw * rh);
    const auto moved = Sliders({{{"ShearSld", 0}, c.x}, {{"ShearSld", 1}, c.y}});

    // Running at exactly the estimate shows that it is not too low.
    platform::SetPictureDecodeLimit(w * h);
    auto image = ImageOf(src);
    EXPECT_NO_THROW(filters::ApplyLibraryEffect(*image, filters::kEffectShear, moved, 1));

    platform::SetPictureDecodeLimit(w * h - 1);
    // A fresh image for each attempt, because the shear before has already changed the old one and
    // the estimate holds only for the original size.
    image = ImageOf(src);
    // The library called directly, without the window's own check, must fail with one pixel less.
    // This shows that the estimate is not too high either.
    EXPECT_THROW(image->shear(c.x, c.y), plugins::GMExceptionMBS);
    image = ImageOf(src);
    // The same limit through the window's function gives its own exception type, so its check acts
    // before the library's error can come through.
    EXPECT_THROW(filters::ApplyLibraryEffect(*image, filters::kEffectShear, moved, 1),
                 filters::EffectRefused);
  }
  platform::SetPictureDecodeLimit(saved);
}

}  // namespace
