#include "plugins/jpeg_transformation.h"

#include <turbojpeg.h>

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/jpeg_decoder.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "platform/thread.h"
#include "plugins/picture_ops.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

struct Transformer {
  tjhandle h = tjInitTransform();
  ~Transformer() {
    if (h) tjDestroy(h);
  }
};

struct Step {
  int op;
  int options;
};

// Whether the coefficient transform moves every block whole for a picture of this size (the
// JPEG library's rule for its "perfect" option).
bool Whole(int op, int width, int height, int subsamp) {
  const int mw = tjMCUWidth[subsamp], mh = tjMCUHeight[subsamp];
  const bool w = width % mw == 0, h = height % mh == 0;
  switch (op) {
    case TJXOP_HFLIP:
    case TJXOP_ROT270: return w;
    case TJXOP_VFLIP:
    case TJXOP_ROT90: return h;
    case TJXOP_ROT180:
    case TJXOP_TRANSVERSE: return w && h;
    default: return true;
  }
}

// Scans past a few hundred (a crafted progressive file) are refused rather than worked through.
constexpr int kFlags = TJFLAG_LIMITSCANS;

// A grey output's picture at an eighth of its size, as the JPEG library decodes it at that scale:
// each block gives one pixel, the block's average (its DC coefficient times the table's first
// value, an eighth of it, rounded), centred and limited as the library's range table does.
struct Eighth {
  int quant = 0;              // the first value of the grey component's quantisation table
  int width = 0, height = 0;  // in blocks: the picture's size at an eighth
  std::vector<unsigned char> grey;
};

int EighthFilter(short* coeffs, tjregion array, tjregion, int component, int, tjtransform* t) {
  if (component != 0) return 0;
  auto& e = *static_cast<Eighth*>(t->data);
  const int blocks = array.w / 8;
  for (int row = 0; row < array.h / 8; ++row) {
    const int y = array.y / 8 + row;
    if (y >= e.height) break;
    for (int x = array.x / 8; x < std::min(array.x / 8 + blocks, e.width); ++x) {
      const int dc = coeffs[(std::size_t(row) * blocks + (x - array.x / 8)) * 64] * e.quant;
      const int i = ((dc + 4) >> 3) & 1023;
      e.grey[std::size_t(y) * e.width + x] =
          static_cast<unsigned char>(i < 128 ? 128 + i : i < 512 ? 255 : i < 896 ? 0 : i - 896);
    }
  }
  return 0;
}

// One transform step of the bytes in into out; false with the reason (and whether it is a refusal
// of a sound JPEG) otherwise.
bool TransformStep(tjhandle h, std::string_view in, const Step& step, std::string& out,
                   std::string& error, bool& refused, struct Eighth* eighth = nullptr) {
  auto* src = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned long size = static_cast<unsigned long>(in.size());
  int width = 0, height = 0, subsamp = 0, colorspace = 0;
  if (tjDecompressHeader3(h, src, size, &width, &height, &subsamp, &colorspace) != 0) {
    const std::string why = tjGetErrorStr2(h);
    // A frame whose sampling the transform does not know may still decode as a picture.
    refused = why.find("subsampling") != std::string::npos;
    error = (refused ? "unknown chroma subsampling: " : "not a JPEG: ") + why;
    return false;
  }
  if (!PictureSizeAllowedMBS(width, height)) {
    error = "picture too large";
    return false;
  }
  if (subsamp < 0 || subsamp >= TJ_NUMSAMP) {
    error = "unknown chroma subsampling";
    return false;
  }
  if (!Whole(step.op, width, height, subsamp)) {
    refused = true;
    error = "size is not whole blocks for this transform";
    return false;
  }
  tjtransform t{};
  t.op = step.op;
  t.options = step.options | TJXOPT_PERFECT;
  if (eighth) {
    t.data = eighth;
    t.customFilter = EighthFilter;
  }
  unsigned char* result = nullptr;
  unsigned long resultSize = 0;
  const int rc = tjTransform(h, src, size, 1, &result, &resultSize, &t, kFlags);
  if (rc != 0 || !result || resultSize == 0) {
    error = tjGetErrorStr2(h);
    if (result) tjFree(result);
    return false;
  }
  out.assign(reinterpret_cast<const char*>(result), resultSize);
  tjFree(result);
  return true;
}

