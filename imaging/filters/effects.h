#pragma once
// The filter window's image-library operations (codes 2 to 21): the slider values of the shown
// page turned into one library call on the working image.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/exceptions.h"
#include "plugins/gm_image.h"

namespace filters {

// An operation that is not run for these values: the message is a short line the window shows as
// its note, the detail (maybe empty) goes to the log with it.
struct EffectRefused : platform::RuntimeException {
  explicit EffectRefused(const std::string& note, std::string detail = {})
      : platform::RuntimeException(note), detail(std::move(detail)) {}
  std::string detail;
};

// The value of a slider on show, by control name and index.
using SliderValues = std::function<int32_t(const char* control, int32_t index)>;

// Runs the operation of the code on the image with the sliders' values, each divided by its
// scale. Codes outside 2 to 21 do nothing. A wavelength of 0 throws EffectRefused with the image
// left as it was; a shear whose result would pass the pixel budget, or at an angle the
// library cannot shear by, throws EffectRefused before anything runs. Library failures throw
// GMExceptionMBS.
void ApplyLibraryEffect(plugins::GMImageMBS& image, int32_t effect, const SliderValues& value,
                        int32_t noiseType);

// The size a shear by these angles gives a width by height image.
void ShearedSize(int64_t width, int64_t height, double xAngle, double yAngle, int64_t& outWidth,
                 int64_t& outHeight);
// The largest image the library makes on the way: the picture framed with room for both passes,
// which must itself fit the pixel budget.
void ShearWorkSize(int64_t width, int64_t height, double xAngle, double yAngle, int64_t& outWidth,
                   int64_t& outHeight);

}  // namespace filters
