#include "imaging/filters/filter_tables.h"

#include "core/text_constants.h"

namespace filters {

namespace {

using Caption = std::string (*)(const std::string&);

struct EffectRow {
  Caption caption;
  int32_t page;
};

const EffectRow kEffects[kEffectCount] = {
    {SnapquilModule::kContrastBrightness, 0},
    {SnapquilModule::kRGBConvert, 1},
    {SnapquilModule::kGamma, 2},
    {SnapquilModule::kLevel, 3},
    {SnapquilModule::kUnsharpMask, 4},
    {SnapquilModule::kSharpenValue, 5},
    {SnapquilModule::kOilPaint, 6},
    {SnapquilModule::kCharcoal, 5},
    {SnapquilModule::kNoiseAdd, 7},
    {SnapquilModule::kNoiseReduce, 6},
    {SnapquilModule::kNoiseMedian, 6},
    {SnapquilModule::kBlurValue, 5},
    {SnapquilModule::kBlurGaussian, 5},
    {SnapquilModule::kBlurMotion, 8},
    {SnapquilModule::kEmboss, 5},
    {SnapquilModule::kEdge, 6},
    {SnapquilModule::kSolarize, 9},
    {SnapquilModule::kSpread, 10},
    {SnapquilModule::kWave, 11},
    {SnapquilModule::kShear, 12},
    {SnapquilModule::kSwirl, 13},
    {SnapquilModule::kImpload, 9},
    {SnapquilModule::kModulate, 14},
};

constexpr int32_t kNoReset = -100000;

const std::vector<std::vector<SliderRow>>& Pages() {
  static const std::vector<std::vector<SliderRow>> pages = {
      // 0: contrast and brightness
      {{"cntSld", 0, "Contrast", -255, 255, 0, 100, 0, "0", true},
       {"brgSld", 0, "Brightness", -255, 255, 0, 1, 0, "0", true}},
      // 1: channel check boxes only
      {},
      // 2: gamma
      {{"gammaSld", 0, "Red", 1, 300, 100, 100, 100, "1", true},
       {"gammaSld", 1, "Green", 1, 300, 100, 100, 100, "1", true},
       {"gammaSld", 2, "Blue", 1, 300, 100, 100, 100, "1", true}},
      // 3: level (only the mid point has a reset button)
      {{"LevelSld", 0, "Black", 0, 255, 0, 1, kNoReset, "", false},
       {"LevelSld", 1, "White", 0, 255, 255, 1, kNoReset, "", false},
       {"LevelSld", 2, "Mid", 0, 1000, 100, 100, 100, "1", true}},
      // 4: unsharp mask (reset buttons hidden)
      {{"unSharpMskSld", 0, "Radius", 0, 100, 20, 10, 0, "0", false},
       {"unSharpMskSld", 1, "Sigma", 1, 100, 40, 10, 0, "0", false},
       {"unSharpMskSld", 2, "Amount", 0, 200, 60, 10, 0, "0", false},
       {"unSharpMskSld", 3, "threshold", 0, 100, 2, 100, 0, "0", false}},
      // 5: radius and sigma
      {{"sharpenValueSld", 0, "Radius", 0, 100, 10, 10, 10, "1", true},
       {"sharpenValueSld", 1, "Sigma", 1, 100, 10, 10, 10, "1", true}},
      // 6: one radius
      {{"oilPaintSld", 0, "Radius", 0, 100, 30, 10, 30, "3", true}},
      // 7: noise radio buttons only
      {},
      // 8: motion blur; the angle's reset sets 0, as its caption and start value say
      {{"BlurMotionSld", 0, "Radius", 1, 100, 10, 10, 10, "1", true},
       {"BlurMotionSld", 1, "Sigma", 1, 300, 10, 10, 10, "1", true},
       {"BlurMotionSld", 2, "Angle", 0, 360, 0, 1, 0, "0", true}},
      // 9: solarize threshold; implode reads it as a factor / 100
      {{"SolarizeSld", 0, "Factor", 0, 255, 50, 1, 50, "50", true}},
      // 10: spread
      {{"SpreadSld", 0, "Amount", 1, 100, 3, 1, 3, "3", true}},
      // 11: wave
      {{"WaveSld", 0, "amplitude", 0, 200, 25, 1, 25, "25", true},
       {"WaveSld", 1, "wavelength", 0, 1000, 150, 1, 150, "150", true}},
      // 12: shear
      {{"ShearSld", 0, "X", 0, 200, 50, 1, 15, "15", true},
       {"ShearSld", 1, "Y", 0, 200, 50, 1, 15, "15", true}},
      // 13: swirl
      {{"SwirlSld", 0, "Degree", 0, 2000, 50, 1, 50, "50", true}},
      // 14: modulation
      {{"modulateSld", 0, "brightness", 0, 200, 100, 1, 100, "1", true},
       {"modulateSld", 1, "saturation", 0, 200, 100, 1, 100, "1", true},
       {"modulateSld", 2, "hue", -180, 180, 0, 1, 0, "0", true}},
  };
  return pages;
}

}  // namespace

int32_t EffectOfCaption(const std::string& caption) {
  for (int32_t code = 0; code < kEffectCount; ++code)
    if (caption == kEffects[code].caption("")) return code;
  return kEffectContrastBrightness;
}

std::string CaptionOfEffect(int32_t effect) {
  if (effect < 0 || effect >= kEffectCount) return {};
  return kEffects[effect].caption("");
}

int32_t PageOfEffect(int32_t effect) {
  if (effect < 0 || effect >= kEffectCount) return 0;
  return kEffects[effect].page;
}

std::string TitleOfCaption(const std::string& caption) {
  std::string title = caption;
  const auto at = title.find("...");
  if (at != std::string::npos) title.erase(at, 3);
  return title;
}

const std::vector<SliderRow>& SlidersOfPage(int32_t page) {
  static const std::vector<SliderRow> none;
  const auto& pages = Pages();
  if (page < 0 || page >= int32_t(pages.size())) return none;
  return pages[size_t(page)];
}

const SliderRow* FindSlider(const std::string& control, int32_t index) {
  for (const auto& page : Pages())
    for (const SliderRow& s : page)
      if (control == s.control && s.index == index) return &s;
  return nullptr;
}

const std::vector<NoiseChoice>& NoiseChoices() {
  static const std::vector<NoiseChoice> choices = {
      {"Gaussian Noise", 1},   {"Impulse Noise", 3}, {"Laplacian Noise", 4},
      {"Multiplicative Gaussian Noise", 2}, {"Poisson Noise", 5}, {"Uniform Noise", 0},
  };
  return choices;
}

int32_t NoiseTypeOfButton(int32_t index) {
  const auto& c = NoiseChoices();
  if (index < 0 || index >= int32_t(c.size())) return -1;
  return c[size_t(index)].noiseType;
}

double InitialZoom(int64_t canvasWidth, int64_t canvasHeight, int64_t pictureWidth,
                   int64_t pictureHeight, double current) {
  if (canvasWidth >= pictureWidth && canvasHeight >= pictureHeight) return current;
  for (double ratio : {0.667, 0.5, 0.333, 0.25, 0.125})
    if (double(canvasWidth) >= double(pictureWidth) * ratio &&
        double(canvasHeight) >= double(pictureHeight) * ratio)
      return ratio;
  return 0.125;
}

}  // namespace filters
