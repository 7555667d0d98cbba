#pragma once
// Lossless JPEG transforms (turns, mirrors, grey) on JPEG bytes in memory, through the JPEG
// library's coefficient transform: the picture is never decoded and encoded again, and nothing
// is written to a file.
#include <string>

namespace plugins {

class JPEGTransformationMBS {
 public:
  // The JPEG file bytes to transform.
  std::string InputData;
  // After a successful Run: the transformed JPEG file bytes (the source's markers kept).
  std::string OutputData;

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
