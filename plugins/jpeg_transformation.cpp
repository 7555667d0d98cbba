#include "plugins/jpeg_transformation.h"

#include <turbojpeg.h>

#include <QImage>

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "plugins/picture_ops.h"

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

// One transform step of the bytes in into out; false with the reason (and whether it is a refusal
// of a sound JPEG) otherwise.
bool TransformStep(tjhandle h, std::string_view in, const Step& step, std::string& out,
                   std::string& error, bool& refused) {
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

bool SingleScanJPEGSize(std::string_view b, int& width, int& height) {
  if (b.size() < 4 || static_cast<unsigned char>(b[0]) != 0xFF || static_cast<unsigned char>(b[1]) != 0xD8)
    return false;
  int components = 0;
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
      if ((code != 0xC0 && code != 0xC1) || components != 0 || length < 8) return false;
      height = Word(b, at + 3);
      width = Word(b, at + 5);
      components = static_cast<unsigned char>(b[at + 7]);
      if (components < 1 || length != 8 + 3 * static_cast<std::size_t>(components) || width < 1 || height < 1)
        return false;
    } else if (code == 0xDA) {
      // The first scan: it must hold every component, so that no further scan may follow.
      return components != 0 && length >= 3 && static_cast<unsigned char>(b[at + 2]) == components &&
             length == 6 + 2 * static_cast<std::size_t>(components);
    }
    at += length;
  }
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
  OutputData.clear();
  Refused = false;
  ErrorMessage.clear();
  if (InputData.empty()) {
    ErrorMessage = "no data";
    return false;
  }
  if (!platform::JpegScansWithinLimit(InputData)) {
    ErrorMessage = "more than " + std::to_string(platform::kMaxJpegScans) + " scans";
    return false;
  }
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
