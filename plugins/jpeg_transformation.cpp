#include "plugins/jpeg_transformation.h"

#include <turbojpeg.h>

#include <vector>

#include "platform/picture_codecs.h"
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

}  // namespace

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

  std::string current = InputData;
  for (const Step& step : steps) {
    auto* src = reinterpret_cast<unsigned char*>(current.data());
    const unsigned long size = static_cast<unsigned long>(current.size());
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.h, src, size, &width, &height, &subsamp, &colorspace) != 0) {
      const std::string why = tjGetErrorStr2(tj.h);
      // A frame whose sampling the transform does not know may still decode as a picture.
      Refused = why.find("subsampling") != std::string::npos;
      ErrorMessage = (Refused ? "unknown chroma subsampling: " : "not a JPEG: ") + why;
      return false;
    }
    if (!PictureSizeAllowedMBS(width, height)) {
      ErrorMessage = "picture too large";
      return false;
    }
    if (subsamp < 0 || subsamp >= TJ_NUMSAMP) {
      ErrorMessage = "unknown chroma subsampling";
      return false;
    }
    if (!Whole(step.op, width, height, subsamp)) {
      Refused = true;
      ErrorMessage = "size is not whole blocks for this transform";
      return false;
    }
    tjtransform t{};
    t.op = step.op;
    t.options = step.options | TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc = tjTransform(tj.h, src, size, 1, &out, &outSize, &t, TJFLAG_LIMITSCANS);
    if (rc != 0 || !out || outSize == 0) {
      ErrorMessage = tjGetErrorStr2(tj.h);
      if (out) tjFree(out);
      return false;
    }
    current.assign(reinterpret_cast<const char*>(out), outSize);
    tjFree(out);
  }
  OutputData = std::move(current);
  return true;
}

}  // namespace plugins
