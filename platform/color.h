#pragma once
// Colours are 24-bit values: red in bits 16 to 23, green in bits 8 to 15, blue in bits 0 to 7.
#include <cstdint>

namespace platform {

using Color = std::uint32_t;

constexpr Color RGB(int r, int g, int b) {
  auto c = [](int v) { return static_cast<Color>(v < 0 ? 0 : v > 255 ? 255 : v); };
  return (c(r) << 16) | (c(g) << 8) | c(b);
}
constexpr int ColorRed(Color c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr int ColorGreen(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorBlue(Color c) { return static_cast<int>(c & 0xFF); }

// Hue, saturation and value each run from 0 to 1. Out of range is not an error: the hue wraps
// (1.25 is 0.25), saturation and value are held to 0..1 before the conversion, so a value above 1
// gives full brightness with the colour's hue and saturation. Channels are rounded to nearest.
Color HSV(double hue, double saturation, double value);
double ColorHue(Color c);
double ColorSaturation(Color c);
double ColorValue(Color c);

}  // namespace platform
