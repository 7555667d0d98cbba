#pragma once
// The plug-in pack's picture functions: copies, comparison, PNG/TIFF/JPEG decoders with masks,
// the PNG encoder and the picture-file test.
#include <memory>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/picture.h"

namespace plugins {

using platform::PicturePtr;

// An independent copy (mask included). A nil picture throws NilObjectException.
PicturePtr CloneMBS(const PicturePtr& picture);

// 0 when the two pictures count as the same, else 1. Mode 0: same size, same colours and same
// opacity. Nil pictures throw NilObjectException; other modes throw UnsupportedFormatException.
int CompareMBS(const PicturePtr& first, const PicturePtr& second, int mode);

// A decoded file: Pict is the picture (nullptr when the bytes do not decode), Mask its
// transparency mask (nullptr when the file has none). The decoders always return an object.
struct DecodedPictureMBS {
  PicturePtr Pict;
  PicturePtr Mask;
};
struct PNGPictureMBS : DecodedPictureMBS {};
struct TiffPictureMBS : DecodedPictureMBS {};

// gamma: 0 keeps the file's colours; allowDamaged is accepted for the call's sake (a damaged PNG
// gives no picture either way).
std::shared_ptr<PNGPictureMBS> PNGStringToPNGPictureMBS(std::string_view bytes, double gamma,
                                                        bool allowDamaged);
std::shared_ptr<TiffPictureMBS> TIFFStringToTiffPictureMBS(std::string_view bytes);

// Set Data (and AllowDamaged), call Import; Picture is the result or nullptr.
class JPEGImporterMBS {
 public:
  std::string Data;
  bool AllowDamaged = false;
  std::shared_ptr<platform::Picture> Picture;
  std::string ErrorMessage;
  bool Import();
};

// The picture's PNG file bytes: its own mask as transparency. Equal pictures give equal bytes.
// No gamma is written (callers pass 0).
// Empty when it cannot be encoded; a nil picture throws NilObjectException.
std::string PictureToPNGStringMBS(const PicturePtr& picture, double gamma);
// The same with the given mask as transparency (nullptr: opaque). Interlace and filter type are
// accepted and not used: the bytes stay those of the default, non-interlaced form.
std::string PictureToPNGStringMBS(const PicturePtr& picture, const PicturePtr& mask, double gamma,
                                  bool interlace = false, int filterType = 0);

// Writes the picture as a PNG file (its mask as transparency), replacing the file whole; the mode
// is accepted for the call's sake. False when it could not be encoded or written (the old file then
// stays).
bool SaveAsPNGMBS(const platform::FolderItemPtr& file, const PicturePtr& picture, int mode);

// True when the file's contents (not its name) are a picture of a format we read.
bool IsPictureFileMBS(const std::string& path);
bool IsPictureFileMBS(const platform::FolderItemPtr& item);  // nil: false

}  // namespace plugins
