#pragma once
// Picture fixtures made at test time by ImageMagick's convert (an independent codec), and the
// pixels convert reads back, for comparing with ours.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/picture.h"
#include "tests/support/test_support.h"

namespace picturetest {

inline bool HaveConvert() { return std::system("convert -version >/dev/null 2>&1") == 0; }

inline int Shell(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()); }

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// RGBA pixels of a file as convert reads it, 8 bits per channel. Frame 0 is the composite; with a
// layered file whose composite has transparency this convert reads the composite's colours wrong,
// so there its only layer (frame 1) is the reference.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

inline Pixels ConvertPixels(const std::string& file, const std::string& dir, int frame = 0) {
  Pixels p;
  std::string size = dir + "/size.txt", raw = dir + "/pixels.rgba";
  if (Shell("identify -format '%w %h' '" + file + "[" + std::to_string(frame) + "]' > '" + size + "'") != 0) return p;
  std::istringstream(ReadFile(size)) >> p.width >> p.height;
  if (Shell("convert '" + file + "[" + std::to_string(frame) + "]' -depth 8 rgba:'" + raw + "'") != 0) return {};
  std::string b = ReadFile(raw);
  p.rgba.assign(b.begin(), b.end());
  return p;
}

// Pixels of our picture in the same form (opacity from the mask).
inline Pixels OurPixels(platform::Picture& pic) {
  Pixels p;
  p.width = pic.Width();
  p.height = pic.Height();
  auto s = pic.RGBSurface();
  auto mask = pic.Mask();
  std::shared_ptr<platform::RGBSurface> ms = mask ? mask->RGBSurface() : nullptr;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      platform::Color c = s->Pixel(x, y);
      p.rgba.push_back(platform::ColorRed(c));
      p.rgba.push_back(platform::ColorGreen(c));
      p.rgba.push_back(platform::ColorBlue(c));
      p.rgba.push_back(ms ? 255 - platform::ColorRed(ms->Pixel(x, y)) : 255);
    }
  return p;
}

// Largest difference of opacity and of colour weighted by opacity (what shows on screen), so the
// rounding of codecs that keep colours premultiplied is not counted against them.
inline int MaxDifference(const Pixels& a, const Pixels& b) {
  if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return 1000;
  int worst = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
    int aa = a.rgba[i + 3], ba = b.rgba[i + 3];
    worst = std::max(worst, std::abs(aa - ba));
    for (int c = 0; c < 3; ++c) {
      int av = (a.rgba[i + c] * aa + 127) / 255, bv = (b.rgba[i + c] * ba + 127) / 255;
      worst = std::max(worst, std::abs(av - bv));
    }
  }
  return worst;
}

// An opaque and a half-transparent source picture (8-bit), made once per folder.
inline void MakeSources(const std::string& dir) {
  Shell("convert -size 37x23 gradient:red-blue -depth 8 '" + dir + "/rgb.png'");
  Shell("convert -size 37x23 gradient:red-blue \\( -size 37x23 gradient:white-black \\) -alpha off "
      "-compose CopyOpacity -composite -depth 8 '" + dir + "/rgba.png'");
}

}  // namespace picturetest