// A decoder handle and the frame's header, for the decode below. Read is false for bytes that do
// not decode, a picture past the size limits, or colours held in a way other than luminance and
// colour (or grey alone).
struct Frame {
  tjhandle h = tjInitDecompress();
  int width = 0, height = 0;
  ~Frame() {
    if (h) tjDestroy(h);
  }
  bool Read(std::string_view jpeg) {
    int subsamp = 0, colorspace = 0;
    return h &&
           tjDecompressHeader3(h, reinterpret_cast<const unsigned char*>(jpeg.data()),
                               static_cast<unsigned long>(jpeg.size()), &width, &height, &subsamp,
                               &colorspace) == 0 &&
           (colorspace == TJCS_YCbCr || colorspace == TJCS_GRAY) && PictureSizeAllowedMBS(width, height);
  }
};

int Word(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) << 8 | static_cast<unsigned char>(b[at + 1]);
}

}  // namespace

namespace {

// What the segments before the first scan of a plain JPEG say.
struct Plain {
  int width = 0, height = 0, components = 0;
  int firstQuant = 0;  // the first value of the first component's quantisation table
};

bool ReadPlain(std::string_view b, Plain& p) {
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8)
    return false;
  int tables[4] = {0, 0, 0, 0};
  int firstTable = -1;
  std::size_t at = 2;
  while (true) {
    // A marker: 0xFF, any fill bytes 0xFF, the code. Anything else between segments is refused
    // rather than skipped, so that the segments read here are the ones the library reads.
    if (at >= b.size() || static_cast<unsigned char>(b[at]) != 0xFF) return false;
    while (at < b.size() && static_cast<unsigned char>(b[at]) == 0xFF) ++at;
    if (at + 2 >= b.size()) return false;
    const int code = static_cast<unsigned char>(b[at]);
    ++at;
    // Markers without a length (a second start, an end, restarts) do not belong before the scan.
    if (code == 0xD8 || code == 0xD9 || code == 0x01 || (code >= 0xD0 && code <= 0xD7) || code == 0x00) return false;
    const std::size_t length = static_cast<std::size_t>(Word(b, at));
    if (length < 2 || at + length > b.size()) return false;
    const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
    if (frame) {
      // Sequential Huffman frames only, once.
      if ((code != 0xC0 && code != 0xC1) || p.components != 0 || length < 8) return false;
      p.height = Word(b, at + 3);
      p.width = Word(b, at + 5);
      p.components = static_cast<unsigned char>(b[at + 7]);
      if (p.components < 1 || length != 8 + 3 * static_cast<std::size_t>(p.components) || p.width < 1 || p.height < 1)
        return false;
      firstTable = static_cast<unsigned char>(b[at + 10]);
    } else if (code == 0xDB) {
      // Quantisation tables: precision and number, then 64 values of 8 or 16 bits.
      for (std::size_t q = at + 2; q < at + length;) {
        const int pq = static_cast<unsigned char>(b[q]) >> 4, tq = static_cast<unsigned char>(b[q]) & 15;
        const std::size_t size = 1 + 64 * (pq ? 2 : 1);
        if (pq > 1 || tq > 3 || q + size > at + length) return false;
        tables[tq] = pq ? Word(b, q + 1) : static_cast<unsigned char>(b[q + 1]);
        q += size;
      }
    } else if (code == 0xDA) {
      // The first scan: it must hold every component, so that no further scan may follow.
      if (p.components == 0 || length < 3 || static_cast<unsigned char>(b[at + 2]) != p.components ||
          length != 6 + 2 * static_cast<std::size_t>(p.components) || firstTable < 0 || firstTable > 3)
        return false;
      p.firstQuant = tables[firstTable];
      return true;
    }
    at += length;
  }
}

}  // namespace

bool SingleScanJPEGSize(std::string_view b, int& width, int& height) {
  Plain p;
  if (!ReadPlain(b, p)) return false;
  width = p.width;
  height = p.height;
  return true;
}

