#pragma once
// Lossless JPEG transforms (turns, mirrors, grey) on JPEG bytes in memory, through the JPEG
// library's coefficient transform: the picture is never decoded and encoded again, and nothing
// is written to a file. The picture the result decodes to comes with it, for the clip it makes.
#include <memory>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace plugins {

// The picture JPEG bytes decode to, as the platform's reader decodes them, made straight in the
// picture's memory; nullptr for bytes that do not decode whole, a picture past the decode limits
// or colours held another way than luminance and colour or grey (four-channel files): decode
// those through the platform.
std::shared_ptr<platform::Picture> DecodedJPEG(std::string_view bytes);

class JPEGTransformationMBS {
 public:
  // The JPEG file bytes to transform.
  std::string InputData;
  // After a successful Run: the transformed JPEG file bytes (the source's markers kept).
  std::string OutputData;
  // After a successful Run: the picture OutputData decodes to, as the platform's reader gives it
  // (for Grayscale alone made from the source beside the transform); nullptr when the colours are
  // held another way than luminance and colour (four-channel files), or it could not be made:
  // then decode OutputData.
  std::shared_ptr<platform::Picture> OutputPicture;

  // Options, as the JPEG library names its transforms. The rotations are clockwise. With more than
  // one set they apply in this order: rotation, MirrorHorizonal, MirrorVertical; Grayscale keeps
  // only the luminance component.
  bool Rotate90 = false;
  bool Rotate180 = false;
  bool Rotate270 = false;
  bool Grayscale = false;
  bool MirrorHorizonal = false;  // left to right
  bool MirrorVertical = false;   // top to bottom

  // Only transforms that move every block whole are made: a turn or mirror that would leave a
  // partial edge block in place is refused (see Refused) instead of giving a half-turned picture.
  // Grey alone is always whole.

  // True on success. On failure OutputData is empty and ErrorMessage says why; Refused is true when
  // the bytes are a sound JPEG whose size is not whole blocks for the asked transform (or whose
  // chroma sampling the transform does not know), so the caller can decode, turn and encode the
  // picture instead. Bytes that are no JPEG, or a JPEG declaring more pixels than the platform's
  // decode budget, fail with Refused false. Never throws for bad bytes.
  bool Run();
  bool Refused = false;
  std::string ErrorMessage;
};

}  // namespace plugins
