#include "plugins/picture_encoders.h"

#include <turbojpeg.h>
#include <QImage>

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "platform/psd_codec.h"
#include "platform/thread.h"
#include "plugins/gm_codec.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

const platform::Picture& Need(const PicturePtr& picture) {
  if (!picture) throw platform::NilObjectException();
  return *picture;
}

struct Compressor {
  tjhandle h = tjInitCompress();
  ~Compressor() {
    if (h) tjDestroy(h);
  }
};

}  // namespace

std::string PictureToJPEGStringMBS(const PicturePtr& picture, int quality) {
  const platform::Picture& pic = Need(picture);
  // From a cooperative thread on a worker, on a copy that shares the pixels.
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = pic.Clone(), quality] { return PictureToJPEGStringMBS(copy, quality); });
  Compressor tj;
  if (!tj.h) return {};
  const QImage& img = pic.data().image;  // RGB32: B, G, R, X in memory
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(tj.h, img.constBits(), img.width(), int(img.bytesPerLine()),
                             img.height(), TJPF_BGRX, &out, &size, TJSAMP_420,
                             std::clamp(quality, 1, 100), 0);
  std::string bytes;
  if (rc == 0 && out) bytes.assign(reinterpret_cast<const char*>(out), size);
  if (out) tjFree(out);
  return bytes;
}

std::string PictureToStringMBS(const PicturePtr& picture, const std::string& codec, int quality,
                               int depth) {
  const platform::Picture& pic = Need(picture);
  return PictureToStringMBS(picture, std::const_pointer_cast<platform::Picture>(pic.Mask()), codec,
                            quality, depth);
}

std::string PictureToStringMBS(const PicturePtr& picture, const PicturePtr& mask,
                               const std::string& codec, int quality, int depth) {
  const platform::Picture& pic = Need(picture);
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = pic.Clone(), mask = mask ? mask->Clone() : nullptr, codec, quality, depth] {
      return PictureToStringMBS(copy, mask, codec, quality, depth);
    });
  const bool grey = depth == 40;
  if (codec == "TIFF") return gm::Encode(picture, mask.get(), "TIFF", grey);
  if (codec == "gif ") return gm::Encode(picture, nullptr, "GIF", grey);
  return {};
}

std::string PictureToFileStringMBS(const PicturePtr& picture, const std::string& fileType, int quality) {
  const platform::Picture& pic = Need(picture);
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = pic.Clone(), fileType, quality] { return PictureToFileStringMBS(copy, fileType, quality); });
  if (fileType == "8BPS") return platform::EncodePsd(pic, false);
  if (fileType == "BMPf") {
    platform::EncodeOptions o;
    o.withMask = false;
    return platform::EncodePicture(pic, platform::PictureFormat::BMP, o);
  }
  return {};
}

}  // namespace plugins
