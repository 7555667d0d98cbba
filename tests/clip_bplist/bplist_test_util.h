#pragma once
// Small helpers for the property-list tests: hex bytes, and a writer that lays objects out one
// after another and adds the offset table and trailer, so Python's plistlib can read the result.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.h"

namespace bplisttest {

using testsupport::Hex;
using testsupport::Unhex;

// Objects appended in order get the numbers 0, 1, 2, ...
class ListWriter {
 public:
  int Add(std::string_view object) {
    mOffsets.push_back(static_cast<uint32_t>(mBody.size()));
    mBody += object;
    return static_cast<int>(mOffsets.size()) - 1;
  }
  int AddHex(std::string_view hex) { return Add(Unhex(hex)); }
  int Ascii(std::string_view text) {
    std::string o;
    if (text.size() < 15) {
      o += static_cast<char>(0x50 + text.size());
    } else {
      o += Unhex("5F");
      o += Count(text.size());
    }
    return Add(o + std::string(text));
  }
  // "bplist00" and the objects only, as the reader gets them.
  const std::string& Objects() const { return mBody; }
  // The whole list with one-byte references and four-byte offsets.
  std::string List() const {
    std::string out = mBody;
    for (uint32_t o : mOffsets) out += Be(o, 4);
    out += std::string(6, '\0');
    out += '\x04';
    out += '\x01';
    out += Be(mOffsets.size(), 8);
    out += Be(0, 8);
    out += Be(mBody.size(), 8);
    return out;
  }
  static std::string Count(std::size_t n) {
    if (n < 255) return Unhex("10") + Be(n, 1);
    if (n < 65535) return Unhex("11") + Be(n, 2);
    return Unhex("12") + Be(n, 4);
  }
  static std::string Be(uint64_t v, int width) {
    std::string out;
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>(v >> (8 * i) & 0xFF);
    return out;
  }

 private:
  std::string mBody = "bplist00";
  std::vector<uint32_t> mOffsets;
};

}  // namespace bplisttest
