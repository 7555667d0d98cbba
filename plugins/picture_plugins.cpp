/*
 * Adapts the platform's picture codecs to the plug-in pack's call forms, and copies and compares
 * pictures. PNG and TIFF bytes share one decoding template, which hands back picture and mask side
 * by side. That template and both PNG encoders first check whether they run on a cooperative
 * thread; if so, they call themselves again through ResultAside with data the closure owns. Saving
 * to a file builds on the first encoder.
 */
#include "plugins/picture_plugins.h"

#include "platform/exceptions.h"
#include "platform/jpeg_decoder.h"
#include "platform/log.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "platform/streams.h"
#include "platform/thread.h"
#include "plugins/run_aside.h"

namespace plugins {

namespace {

// T needs Pict and Mask members. The closure holds a std::string because a string_view would
// depend on the caller's buffer; the repeated call, off the cooperative thread, takes the direct
// path below.
template <class T>
std::shared_ptr<T> Decoded(std::string_view bytes, platform::PictureFormat format) {
  // From a cooperative thread on a worker, on a copy of the bytes.
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = std::string(bytes), format] { return Decoded<T>(copy, format); });
  auto out = std::make_shared<T>();
  out->Pict = platform::DecodePicture(bytes, format);
  // When decoding fails both members stay null, yet the caller still gets an object, so it must
  // test Pict.
  if (out->Pict) out->Mask = out->Pict->Mask();
  return out;
}

}  // namespace

PicturePtr CloneMBS(const PicturePtr& picture) {
  if (!picture) throw platform::NilObjectException();
  return picture->Clone();
}

int CompareMBS(const PicturePtr& first, const PicturePtr& second, int mode) {
  if (!first || !second) throw platform::NilObjectException();
  if (mode != 0) throw platform::UnsupportedFormatException("CompareMBS mode " + std::to_string(mode));
  return first->SamePixels(*second) ? 0 : 1;
}

std::shared_ptr<PNGPictureMBS> PNGStringToPNGPictureMBS(std::string_view bytes, double, bool) {
  return Decoded<PNGPictureMBS>(bytes, platform::PictureFormat::PNG);
}

std::shared_ptr<TiffPictureMBS> TIFFStringToTiffPictureMBS(std::string_view bytes) {
  return Decoded<TiffPictureMBS>(bytes, platform::PictureFormat::TIFF);
}

bool JPEGImporterMBS::Import() {
  // Clearing both results first keeps a failed second Import from showing the previous picture or
  // message.
  Picture = nullptr;
  ErrorMessage.clear();
  if (Data.empty()) {
    ErrorMessage = "no data";
    return false;
  }
  Picture = platform::DecodeJpeg(Data, AllowDamaged, &ErrorMessage);
  return Picture != nullptr;
}

std::string PictureToPNGStringMBS(const PicturePtr& picture, double) {
  if (!picture) throw platform::NilObjectException();
  // From a cooperative thread on a worker, on a copy that shares the pixels.
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = picture->Clone()] { return PictureToPNGStringMBS(copy, 0); });
  return platform::EncodePicture(*picture, platform::PictureFormat::PNG);
}

std::string PictureToPNGStringMBS(const PicturePtr& picture, const PicturePtr& mask, double,
                                  bool, int) {
  if (!picture) throw platform::NilObjectException();
  if (platform::CurrentThreadIsFiber())
    return ResultAside([copy = picture->Clone(), mask = mask ? mask->Clone() : nullptr] {
      // The zeros and false fill parameters this overload ignores; only picture and mask affect
      // the bytes.
      return PictureToPNGStringMBS(copy, mask, 0, false, 0);
    });
  // A stand-in that shares the pixels and carries the given mask.
  auto view = platform::Picture::New(1, 1, picture->Depth());
  // Replaces the 1 by 1 image; QImage shares its pixels on assignment, so the source picture keeps
  // its own mask untouched.
  view->data().image = picture->data().image;
  view->SetMask(mask);
  return platform::EncodePicture(*view, platform::PictureFormat::PNG);
}

bool SaveAsPNGMBS(const platform::FolderItemPtr& file, const PicturePtr& picture, int) {
  // Tested here because the encoder would throw on a nil picture, while this call reports false.
  if (!file || !picture) return false;
  // Encoding finishes before the file is touched, so an empty result leaves the old one in place.
  std::string bytes = PictureToPNGStringMBS(picture, 0);
  if (bytes.empty()) return false;
  try {
    platform::WriteFileAtomically(file->NativePath(), bytes);
  } catch (const std::exception&) {
    platform::DebugLog("SaveAsPNGMBS");
    return false;
  }
  return true;
}

bool IsPictureFileMBS(const std::string& path) { return platform::IsPictureFile(path); }

bool IsPictureFileMBS(const platform::FolderItemPtr& item) {
  return item && platform::IsPictureFile(item->NativePath());
}

}  // namespace plugins
