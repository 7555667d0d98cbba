#include "plugins/jpeg_transformation.h"

#include <turbojpeg.h>

#include <QImage>

#include <atomic>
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

// A decoder and the frame's header, for the decodes below. Read is false for bytes that do not
// decode, a picture past the size limits, or colours held in a way other than luminance and colour
// (or grey alone).
struct Frame {
  explicit Frame(std::string_view jpeg) : decoder(jpeg, true) {}
  platform::JpegDecoder decoder;
  int width = 0, height = 0;
  bool Read() {
    if (!decoder.ReadHeaderIfCheap()) return false;
    width = decoder.Width();
    height = decoder.Height();
    const auto colours = decoder.Colours();
    return (colours == platform::JpegColours::YCbCr || colours == platform::JpegColours::Grey) &&
           PictureSizeAllowedMBS(width, height);
  }
  bool Decode(unsigned char* out, int pitch, bool grey) { return decoder.Decode(out, std::size_t(pitch), grey); }
};

PicturePtr Wrap(QImage image) {
  auto picture = platform::Picture::New(1, 1, 32);
  picture->data().image = std::move(image);
  return picture;
}

// The picture a grey transform's output decodes to: the luminance of the source as the JPEG
// library decodes it (the output keeps the same blocks and tables), 8-bit grey spread to RGB.
PicturePtr Luminance(std::string_view jpeg) {
  Frame f(jpeg);
  if (!f.Read()) return nullptr;
  QImage image(f.width, f.height, QImage::Format_RGB32);
  if (image.isNull() || image.bytesPerLine() != qsizetype(f.width) * 4) return nullptr;
  // The grey rows go into the last quarter of the picture's own memory and are spread from the
  // first pixel on: pixel i is written at 4i, before grey byte 3n + i + 1 is needed.
  uchar* bits = image.bits();
  const std::size_t n = std::size_t(f.width) * f.height;
  unsigned char* grey = bits + 3 * n;
  if (!f.Decode(grey, f.width, true)) return nullptr;
  auto* pixels = reinterpret_cast<QRgb*>(bits);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned v = grey[i];
    pixels[i] = 0xFF000000u | v << 16 | v << 8 | v;
  }
  return Wrap(std::move(image));
}

}  // namespace

PicturePtr DecodedJPEG(std::string_view jpeg) {
  // From a cooperative thread on a worker, on a copy of the bytes.
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = std::string(jpeg)] { return DecodedJPEG(copy); });
  Frame f(jpeg);
  if (!f.Read()) return nullptr;
  // Straight into the picture's memory: 32-bit B, G, R and an opaque fourth byte.
  QImage image(f.width, f.height, QImage::Format_RGB32);
  if (image.isNull() || !f.Decode(image.bits(), int(image.bytesPerLine()), false)) return nullptr;
  return Wrap(std::move(image));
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
  OutputPicture = nullptr;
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

  if (Grayscale && steps.size() == 1 && steps.front().op == TJXOP_NONE) {
    // Grey alone keeps the source's luminance blocks as they are: its picture is decoded from the
    // source while the transform runs.
    std::string out;
    PicturePtr picture;
    bool ok = false;
    RunAsideInParts(2, [&](int part, const std::atomic<bool>&) {
      if (part == 0) ok = TransformStep(tj.h, InputData, steps.front(), out, ErrorMessage, Refused);
      else picture = Luminance(InputData);
    });
    if (!ok) return false;
    OutputData = std::move(out);
    OutputPicture = std::move(picture);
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
  OutputPicture = DecodedJPEG(OutputData);
  return true;
}

}  // namespace plugins
