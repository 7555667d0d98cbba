#pragma once
// Picture file bytes to pictures and back, always in memory. Only the formats named here are ever
// tried on outside bytes, each under a size limit: a file that declares a larger picture, or any
// damaged or hostile data, gives nullptr ("no picture"), never an exhausted machine.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/picture.h"

namespace platform {

enum class PictureFormat { PNG, JPEG, GIF, BMP, TIFF, PSD };

// Largest number of pixels a decode of outside bytes may produce (default 64 Mi pixels).
std::int64_t PictureDecodeLimit();
void SetPictureDecodeLimit(std::int64_t pixels);

// Most scans a JPEG may hold. Every decode of JPEG data refuses more, and less where the scans
// cost more than a few passes over the picture (platform/jpeg_decoder.h): each scan of a
// progressive file costs a pass over the whole picture, so a few kilobytes of tiny scans repeated
// would keep a decoder busy for minutes. Cameras and editors write a few dozen at most.
constexpr int kMaxJpegScans = 300;
// The scans (start-of-scan markers) of JPEG data as the decoder meets them, segment by segment, the
// coded data of each scan skipped; counting stops at stopAt. 0 for data without a JPEG start. Where
// the bytes could be read two ways it counts the one that finds more scans.
int CountJpegScans(std::string_view bytes, int stopAt = kMaxJpegScans + 1);
// True unless the bytes are JPEG data of more than kMaxJpegScans scans.
bool JpegScansWithinLimit(std::string_view bytes);

// Why a decode of the bytes in the given format is refused for what it would cost, before any
// pixel is made: a JPEG of too many or too costly scans ("a JPEG of more than 300 scans"), a GIF
// whose first frame's codes spell out far more pixels than it has, a TIFF whose JPEG strips are
// such JPEGs. Empty when the cost is within bounds (the decoders then keep to them themselves).
std::string DecodeCostRefusal(std::string_view bytes, PictureFormat format);
// The same for the format the leading bytes announce.
std::string DecodeCostRefusal(std::string_view bytes);

// The format that the leading bytes announce (PNG, JPEG SOI, GIF8, BM, II*/MM*, 8BPS).
std::optional<PictureFormat> SniffPictureFormat(std::string_view bytes);

// Decodes bytes of the given format. JPEG data with a damaged or missing tail still gives the
// part that decodes. A picture with transparency gets a mask.
PicturePtr DecodePicture(std::string_view bytes, PictureFormat format);
// Decodes bytes in the format their leading bytes announce; nullptr for anything else.
PicturePtr DecodePicture(std::string_view bytes);

// File bytes of the picture (the mask becoming transparency where the format keeps it: PNG, TIFF,
// PSD). JPEG quality runs 0 to 100 (-1: the codec's default). Grey writes 8-bit grey (PNG, TIFF,
// JPEG). PNG bytes depend on the pixels alone: equal pictures give equal bytes. GIF is not written
// here (see plugins/picture_plugins.h). Empty on failure.
struct EncodeOptions {
  int quality = -1;
  bool grey = false;
  bool withMask = true;  // false writes the picture opaque
};
std::string EncodePicture(const Picture& picture, PictureFormat format, const EncodeOptions& options = {});

// Reads a picture file by its contents (not its name). nullptr when the file is missing, not a
// regular file, too large, or not one of the formats above.
PicturePtr OpenPictureFile(const std::string& path);
// True when the file's contents are one of the formats above with a readable header (no full decode).
bool IsPictureFile(const std::string& path);

}  // namespace platform
