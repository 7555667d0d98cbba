#include "imaging/dialogs/blue_tint.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/exceptions.h"
#include "platform/thread.h"
#include "plugins/run_aside.h"

namespace blue_tint {

platform::Color Pixel(platform::Color c, double effect, double factor) {
  const int r = platform::ColorRed(c), g = platform::ColorGreen(c), b = platform::ColorBlue(c);
  const bool nearGrey = std::abs(r - g) <= effect && std::abs(r - b) <= effect && std::abs(g - b) <= effect;
  const platform::Color c1 = platform::RGB(nearGrey ? std::min(g, b) : r, g, b);
  // HSV holds the value to 1: a bright pixel comes out at full brightness, hue and saturation kept.
  return platform::HSV(platform::ColorHue(c1), platform::ColorSaturation(c1),
                       platform::ColorValue(c1) * factor);
}

platform::PicturePtr Apply(const platform::PicturePtr& source, double effect, int32_t value) {
  if (!source) throw platform::NilObjectException();
  const int w = source->Width(), h = source->Height();
  // A large new picture takes tens of milliseconds to allocate and fill: inside a thread that
  // happens aside, so the event loop goes on meanwhile.
  auto made = std::make_shared<platform::PicturePtr>();
  plugins::RunAside([made, w, h] { *made = platform::Picture::New(w, h, 24); });
  platform::PicturePtr dst = *made;
  auto in = source->RGBSurface();
  auto out = dst->RGBSurface();
  const double factor = 1 + value / 100.0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out->SetPixel(x, y, Pixel(in->Pixel(x, y), effect, factor));
    platform::Yield();
  }
  return dst;
}

}  // namespace blue_tint
