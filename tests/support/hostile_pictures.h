#pragma once
// Hostile picture bytes made in the test. A progressive JPEG's every scan costs a decoder a pass over
// all blocks of the picture, however few bytes the scan has: a scan header of ten bytes with no
// coded data behind it (the decoder reads zeros: end-of-band runs over the whole picture) repeated
// thousands of times keeps an unguarded decoder busy for minutes.
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "clip/data_class.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/clipboard.h"
#include "platform/thread.h"
#include "tests/support/loop_gap_probe.h"
#include "tests/support/test_support.h"

namespace testsupport {

// A grey progressive JPEG of width x height: its DC scan, then acScans AC scans, each a scan header
// alone. With tablesBetween every AC scan follows a Huffman table segment of its own. The few
// hundred bytes of header per scan are what "repeated" costs on the wire.
inline std::string ManyScanJpeg(int width, int height, int acScans, bool tablesBetween = false) {
  auto u16 = [](int v) { return std::string{static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)}; };
  // One code of length 1 for the given symbol: zero bits decode as that symbol.
  auto table = [&](int classAndId, int symbol) {
    std::string counts(16, '\0');
    counts[0] = 1;
    return std::string("\xFF\xC4", 2) + u16(2 + 1 + 16 + 1) + static_cast<char>(classAndId) + counts +
           static_cast<char>(symbol);
  };
  std::string j("\xFF\xD8", 2);
  j += std::string("\xFF\xDB", 2) + u16(67) + std::string(1, '\0') + std::string(64, '\x01');
  j += std::string("\xFF\xC2", 2) + u16(11) + '\x08' + u16(height) + u16(width) + std::string("\x01\x01\x11\x00", 4);
  j += table(0x00, 0x00);  // DC: difference 0
  j += table(0x10, 0xE0);  // AC: a run of 2^14 end-of-bands
  j += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00", 10);  // DC first scan
  const std::string acScan("\xFF\xDA\x00\x08\x01\x01\x00\x01\x3F\x00", 10);  // AC 1-63, first pass
  for (int i = 0; i < acScans; ++i) {
    if (tablesBetween) j += table(0x10, 0xE0);
    j += acScan;
  }
  j += std::string("\xFF\xD9", 2);
  return j;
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
inline bool NextTextCopyLands(const std::string& text, int ms = 5000) {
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
