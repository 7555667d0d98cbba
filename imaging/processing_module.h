#pragma once
// Picture clips turned into new picture clips by an operation named by a menu caption (turns,
// mirrors, grey, filters, formats, scaling and the dialogs), and the preview window for a clip.
//
// Every entry routine works on the clip's picture value and its encoded bytes, encodes the result
// in the clip's own picture type (or a requested one) and wraps the bytes in a new clip that keeps
// the source's title. Only "PNGf" and "TIFF" clips carry their transparency (a separate mask, white
// transparent) through a transform. The source clip is never changed, apart from its picture value
// receiving the mask decoded from its own bytes. A result is nil when the user cancels, the value is
// no picture or the picture cannot be made; the caller then changes nothing (the caller takes the
// undo copy of the source when it stores a result in its place). Failures of the picture operations
// pass to the caller.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "clip/data_class.h"
#include "platform/picture.h"

namespace ProcessingModule {

using DataClassPtr = std::shared_ptr<DataClass>;
using platform::PicturePtr;

// The target size chosen in the scale dialog (written by its OK button); 0 at start.
extern int32_t gSx;
extern int32_t gSy;

// Entry routines. A caption is the chosen menu item's text.
// "Rotate 90" / "Rotate 180" / "Rotate 270" (clockwise), "Grayscale", "Flip Horizontal",
// "Flip Vertical"; any other caption re-encodes the picture unchanged. Losslessly for a JPEG clip.
DataClassPtr PicTransDirection(const DataClassPtr& clip, const std::string& caption);
// "Blur", "Invert", "Sepia", "Sharpen", "Despeckle", the filter window's captions, or a format
// ("PNG", "JPEG", "TIFF", "GIF", "BMP"); a format the clip already has gives the clip itself.
DataClassPtr PicTransTone(const DataClassPtr& clip, const std::string& caption);
DataClassPtr PicTransToSizeScale(const DataClassPtr& clip);
DataClassPtr PicTransToTrimming(const DataClassPtr& clip);
DataClassPtr PicTransToEraseBlueTint(const DataClassPtr& clip);
DataClassPtr PicTransToMosaic(const DataClassPtr& clip);
// Opens a new preview window with the clip's picture and its transparency; nothing for a clip
// without a picture.
void DoShowPreview(const DataClassPtr& clip);

// Inside the module. turn: 0 none, 1 a quarter turn clockwise, 2 a half turn, 3 three quarters.
// The lossless path works on the bytes in memory; a JPEG whose size is not whole blocks for the
// asked turn or mirror goes the picture path (decoded, turned, written at quality 75).
DataClassPtr DoJpegTrans(const DataClassPtr& clip, int32_t turn, bool grey, bool flipHorizontal,
                         bool flipVertical);
DataClassPtr DoPicTrans(const DataClassPtr& clip, int32_t turn, bool grey, bool flipHorizontal,
                        bool flipVertical);
// The picture's file bytes in the type ("TIFF", "GIFf", "8BPS", "BMPf", "JPEG"; any other type,
// or an encoder that gives nothing, writes PNG). The mask is written into PNG and TIFF, and only
// when it has the picture's size. usedType, when given, receives the type the bytes have.
std::string MakeStrPicTrans(const PicturePtr& picture, const PicturePtr& mask, const std::string& type,
                            bool grey, std::string* usedType = nullptr);
// The filter window with the picture, its mask and the caption: its picture, or nil on Cancel.
PicturePtr DoTransBrightness(const PicturePtr& picture, const PicturePtr& mask, const std::string& caption);

// The filters run at once; each gives a new picture of the source's size, without a mask.
PicturePtr DoTransSepia(const PicturePtr& picture);
PicturePtr DoTransInvert(const PicturePtr& picture);
PicturePtr DoTransComponent(const PicturePtr& picture);
PicturePtr DoTransIdentiity(const PicturePtr& picture);
PicturePtr DoTransBlur(const PicturePtr& picture);
PicturePtr DoTransSharpen(const PicturePtr& picture);
PicturePtr DoTransDespeckle(const PicturePtr& picture);

// The mask a clip's bytes carry ("PNGf" and "TIFF" only), a copy; nil for other types, for bytes
// that do not decode and for a mask of another size than the clip's picture.
PicturePtr ReadMask(const DataClassPtr& clip, const PicturePtr& picture);

// The modal dialogs of the geometry, tint and filter windows, reached through these entries. Until
// those windows exist every entry answers Cancel (0 or nil).
struct Dialogs {
  // 1 after OK, with gSx and gSy set; 0 after Cancel.
  std::function<int32_t(int32_t width, int32_t height)> DoSizeScale;
  std::function<PicturePtr(const PicturePtr& picture)> DoTrimming;
  std::function<PicturePtr(const PicturePtr& picture)> DoEraseBlueTint;
  std::function<PicturePtr(const PicturePtr& picture)> DoMosaic;
  std::function<PicturePtr(const PicturePtr& picture, const PicturePtr& mask, const std::string& caption)>
      DoGraphicMagic;
};
Dialogs& TheDialogs();
// Every entry back to Cancel.
void ResetDialogs();

}  // namespace ProcessingModule
