#pragma once
// The filter window's fixed tables: which caption opens which operation on which page, every
// page's sliders with their ranges, start values, scales and reset values, the noise buttons, and
// the first zoom of the preview. The window builds its pages from these and its updates read the
// scales from them, so what is shown and what is computed cannot drift apart.
#include <cstdint>
#include <string>
#include <vector>

namespace filters {

// Operation codes, 0 to 22.
enum Effect : int32_t {
  kEffectContrastBrightness = 0,
  kEffectRGBConvert,
  kEffectGamma,
  kEffectLevel,
  kEffectUnsharpMask,
  kEffectSharpenValue,
  kEffectOilPaint,
  kEffectCharcoal,
  kEffectNoiseAdd,
  kEffectNoiseReduce,
  kEffectNoiseMedian,
  kEffectBlurValue,
  kEffectBlurGaussian,
  kEffectBlurMotion,
  kEffectEmboss,
  kEffectEdge,
  kEffectSolarize,
  kEffectSpread,
  kEffectWave,
  kEffectShear,
  kEffectSwirl,
  kEffectImplode,
  kEffectModulate,
  kEffectCount
};

// The caption's operation (the first caption constant equal to it, in code order); a caption that
// matches none gives Contrast/Brightness.
int32_t EffectOfCaption(const std::string& caption);
// The current text of the operation's caption constant.
std::string CaptionOfEffect(int32_t effect);
// The page of ModePanel (0 to 14) that carries the operation's controls.
int32_t PageOfEffect(int32_t effect);
// The window title for a caption: its first "..." removed.
std::string TitleOfCaption(const std::string& caption);

// One slider of a page and the reset button beside it (resetValue < minimum: no reset button).
struct SliderRow {
  const char* control;  // the control array's name
  int32_t index;
  int32_t labelIndex;  // the row's label in the window's label array LvST
  const char* label;   // its text (page 0 takes its two from the text constants)
  int32_t minimum, maximum, start;
  double scale;  // the parameter is value / scale
  int32_t resetValue;
  const char* resetCaption;
  bool resetVisible;
};

// The sliders of a page in tab order (none for pages 1 and 7).
const std::vector<SliderRow>& SlidersOfPage(int32_t page);
// One slider's row of the table; nullptr for an unknown name or index.
const SliderRow* FindSlider(const std::string& control, int32_t index);

// The labels of a page that are not a slider row's: the channel grid's row and column heads, and
// the hidden ones (each operation's caption on the pages that serve several, a word naming the
// parameter's type). Hidden labels are never shown.
struct PageLabel {
  int32_t index;  // in LvST
  std::string text;
  bool hidden;
};
std::vector<PageLabel> OtherLabelsOfPage(int32_t page);
// The text of a slider row's label (page 0's in the current language).
std::string LabelText(const SliderRow& row);

// The noise radio buttons: caption and the library's noise type of each, index 0 to 5.
struct NoiseChoice {
  const char* caption;
  int32_t noiseType;
};
const std::vector<NoiseChoice>& NoiseChoices();
// The noise type of a button index; -1 out of range.
int32_t NoiseTypeOfButton(int32_t index);

// The preview's first zoom for a picture in a canvas: keep (return current) when the picture fits,
// else the first of 0.667, 0.5, 0.333, 0.25, 0.125 at which it fits, else 0.125.
double InitialZoom(int64_t canvasWidth, int64_t canvasHeight, int64_t pictureWidth,
                   int64_t pictureHeight, double current);

}  // namespace filters
