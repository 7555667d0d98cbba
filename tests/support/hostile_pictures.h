#pragma once
// Hostile picture bytes made in the test. A progressive JPEG's every scan costs a decoder a pass over
// all blocks of the picture, however few bytes the scan has: a scan header of ten bytes with no
// coded data behind it (the decoder reads zeros: end-of-band runs over the whole picture) repeated
// thousands of times keeps an unguarded decoder busy for minutes.
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "clip/data_class.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/clipboard.h"
#include "platform/thread.h"
#include "tests/support/loop_gap_probe.h"
#include "tests/support/test_support.h"

namespace testsupport {

namespace picturebytes {
inline std::string U16(int v) { return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)}; }
inline std::string LE16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
inline std::string LE32(unsigned v) { return LE16(v & 0xFFFF) + LE16(v >> 16); }
// One code of length 1 for the given symbol: zero bits decode as that symbol.
inline std::string Table(int classAndId, int symbol) {
  std::string counts(16, '\0');
  counts[0] = 1;
  return std::string("\xFF\xC4", 2) + U16(2 + 1 + 16 + 1) + static_cast<char>(classAndId) + counts +
         static_cast<char>(symbol);
}
// Start of image, a quantisation table and a progressive frame of the given components (id 1 on,
// each given as its sampling byte), with a DC table that decodes zero bits as difference 0 and an
// AC table that decodes them as a run of 2^14 end-of-bands.
inline std::string Start(int width, int height, const std::string& sampling) {
  std::string j("\xFF\xD8", 2);
  j += std::string("\xFF\xDB", 2) + U16(67) + std::string(1, '\0') + std::string(64, '\x01');
  j += std::string("\xFF\xC2", 2) + U16(8 + 3 * int(sampling.size())) + '\x08' + U16(height) + U16(width) +
       static_cast<char>(sampling.size());
  for (std::size_t i = 0; i < sampling.size(); ++i) j += std::string{static_cast<char>(i + 1), sampling[i], '\0'};
  return j + Table(0x00, 0x00) + Table(0x10, 0xE0);
}
// A scan header of one component: band ss to se, successive approximation ah and al.
inline std::string Scan(int component, int ss, int se, int ah, int al) {
  return std::string("\xFF\xDA\x00\x08\x01", 5) + static_cast<char>(component) + std::string(1, '\0') +
         static_cast<char>(ss) + static_cast<char>(se) + static_cast<char>(ah << 4 | al);
}
}  // namespace picturebytes

// A grey progressive JPEG of width x height: its DC scan, then acScans AC scans, each a scan header
// alone. With tablesBetween every AC scan follows a Huffman table segment of its own. The few
// hundred bytes of header per scan are what "repeated" costs on the wire.
inline std::string ManyScanJpeg(int width, int height, int acScans, bool tablesBetween = false) {
  using namespace picturebytes;
  std::string j = Start(width, height, "\x11");
  j += Scan(1, 0, 0, 0, 0);
  for (int i = 0; i < acScans; ++i) {
    if (tablesBetween) j += Table(0x10, 0xE0);
    j += Scan(1, 1, 63, 0, 0);
  }
  return j + std::string("\xFF\xD9", 2);
}

// Many scans that cost little: a colour progressive JPEG whose first component is sampled four
// times as finely each way, so a scan of the second covers an eighteenth of the blocks. Its three
// DC scans, then acScans AC scans of the second component.
inline std::string ManyColourScanJpeg(int width, int height, int acScans) {
  using namespace picturebytes;
  std::string j = Start(width, height, "\x44\x11\x11");
  for (int c = 1; c <= 3; ++c) j += Scan(c, 0, 0, 0, 0);
  for (int i = 0; i < acScans; ++i) j += Scan(2, 1, 63, 0, 0);
  return j + std::string("\xFF\xD9", 2);
}

// The costliest scans for their bytes: a grey progressive JPEG whose every scan after the first
// two refines the whole AC band, with the coded runs of end-of-bands that make a decoder look at
// all 63 coefficients of every block (a few bytes for 16384 blocks).
inline std::string RefiningScanJpeg(int width, int height, int refinements) {
  using namespace picturebytes;
  std::string j = Start(width, height, "\x11");
  j += Scan(1, 0, 0, 0, 0) + Scan(1, 1, 63, 0, 1);
  const long blocks = long((width + 7) / 8) * ((height + 7) / 8);
  const std::string runs(std::size_t((blocks / 16384 + 1) * 15 / 8 + 2), '\0');
  for (int i = 0; i < refinements; ++i) j += Scan(1, 1, 63, 1, 0) + runs;
  return j + std::string("\xFF\xD9", 2);
}

