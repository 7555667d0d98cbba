#pragma once
// The filter window's image-library operations (codes 2 to 21): the slider values of the shown
// page turned into one library call on the working image.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/exceptions.h"
#include "plugins/gm_image.h"

namespace filters {

// An operation that is not run for these values (the window shows the message as its note).
struct EffectRefused : platform::RuntimeException {
  using platform::RuntimeException::RuntimeException;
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

}  // namespace filters
