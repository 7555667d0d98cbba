/*
 * Checks the platform layer's number conversions and colour arithmetic. Two tests compare against
 * fixed tables: rounding reals to saturated 32-bit integers, and reading and formatting decimals
 * whatever the C locale. The third writes a Python script holding its inputs, runs it and compares
 * the HSV results with the printed lines, which have to be read back in the order the script
 * prints them.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/numbers.h"
#include "tests/support/test_support.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

TEST(RealToInt32, RoundsToNearestAndSaturates) {
  struct Case {
    double in;
    std::int32_t out;
  };
  // Halves go away from zero: 2.5 gives 3 and -0.5 gives -1. Values past either end of the range,
  // infinities included, stick at that end, and NaN becomes 0.
  const std::vector<Case> cases = {
      {0.0, 0},        {0.49, 0},        {0.5, 1},           {-0.5, -1},          {2.5, 3},
      {-2.4, -2},      {151.5, 152},     {2147483646.6, kMax}, {2147483647.0, kMax}, {1e300, kMax},
      {-1e300, kMin},  {-2147483648.4, kMin}, {-2147483649.0, kMin},
      {std::numeric_limits<double>::infinity(), kMax}, {-std::numeric_limits<double>::infinity(), kMin},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::RealToInt32(c.in), c.out) << c.in;
  EXPECT_EQ(platform::SaturatingAdd(kMax, 1), kMax);
  EXPECT_EQ(platform::SaturatingAdd(kMin, -1), kMin);
  EXPECT_EQ(platform::SaturatingAdd(-5, 1), -4);
}

TEST(ReadNumber, ReadsTheLeadingNumberInAnyLocale) {
  struct Case {
    const char* in;
    double out;
  };
  // Only a plain decimal prefix counts: 0x10 stops after its 0 and inf gives 0, where strtod would
  // return 16 and infinity.
  const std::vector<Case> cases = {
      {"640", 640},   {"  66.7", 66.7}, {"-5", -5},     {"+3.", 3},     {".5", 0.5},
      {"12abc", 12},  {"1e3", 1000},    {"1,5", 1},     {"", 0},        {"abc", 0},
      {"-", 0},       {"  ", 0},        {"1e-400", 0},  {"0x10", 0},    {"inf", 0},
  };
  // The C library's own locale must not matter: a comma-decimal locale where one is installed.
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(platform::ReadNumber(c.in), c.out) << c.in;
  EXPECT_TRUE(std::isinf(platform::ReadNumber("9e999")));
  EXPECT_EQ(platform::FormatHundredths(1.25), "1.25");
  // The locale is process-wide, so it is put back for later tests; the checks above are EXPECTs,
  // which do not return early and skip this.
  std::setlocale(LC_ALL, "C");
  struct Shown {
    double in;
    const char* out;
  };
  // The zero before the point is dropped, and -0.001 loses its sign. 1.005 gives 1.00 because the
  // nearest double lies just below it.
  for (const Shown& s : std::vector<Shown>{{1.25, "1.25"}, {2, "2.00"}, {0.5, ".50"}, {0, ".00"},
                                           {-0.5, "-.50"}, {1.005, "1.00"}, {66.666, "66.67"},
                                           {-0.001, ".00"}, {std::nan(""), ".00"}})
    EXPECT_EQ(platform::FormatHundredths(s.in), s.out) << s.in;
}

// Python's colorsys is the reference for both directions.
TEST(Hsv, MatchesColorsys) {
  const std::vector<platform::Color> colors = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF,
                                               0xC8BEC3, 0x5A646E, 0x123456, 0xFFFF00, 0x808081,
                                               0x0C6332, 0xFA01F0};
  std::ostringstream py;
  py << "import colorsys\n";
  py << "for c in [";
  for (auto c : colors) py << c << ",";
  py << "]:\n  r,g,b=((c>>16)&255)/255,((c>>8)&255)/255,(c&255)/255\n"
        "  print('%.9f %.9f %.9f' % colorsys.rgb_to_hsv(r,g,b))\n";
  // Forward: hue wraps, saturation and value held to 0..1 first, channels rounded.
  struct Hsv {
    double h, s, v;
  };
  const std::vector<Hsv> forward = {{0, 0.5, 2.0},  {1.25, 1, 1},   {-0.25, 1, 0.5}, {0.6, -1, 0.7},
                                    {0.33, 0.8, 0.4}, {0.99, 0.2, 1.3}, {0.5, 1.7, -0.2}, {0.0833, 0.5, 0.5}};
  py << "def cl(x): return min(1.0, max(0.0, x))\n";
  py << "for h,s,v in [";
  for (auto f : forward) py << "(" << f.h << "," << f.s << "," << f.v << "),";
  // Python's % takes the divisor's sign, so hue -0.25 wraps to 0.75. For {0, 0.5, 2.0} the value
  // clamps to 1 and 255 128 128 is printed.
  py << "]:\n  r,g,b=colorsys.hsv_to_rgb(h%1.0,cl(s),cl(v))\n"
        "  print(int(r*255+0.5),int(g*255+0.5),int(b*255+0.5))\n";
  const std::string script = testsupport::ScratchDir("dialogs-hsv") + "/hsv.py";
  { std::ofstream(script) << py.str(); }
  const std::string out = testsupport::ShellOutput("/usr/bin/python3 '" + script + "'");
  std::istringstream in(out);
  for (auto c : colors) {
    double h = -1, s = -1, v = -1;
    in >> h >> s >> v;
    SCOPED_TRACE(c);
    EXPECT_NEAR(platform::ColorHue(c), h, 1e-6);
    EXPECT_NEAR(platform::ColorSaturation(c), s, 1e-6);
    EXPECT_NEAR(platform::ColorValue(c), v, 1e-6);
  }
  for (auto f : forward) {
    int r = -1, g = -1, b = -1;
    in >> r >> g >> b;
    const platform::Color c = platform::HSV(f.h, f.s, f.v);
    SCOPED_TRACE(testing::Message() << f.h << " " << f.s << " " << f.v);
    EXPECT_NEAR(platform::ColorRed(c), r, 1);
    EXPECT_NEAR(platform::ColorGreen(c), g, 1);
    EXPECT_NEAR(platform::ColorBlue(c), b, 1);
  }
  // Missing output leaves r, g and b at -1, which is within the tolerance of a zero channel, so
  // the stream state is checked as well.
  EXPECT_TRUE(in) << out;
}

}  // namespace
