#pragma once
// Numbers as the dialogs read, show and convert them, the same in every locale.
#include <cstdint>
#include <string>

namespace platform {

// The one conversion of a real to a whole number of pixels (or any Int32): rounded to the nearest,
// halves away from zero; values beyond the Int32 range give its ends and NaN gives 0.
std::int32_t RealToInt32(double value);

// Rounded toward negative infinity (-3.75 gives -4), held within the Int32 range like
// RealToInt32; NaN gives 0.
std::int32_t FloorToInt32(double value);

// Adds with the result held within the Int32 range (for up arrows and typed sums).
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b);

// The number at the start of the text, as a typed field means it: leading blanks, an optional
// sign, digits with a point as the decimal mark and an optional exponent. Reading stops at the
// first character that does not fit; a text without a number gives 0. Never depends on the locale.
double ReadNumber(const std::string& text);

// The value with exactly two decimals and no leading zero before the point ("#.00"): 1.25 gives
// "1.25", 0.5 gives ".50", -0.5 gives "-.50". NaN gives ".00"; infinities their C spellings.
std::string FormatHundredths(double value);

}  // namespace platform
