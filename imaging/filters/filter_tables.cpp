/*
 * Holds the filter window's constant tables and answers lookups on them. A caption leads to an
 * operation code, the code to a page, and the page to its sliders and further labels. Codes index
 * kEffects and page numbers index Pages() directly, so the order of the rows carries meaning. The
 * slider and noise tables are built on first use, never changed, and handed out by reference or
 * pointer. Unknown input gets a fallback value, not an exception.
 */
#include "imaging/filters/filter_tables.h"

#include "core/text_constants.h"

namespace filters {

namespace {

using Caption = std::string (*)(const std::string&);

// The caption is kept as a function, not a string, so each lookup fetches the text afresh.
struct EffectRow {
  Caption caption;
  int32_t page;
};

// A row's position is its operation code, so the rows must follow the order of enum Effect. A
// missing row would still compile and leave a null caption function at the end, which
// EffectOfCaption would call. Operations with the same controls share a page: sharpen, charcoal,
// both plain blurs and emboss all use page 5.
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

// Lies below every minimum in the table (the lowest is -255), which is how a row says it has no
// reset button.
constexpr int32_t kNoReset = -100000;

// The outer position is the page number used in kEffects, so the empty entries for pages 1 and 7
// must stay or later pages would shift. Slider positions are whole numbers; a gamma start of 100
// with scale 100 stands for 1.0.
const std::vector<std::vector<SliderRow>>& Pages() {
  static const std::vector<std::vector<SliderRow>> pages = {
      // 0: contrast and brightness (labels from the text constants)
      {{"cntSld", 0, 0, "Contrast", -255, 255, 0, 100, 0, "0", true},
       {"brgSld", 0, 1, "Brightness", -255, 255, 0, 1, 0, "0", true}},
      // 1: channel check boxes only
      {},
      // 2: gamma
      {{"gammaSld", 0, 8, "Red", 1, 300, 100, 100, 100, "1", true},
       {"gammaSld", 1, 9, "Green", 1, 300, 100, 100, 100, "1", true},
       {"gammaSld", 2, 10, "Blue", 1, 300, 100, 100, 100, "1", true}},
      // 3: level (only the mid point has a reset button)
      {{"LevelSld", 0, 11, "Black", 0, 255, 0, 1, kNoReset, "", false},
       {"LevelSld", 1, 12, "White", 0, 255, 255, 1, kNoReset, "", false},
       {"LevelSld", 2, 13, "Mid", 0, 1000, 100, 100, 100, "1", true}},
      // 4: unsharp mask (reset buttons hidden)
      {{"unSharpMskSld", 0, 14, "Radius", 0, 100, 20, 10, 0, "0", false},
       {"unSharpMskSld", 1, 15, "Sigma", 1, 100, 40, 10, 0, "0", false},
       {"unSharpMskSld", 2, 16, "Amount", 0, 200, 60, 10, 0, "0", false},
       {"unSharpMskSld", 3, 17, "threshold", 0, 100, 2, 100, 0, "0", false}},
      // 5: radius and sigma
      {{"sharpenValueSld", 0, 22, "Radius", 0, 100, 10, 10, 10, "1", true},
       {"sharpenValueSld", 1, 21, "Sigma", 1, 100, 10, 10, 10, "1", true}},
      // 6: one radius
      {{"oilPaintSld", 0, 20, "Radius", 0, 100, 30, 10, 30, "3", true}},
      // 7: noise radio buttons only
      {},
      // 8: motion blur; the angle's reset sets 0, as its caption and start value say
      {{"BlurMotionSld", 0, 32, "Radius", 1, 100, 10, 10, 10, "1", true},
       {"BlurMotionSld", 1, 31, "Sigma", 1, 300, 10, 10, 10, "1", true},
       {"BlurMotionSld", 2, 30, "Angle", 0, 360, 0, 1, 0, "0", true}},
      // 9: solarize threshold; implode reads it as a factor / 100
      {{"SolarizeSld", 0, 53, "Factor", 0, 255, 50, 1, 50, "50", true}},
      // 10: spread
      {{"SpreadSld", 0, 55, "Amount", 1, 100, 3, 1, 3, "3", true}},
      // 11: wave
      {{"WaveSld", 0, 58, "amplitude", 0, 200, 25, 1, 25, "25", true},
       {"WaveSld", 1, 57, "wavelength", 0, 1000, 150, 1, 150, "150", true}},
      // 12: shear
      {{"ShearSld", 0, 60, "X", 0, 200, 50, 1, 15, "15", true},
       {"ShearSld", 1, 61, "Y", 0, 200, 50, 1, 15, "15", true}},
      // 13: swirl
      {{"SwirlSld", 0, 59, "Degree", 0, 2000, 50, 1, 50, "50", true}},
      // 14: modulation
      {{"modulateSld", 0, 23, "brightness", 0, 200, 100, 1, 100, "1", true},
       {"modulateSld", 1, 19, "saturation", 0, 200, 100, 1, 100, "1", true},
       {"modulateSld", 2, 18, "hue", -180, 180, 0, 1, 0, "0", true}},
  };
  return pages;
}

}  // namespace

int32_t EffectOfCaption(const std::string& caption) {
  // The match is exact, so pass the caption before TitleOfCaption shortens it. If two constants
  // have the same text, the lower code wins.
  for (int32_t code = 0; code < kEffectCount; ++code)
    if (caption == kEffects[code].caption("")) return code;
  // This is also a genuine result, so a caller can't tell an unknown caption from it by the code
  // alone.
  return kEffectContrastBrightness;
}

std::string CaptionOfEffect(int32_t effect) {
  if (effect < 0 || effect >= kEffectCount) return {};
  return kEffects[effect].caption("");
}

int32_t PageOfEffect(int32_t effect) {
  // Page 0 exists in Pages(), so the result can go straight to SlidersOfPage.
  if (effect < 0 || effect >= kEffectCount) return 0;
  return kEffects[effect].page;
}

std::string TitleOfCaption(const std::string& caption) {
  std::string title = caption;
  // Only the first run goes: "Blur..." becomes "Blur", while "A...B..." becomes "AB...".
  const auto at = title.find("...");
  if (at != std::string::npos) title.erase(at, 3);
  return title;
}

const std::vector<SliderRow>& SlidersOfPage(int32_t page) {
  // Static because a reference to it is returned and must outlive the call.
  static const std::vector<SliderRow> none;
  const auto& pages = Pages();
  if (page < 0 || page >= int32_t(pages.size())) return none;
  return pages[size_t(page)];
}

const SliderRow* FindSlider(const std::string& control, int32_t index) {
  // Searches all pages, since a control name and index together occur only once in the table. The
  // returned pointer refers to the static table and must not be freed.
  for (const auto& page : Pages())
    for (const SliderRow& s : page)
      if (control == s.control && s.index == index) return &s;
  return nullptr;
}

std::vector<PageLabel> OtherLabelsOfPage(int32_t page) {
  // Hidden caption labels: (page, LvST index, operation).
  struct Title {
    int32_t page, index, effect;
  };
  // These indexes share LvST with SliderRow::labelIndex, and no index is used twice across both
  // tables; a new label needs a free one.
  static const Title kTitles[] = {
      {2, 43, kEffectGamma},        {3, 42, kEffectLevel},         {4, 44, kEffectUnsharpMask},
      {5, 41, kEffectSharpenValue}, {5, 45, kEffectEmboss},        {5, 40, kEffectCharcoal},
      {5, 34, kEffectBlurValue},    {5, 35, kEffectBlurGaussian},  {6, 39, kEffectOilPaint},
      {6, 33, kEffectNoiseMedian},  {6, 46, kEffectEdge},          {6, 38, kEffectNoiseReduce},
      {7, 37, kEffectNoiseAdd},     {8, 36, kEffectBlurMotion},    {9, 47, kEffectSolarize},
      {9, 52, kEffectImplode},      {10, 48, kEffectSpread},       {11, 49, kEffectWave},
      {12, 50, kEffectShear},       {13, 51, kEffectSwirl},        {14, 62, kEffectModulate},
  };
  std::vector<PageLabel> labels;
  // This assignment replaces the whole list, so it has to come before the additions below.
  if (page == 1) {
    labels = {{2, "Red", false}, {3, "Green", false}, {4, "Blue", false},
              {5, "R", false},   {6, "G", false},     {7, "B", false}};
  }
  for (const Title& t : kTitles)
    if (t.page == page) labels.push_back({t.index, CaptionOfEffect(t.effect), true});
  if (page == 9) labels.push_back({54, "Double", true});
  if (page == 10) labels.push_back({56, "UInt32", true});
  if (page == 13) labels.push_back({63, "Double", true});
  return labels;
}

std::string LabelText(const SliderRow& row) {
  // Only the two rows of page 0 have label indexes 0 and 1, so the index alone picks them out.
  if (row.labelIndex == 0) return SnapquilModule::kContrast();
  if (row.labelIndex == 1) return SnapquilModule::kBrightness();
  return row.label;
}

const std::vector<NoiseChoice>& NoiseChoices() {
  // The position is the button index, and the types are not in sequence: button 3 gives type 2.
  static const std::vector<NoiseChoice> choices = {
      {"Gaussian Noise", 1},   {"Impulse Noise", 3}, {"Laplacian Noise", 4},
      {"Multiplicative Gaussian Noise", 2}, {"Poisson Noise", 5}, {"Uniform Noise", 0},
  };
  return choices;
}

int32_t NoiseTypeOfButton(int32_t index) {
  const auto& c = NoiseChoices();
  // The failure value is -1 because 0 is a real type, that of button 5.
  if (index < 0 || index >= int32_t(c.size())) return -1;
  return c[size_t(index)].noiseType;
}

double InitialZoom(int64_t canvasWidth, int64_t canvasHeight, int64_t pictureWidth,
                   int64_t pictureHeight, double current) {
  // Both sides must fit, and an exact fit counts.
  if (canvasWidth >= pictureWidth && canvasHeight >= pictureHeight) return current;
  // Runs from large to small, so the first fit is the largest. A 1000 by 700 picture in an 800 by
  // 600 canvas gives 0.667, as 667 by 466.9 fits.
  for (double ratio : {0.667, 0.5, 0.333, 0.25, 0.125})
    if (double(canvasWidth) >= double(pictureWidth) * ratio &&
        double(canvasHeight) >= double(pictureHeight) * ratio)
      return ratio;
  // Reached when even this ratio is too large: a picture 10000 wide still takes 1250 in a canvas
  // of 800.
  return 0.125;
}

}  // namespace filters
