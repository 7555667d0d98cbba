/*
 * Compares blue_tint::Apply with a Python script generated from the same lists of colours and
 * settings. The colours form a picture one pixel high, one colour per column, and the script
 * prints one line per setting and colour. The loops that read those lines must therefore nest in
 * the same order as the script's. A few exact values and the null picture are checked at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/dialogs/blue_tint.h"
#include "platform/exceptions.h"
#include "tests/support/test_support.h"

using platform::Color;
using platform::PicturePtr;
using platform::RGB;

namespace {

// Python's colorsys, with the value held to 1, is the reference.
TEST(BlueTint, MatchesAColorsysOracle) {
  const std::vector<Color> colors = {RGB(200, 190, 195), RGB(200, 150, 150), RGB(90, 100, 110),
                                     RGB(255, 0, 0),     RGB(0, 0, 0),       RGB(255, 255, 255),
                                     RGB(128, 128, 128), RGB(120, 130, 140), RGB(10, 20, 200),
                                     RGB(240, 250, 255), RGB(60, 40, 45),    RGB(1, 2, 3)};
  struct Setting {
    double effect;
    int value;
  };
  const std::vector<Setting> settings = {{15, 25}, {0, 0}, {255, 0}, {20, 100}, {15, 100}, {255, 50}};
  auto pic = platform::Picture::New(int(colors.size()), 1);
  for (std::size_t i = 0; i < colors.size(); ++i) pic->RGBSurface()->SetPixel(int(i), 0, colors[i]);
  // Kept to show at the end that Apply leaves its source picture unchanged.
  PicturePtr before = pic->Clone();

  std::ostringstream py;
  py << "import colorsys\ncolors=[";
  for (auto c : colors) py << c << ",";
  py << "]\nfor e,v in [";
  for (auto s : settings) py << "(" << s.effect << "," << s.value << "),";
  // Red drops to the smaller of green and blue when no two channels differ by more than e. With e
  // = 15, (200, 190, 195) has differences of 10, 5 and 5 and becomes (190, 190, 195); v = 25 then
  // scales it by 1.25, so blue goes from 195 to 243.75, printed as 244.
  py << "]:\n"
        "  k=1+v/100.0\n"
        "  for c in colors:\n"
        "    r,g,b=(c>>16)&255,(c>>8)&255,c&255\n"
        "    if abs(r-g)<=e and abs(r-b)<=e and abs(g-b)<=e: r=min(g,b)\n"
        "    h,s,val=colorsys.rgb_to_hsv(r/255,g/255,b/255)\n"
        "    r2,g2,b2=colorsys.hsv_to_rgb(h,s,min(1.0,val*k))\n"
        "    print(round(r2*255),round(g2*255),round(b2*255))\n";
  const std::string script = testsupport::ScratchDir("dialogs-blue-tint") + "/tint.py";
  { std::ofstream(script) << py.str(); }
  std::istringstream in(testsupport::ShellOutput("/usr/bin/python3 '" + script + "'"));
  for (auto s : settings) {
    auto out = blue_tint::Apply(pic, s.effect, s.value);
    ASSERT_EQ(out->Width(), int(colors.size()));
    ASSERT_EQ(out->Height(), 1);
    for (std::size_t i = 0; i < colors.size(); ++i) {
      int r = -1, g = -1, b = -1;
      in >> r >> g >> b;
      const Color c = out->RGBSurface()->Pixel(int(i), 0);
      SCOPED_TRACE(testing::Message() << "effect " << s.effect << " value " << s.value << " colour " << std::hex << colors[i]);
      // One step of tolerance allows for different rounding on the two sides.
      EXPECT_NEAR(platform::ColorRed(c), r, 1);
      EXPECT_NEAR(platform::ColorGreen(c), g, 1);
      EXPECT_NEAR(platform::ColorBlue(c), b, 1);
    }
  }
  // Fails if the script printed fewer than the 6 x 12 = 72 lines read above, for instance because
  // Python did not run.
  ASSERT_TRUE(in);
  EXPECT_TRUE(pic->SamePixels(*before));
  // Plain facts the oracle relies on too.
  EXPECT_EQ(blue_tint::Pixel(RGB(200, 190, 195), 15, 1), RGB(190, 190, 195));
  // Red is 50 away from the others, more than 15, so the colour stays. Pixel takes the factor
  // itself, 1 for no change, where Apply takes a percentage to add.
  EXPECT_EQ(blue_tint::Pixel(RGB(200, 150, 150), 15, 1), RGB(200, 150, 150));
  // The difference of 255 just meets the limit, so red falls to 0, and doubling black leaves it
  // black.
  EXPECT_EQ(blue_tint::Pixel(RGB(255, 0, 0), 255, 2), RGB(0, 0, 0));
  EXPECT_THROW(blue_tint::Apply(nullptr, 15, 25), platform::NilObjectException);
}

}  // namespace
