/*
 * Converts between packed 24-bit colours and hue, saturation and value. HSV picks one of six hue
 * sectors and rounds the resulting channels to bytes. The three readers share Channels, which
 * scales the bytes to 0..1 and finds their extremes, so a colour read back may differ slightly
 * from the values it was made from.
 */
#include "platform/color.h"

#include <algorithm>
#include <cmath>

namespace platform {

Color HSV(double hue, double saturation, double value) {
  // Hue wraps; saturation and value are held to 0..1 before the conversion (NaN counts as 0).
  hue = std::isfinite(hue) ? hue - std::floor(hue) : 0.0;
  saturation = std::isnan(saturation) ? 0.0 : std::clamp(saturation, 0.0, 1.0);
  value = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
  double h6 = hue * 6.0;
  // A tiny negative hue can wrap to exactly 1 through rounding; the remainder then turns sector 6
  // into 0. Hue 0.25 gives h6 1.5: sector 1, f 0.5.
  int sector = static_cast<int>(h6) % 6;
  double f = h6 - std::floor(h6);
  double p = value * (1 - saturation);
  double q = value * (1 - saturation * f);
  double t = value * (1 - saturation * (1 - f));
  double r = 0, g = 0, b = 0;
  switch (sector) {
    case 0: r = value, g = t, b = p; break;
    case 1: r = q, g = value, b = p; break;
    case 2: r = p, g = value, b = t; break;
    case 3: r = p, g = q, b = value; break;
    case 4: r = t, g = p, b = value; break;
    default: r = value, g = p, b = q; break;
  }
  auto ch = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
  return RGB(ch(r), ch(g), ch(b));
}

namespace {
void Channels(Color c, double& r, double& g, double& b, double& mx, double& mn) {
  r = ColorRed(c) / 255.0;
  g = ColorGreen(c) / 255.0;
  b = ColorBlue(c) / 255.0;
  mx = std::max({r, g, b});
  mn = std::min({r, g, b});
}
}  // namespace

double ColorHue(Color c) {
  double r, g, b, mx, mn;
  Channels(c, r, g, b, mx, mn);
  double d = mx - mn;
  // A grey has no hue; returning here also avoids a division by zero below.
  if (d <= 0) return 0;
  double h;
  if (mx == r) h = (g - b) / d;
  else if (mx == g) h = 2 + (b - r) / d;
  else h = 4 + (r - g) / d;
  h /= 6;
  // With red highest and blue above green h is negative: (255, 0, 128) gives about -0.08, wrapped
  // to 0.92.
  if (h < 0) h += 1;
  return h;
}

double ColorSaturation(Color c) {
  double r, g, b, mx, mn;
  Channels(c, r, g, b, mx, mn);
  return mx <= 0 ? 0 : (mx - mn) / mx;
}

double ColorValue(Color c) {
  double r, g, b, mx, mn;
  Channels(c, r, g, b, mx, mn);
  return mx;
}

}  // namespace platform