PicturePtr ScaledJPEG(std::string_view jpeg, int minWidth, int minHeight) {
  int width = 0, height = 0;
  if (!SingleScanJPEGSize(jpeg, width, height)) return nullptr;
  Frame f;
  if (!f.Read(jpeg) || f.width != width || f.height != height) return nullptr;
  // The smallest scale of the library's that is not below the size asked for.
  int w = f.width, h = f.height, count = 0;
  if (const tjscalingfactor* factors = tjGetScalingFactors(&count)) {
    for (int i = 0; i < count; ++i) {
      if (factors[i].num > factors[i].denom) continue;
      const int sw = TJSCALED(f.width, factors[i]), sh = TJSCALED(f.height, factors[i]);
      if (sw >= minWidth && sh >= minHeight && int64_t(sw) * sh < int64_t(w) * h) {
        w = sw;
        h = sh;
      }
    }
  }
  // Straight into the picture's memory: 32-bit B, G, R and an opaque fourth byte.
  QImage image(w, h, QImage::Format_RGB32);
  if (image.isNull() ||
      tjDecompress2(f.h, reinterpret_cast<const unsigned char*>(jpeg.data()), static_cast<unsigned long>(jpeg.size()),
                    image.bits(), w, int(image.bytesPerLine()), h, TJPF_BGRA, kFlags) != 0)
    return nullptr;
  auto picture = platform::Picture::New(1, 1, 32);
  picture->data().image = std::move(image);
  return picture;
}

PicturePtr DecodedPlainJPEG(std::string_view jpeg) {
  return ScaledJPEG(jpeg, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
}

bool JPEGTransformationMBS::Run() {
  if (platform::CurrentThreadIsFiber()) {
    // From a cooperative thread the whole transform runs on a worker, on a copy of this object.
    auto copy = std::make_shared<JPEGTransformationMBS>(*this);
    const bool ok = ResultAside([copy] { return copy->Run(); });
    *this = std::move(*copy);
    return ok;
  }
  OutputData.clear();
  OutputEighth = nullptr;
  Refused = false;
  ErrorMessage.clear();
  if (InputData.empty()) {
    ErrorMessage = "no data";
    return false;
  }
  // The transform reads every scan of the source: refused here when they cost too much, and by
  // the JPEG library itself past its own scan limit.
  ErrorMessage = platform::JpegWorkRefusal(platform::MeasureJpegScans(InputData, platform::kMaxJpegScans + 1));
  if (!ErrorMessage.empty()) return false;
  Transformer tj;
  if (!tj.h) {
    ErrorMessage = "no transformer";
    return false;
  }

  std::vector<Step> steps;
  const int turn = Rotate90 ? TJXOP_ROT90 : Rotate180 ? TJXOP_ROT180 : Rotate270 ? TJXOP_ROT270
                                                                                 : TJXOP_NONE;
  if (turn != TJXOP_NONE) steps.push_back({turn, 0});
  if (MirrorHorizonal) steps.push_back({TJXOP_HFLIP, 0});
  if (MirrorVertical) steps.push_back({TJXOP_VFLIP, 0});
  if (steps.empty()) steps.push_back({TJXOP_NONE, 0});
  if (Grayscale) steps.front().options |= TJXOPT_GRAY;

  Plain plain;
  if (Grayscale && steps.size() == 1 && steps.front().op == TJXOP_NONE && ReadPlain(InputData, plain) &&
      plain.firstQuant > 0 && PictureSizeAllowedMBS(plain.width, plain.height)) {
    // Grey alone keeps the source's luminance blocks: its eighth comes from them as they pass.
    Eighth eighth;
    eighth.quant = plain.firstQuant;
    eighth.width = (plain.width + 7) / 8;
    eighth.height = (plain.height + 7) / 8;
    eighth.grey.assign(std::size_t(eighth.width) * eighth.height, 0);
    if (!TransformStep(tj.h, InputData, steps.front(), OutputData, ErrorMessage, Refused, &eighth)) return false;
    QImage image(eighth.width, eighth.height, QImage::Format_RGB32);
    if (!image.isNull()) {
      for (int y = 0; y < eighth.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        const unsigned char* g = &eighth.grey[std::size_t(y) * eighth.width];
        for (int x = 0; x < eighth.width; ++x) row[x] = 0xFF000000u | g[x] << 16 | g[x] << 8 | g[x];
      }
      OutputEighth = platform::Picture::New(1, 1, 32);
      OutputEighth->data().image = std::move(image);
    }
    return true;
  }

  std::string current;
  for (const Step& step : steps) {
    std::string next;
    const std::string_view in = &step == &steps.front() ? std::string_view(InputData) : std::string_view(current);
    if (!TransformStep(tj.h, in, step, next, ErrorMessage, Refused)) return false;
    current = std::move(next);
  }
  OutputData = std::move(current);
  return true;
}

}  // namespace plugins
