#include "plugins/picture_encoders.h"

#include "platform/exceptions.h"

namespace plugins {

std::string PictureToJPEGStringMBS(const PicturePtr& picture, int) {
  if (!picture) throw platform::NilObjectException();
  return {};
}

std::string PictureToStringMBS(const PicturePtr& picture, const std::string& codec, int quality,
                               int depth) {
  if (!picture) throw platform::NilObjectException();
  return PictureToStringMBS(picture, picture->Mask(), codec, quality, depth);
}

std::string PictureToStringMBS(const PicturePtr& picture, const PicturePtr&, const std::string&,
                               int, int) {
  if (!picture) throw platform::NilObjectException();
  return {};
}

std::string PictureToFileStringMBS(const PicturePtr& picture, const std::string&, int) {
  if (!picture) throw platform::NilObjectException();
  return {};
}

}  // namespace plugins
