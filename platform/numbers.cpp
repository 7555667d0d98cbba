/*
 * Converts reals to Int32 without overflow and reads and writes decimal numbers through from_chars
 * and to_chars, which ignore the locale. The functions keep no state; FloorToInt32 leaves the
 * range limits to RealToInt32.
 */
#include "platform/numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace platform {

std::int32_t RealToInt32(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  // Both ends are compared as doubles before the cast, because casting a double outside the Int32
  // range is undefined behaviour.
  if (r >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (r <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(r);
}

std::int32_t FloorToInt32(double value) {
  if (std::isnan(value)) return 0;
  return RealToInt32(std::floor(value));
}

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t s = std::int64_t(a) + b;
  if (s > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (s < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(s);
}

double ReadNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars takes no sign of its own and neither "inf" nor hex here.
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first == last || !(std::isdigit(static_cast<unsigned char>(*first)) || *first == '.')) return 0;
  double v = 0;
  auto res = std::from_chars(first, last, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: a negative exponent underflows to 0, else infinity.
    const std::string_view part(first, static_cast<std::size_t>(res.ptr - first));
    // Only the exponent's sign tells the two cases apart: "1e-400" gives 0, "1e400" infinity.
    const bool tiny = part.find("e-") != part.npos || part.find("E-") != part.npos;
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (res.ec != std::errc()) {
    return 0;
  }
  return negative ? -v : v;
}

std::string FormatHundredths(double value) {
  if (std::isnan(value)) return ".00";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // The largest double has 309 digits before the point; with sign, point and two decimals that
  // makes 313 characters, so the buffer always suffices.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  std::string s(buf, res.ptr);
  // Must precede the zero removal: -0.001 prints as "-0.00", becomes "0.00" here and ".00" below.
  if (s == "-0.00") s = "0.00";
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

}  // namespace platform
