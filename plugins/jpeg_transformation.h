#pragma once
// Lossless JPEG transforms (turns, mirrors, grey) on JPEG bytes in memory, through the JPEG
// library's coefficient transform: the picture is never decoded and encoded again, and nothing
// is written to a file.
#include <memory>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace plugins {

// The size of a sequential JPEG whose first scan holds every component of the frame (the common
// baseline file), read segment by segment as the JPEG library reads them; false for any other
// bytes (progressive, several scans, malformed segments): decoding those is left to the platform.
// Such a file's decode costs what its pixels cost: a further scan is an error to the library.
bool SingleScanJPEGSize(std::string_view bytes, int& width, int& height);

// Such a JPEG decoded at the smallest of the JPEG library's scales (1/8 to 1) that gives at least
// minWidth by minHeight pixels, as the library decodes at that scale; nullptr for any other bytes,
// a picture past the decode limits, colours held another way than luminance and colour or grey,
// or bytes that do not decode whole.
std::shared_ptr<platform::Picture> ScaledJPEG(std::string_view bytes, int minWidth, int minHeight);
// The same at full size: the picture the platform's reader decodes from such a JPEG, made straight
// in the picture's memory.
std::shared_ptr<platform::Picture> DecodedPlainJPEG(std::string_view bytes);

class JPEGTransformationMBS {
 public:
  // The JPEG file bytes to transform.
  std::string InputData;
  // After a successful Run: the transformed JPEG file bytes (the source's markers kept).
  std::string OutputData;
  // After a successful Run of Grayscale alone on a plain JPEG (see SingleScanJPEGSize): OutputData
  // decoded at an eighth of its size, as the JPEG library decodes it at that scale, made from the
  // transform's own blocks as they pass (nothing is decoded); nullptr otherwise.
  std::shared_ptr<platform::Picture> OutputEighth;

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