// A grey TIFF of JPEG-compressed strips (the given streams, rowsPerStrip rows each). With
// pastTheFile the last strip's byte count runs past the end of the file.
inline std::string JpegStripTiff(unsigned w, unsigned h, unsigned rowsPerStrip, const std::vector<std::string>& strips,
                                 bool pastTheFile = false) {
  using namespace picturebytes;
  std::string data, offsets, counts;
  for (const auto& strip : strips) {
    offsets += LE32(unsigned(8 + data.size()));
    counts += LE32(unsigned(strip.size()) + (pastTheFile && &strip == &strips.back() ? 4096 : 0));
    data += strip;
  }
  if (data.size() % 2) data += '\0';
  const unsigned arrays = unsigned(8 + data.size()), n = unsigned(strips.size());
  auto entry = [](unsigned tag, unsigned type, unsigned count, unsigned value) {
    return LE16(tag) + LE16(type) + LE32(count) + LE32(value);
  };
  std::string ifd = LE16(9) + entry(256, 4, 1, w) + entry(257, 4, 1, h) + entry(258, 3, 1, 8) +
                    entry(259, 3, 1, 7) + entry(262, 3, 1, 1) + entry(273, 4, n, arrays) + entry(277, 3, 1, 1) +
                    entry(278, 4, 1, rowsPerStrip) + entry(279, 4, n, arrays + 4 * n) + LE32(0);
  return std::string("II*\0", 4) + LE32(arrays + 8 * n) + data + offsets + counts + ifd;
}

// GIF codes of two bits a pixel, packed as a decoder reads them: the code width grows as the
// table fills, as in every GIF.
class GifCodes {
 public:
  GifCodes() { Emit(4); }  // clear
  // A code; after the first following a clear, each adds a table entry.
  void Emit(unsigned code) {
    bits |= (unsigned long)code << held;
    held += width;
    for (; held >= 8; held -= 8, bits >>= 8) packed += char(bits & 0xFF);
    if (code == 4) {
      next = 6, width = 3, first = true;
      return;
    }
    if (!first && next < 4096 && ++next == (1u << width) && width < 12) ++width;
    first = false;
  }
  unsigned Next() const { return next; }
  // The codes and the end code in data sub-blocks.
  std::string Blocks() {
    Emit(5);
    if (held > 0) packed += char(bits & 0xFF);
    std::string blocks("\x02", 1);
    for (std::size_t at = 0; at < packed.size(); at += 255) {
      const std::string part = packed.substr(at, 255);
      blocks += char(part.size()) + part;
    }
    return blocks + std::string(1, '\0');
  }

 private:
  std::string packed;
  unsigned long bits = 0;
  int held = 0, width = 3;
  unsigned next = 6;
  bool first = true;
};

// A GIF of a w x h screen in grey 7F, and frames of it, each its own copy of the image data.
inline std::string Gif(unsigned w, unsigned h, const std::string& blocks, int frames = 1) {
  using namespace picturebytes;
  std::string g = "GIF89a" + LE16(w) + LE16(h) + std::string("\x81\x00\x00", 3) + std::string(12, '\x7f');
  for (int i = 0; i < frames; ++i)
    g += std::string("\x21\xf9\x04\x00\x01\x00\x00\x00,", 9) + LE32(0) + LE16(w) + LE16(h) + '\0' + blocks;
  return g + ";";
}

// Colour 0 for each of the pixels, a code each, with a clear before the table is full.
inline std::string PlainGifBlocks(unsigned pixels) {
  GifCodes codes;
  for (unsigned i = 0; i < pixels; ++i) {
    if (codes.Next() >= 4094) codes.Emit(4);
    codes.Emit(0);
  }
  return codes.Blocks();
}

// Codes that first build the longest strings the code table holds, then repeat the longest one:
// each further code of 12 bits spells out 4,090 pixels.
inline std::string CodeBombGifBlocks(int repeats) {
  GifCodes codes;
  codes.Emit(0);
  while (codes.Next() < 4096) codes.Emit(codes.Next());  // the string before, one longer
  for (int i = 0; i < repeats; ++i) codes.Emit(4095);
  return codes.Blocks();
}

// A PNG of one colour as large as the decode limit lets through (8000 x 8000): about 200 KB that
// take a decoder most of a second. Written by Python's zlib into dir; the bytes are returned.
inline std::string LargeOneColourPng(const std::string& dir) {
  const std::string script = dir + "/large_png.py", path = dir + "/large.png";
  std::ofstream(script) << "import struct, sys, zlib\n"
                           "def chunk(t, d):\n"
                           "    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
                           "w = h = 8000\n"
                           "row = b'\\x00' + b'\\x1e\\x64\\xc8' * w\n"
                           "c = zlib.compressobj(6)\n"
                           "idat = b''.join(c.compress(row) for _ in range(h)) + c.flush()\n"
                           "head = struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)\n"
                           "png = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', head) + chunk(b'IDAT', idat) + chunk(b'IEND', b'')\n"
                           "open(sys.argv[1], 'wb').write(png)\n";
  ShellOutput("/usr/bin/python3 '" + script + "' '" + path + "'");
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A text copied on the desktop after the hostile input: the clipboard watcher's next pass takes it
// and it lands at the top of the store.
inline bool NextTextCopyLands(const std::string& text, int ms = 60000) {
  {
    platform::Clipboard board;
    board.SetText(text);
  }
  SnapquilModule::ClipboardCheckPass();
  return WaitFor(
      [&] {
        const auto& data = SnapquilModule::gData;
        const std::string* top = data.empty() || !data[0] ? nullptr : std::get_if<std::string>(&data[0]->mData);
        return top && *top == text;
      },
      ms);
}

}  // namespace testsupport
