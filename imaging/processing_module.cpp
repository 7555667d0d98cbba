#include "imaging/processing_module.h"

#include <variant>

#include "core/text_constants.h"
#include "imaging/preview_win.h"
#include "platform/log.h"
#include "plugins/jpeg_transformation.h"
#include "plugins/picture_encoders.h"
#include "plugins/picture_ops.h"
#include "plugins/picture_plugins.h"
#include "plugins/png_bytes.h"

namespace ProcessingModule {

int32_t gSx = 0;
int32_t gSy = 0;

namespace {

// The clip's picture value, nil for a text or a picture clip whose bytes do not decode (logged:
// the user chose a picture command on it).
PicturePtr PictureOf(const DataClassPtr& clip, const char* routine) {
  if (!clip) return nullptr;
  PicturePtr picture = clip->GetPicture();
  if (!picture && clip->mDataType != 0)
    platform::DebugLog(std::string("ProcessingModule.") + routine + ": the clip's picture does not decode");
  return picture;
}

bool SameSize(const PicturePtr& a, const PicturePtr& b) {
  return a && b && a->Width() == b->Width() && a->Height() == b->Height();
}

// Gives the picture value the transparency of the clip's bytes: the mask drawn whole at the top-left
// corner into the picture's own mask (made when it has none).
void DrawMaskIn(const PicturePtr& picture, const PicturePtr& mask) {
  if (!picture || !mask) return;
  picture->Mask(true)->Graphics()->DrawPicture(mask, 0, 0);
}

// A new clip of the bytes with the given title and the type the bytes have; nil for no bytes.
// The clip's value is the picture its bytes decode to: an opaque PNG gives back exactly the pixels
// it was made of; a JPEG is decoded at its first use (the list's thumbnail needs only a scaled
// decode); any other is decoded by the clip. The picture and mask are let go once encoded, so
// that they and the decoded picture are not held at the same time.
DataClassPtr Wrap(const std::string& title, PicturePtr picture, PicturePtr mask, const std::string& type,
                  bool grey) {
  std::string used;
  std::string bytes = MakeStrPicTrans(picture, mask, type, grey, &used);
  if (bytes.empty()) return nullptr;
  if (used == "JPEG") return DataClass::OfPictureBytes(std::move(bytes), title, used);
  DataValue value;
  if (used == "PNGf" && !SameSize(picture, mask)) {
    PicturePtr pixels = picture->Clone();  // shares the pixels until one is written
    pixels->SetMask(nullptr);
    value = std::move(pixels);
  }
  picture.reset();
  mask.reset();
  return std::make_shared<DataClass>(std::move(value), std::move(bytes), "", title, "", used);
}

struct Direction {
  int32_t turn = 0;
  bool grey = false, flipHorizontal = false, flipVertical = false;
};

Direction DirectionOf(const std::string& caption) {
  Direction d;
  if (caption == SnapquilModule::kRotate090()) d.turn = 1;
  else if (caption == SnapquilModule::kRotate180()) d.turn = 2;
  else if (caption == SnapquilModule::kRotate270()) d.turn = 3;
  else if (caption == SnapquilModule::kGrayscale()) d.grey = true;
  else if (caption == SnapquilModule::kFlipHorizontal()) d.flipHorizontal = true;
  else if (caption == SnapquilModule::kFlipVertical()) d.flipVertical = true;
  return d;
}

// The filter window's captions, in the order they are compared.
bool IsFilterWindowCaption(const std::string& caption) {
  using namespace SnapquilModule;
  for (std::string (*k)(const std::string&) :
       {kContrastBrightness, kRGBConvert, kGamma, kLevel, kModulate, kOilPaint, kCharcoal, kSharpenValue,
        kUnsharpMask, kNoiseAdd, kNoiseReduce, kNoiseMedian, kBlurValue, kBlurGaussian, kBlurMotion,
        kEmboss, kEdge, kSolarize, kSpread, kWave, kShear, kSwirl, kImpload})
    if (caption == k("")) return true;
  return false;
}

// The dialog entries of a run: a dialog that is not there answers Cancel.
Dialogs& DialogSlot() {
  static Dialogs dialogs;
  return dialogs;
}

// Trimming, blue tint and mosaic: the dialog's picture with the source's mask, when it still fits.
DataClassPtr ThroughDialog(const DataClassPtr& clip, const std::function<PicturePtr(const PicturePtr&)>& dialog,
                           const char* routine) {
  PicturePtr picture = PictureOf(clip, routine);
  if (!picture || !dialog) return nullptr;
  PicturePtr result = dialog(picture);
  if (!result) return nullptr;
  PicturePtr mask = ReadMask(clip, picture);
  // A picture of another size than the mask (trimmed, turned) is written opaque.
  if (!SameSize(result, mask)) mask = nullptr;
  return Wrap("", std::move(result), std::move(mask), clip->mFileType, false);
}

}  // namespace

Dialogs& TheDialogs() { return DialogSlot(); }
void ResetDialogs() { DialogSlot() = Dialogs{}; }

PicturePtr ReadMask(const DataClassPtr& clip, const PicturePtr& picture) {
  if (!clip) return nullptr;
  PicturePtr mask;
  if (clip->mFileType == "PNGf") {
    // A PNG whose header rules transparency out is not decoded again for a mask it cannot have.
    if (!plugins::PNGMayHaveTransparency(clip->mStrPic)) return nullptr;
    if (auto png = plugins::PNGStringToPNGPictureMBS(clip->mStrPic, 0, false)) mask = png->Mask;
  } else if (clip->mFileType == "TIFF") {
    if (auto tiff = plugins::TIFFStringToTiffPictureMBS(clip->mStrPic)) mask = tiff->Mask;
  }
  // Bytes that do not decode have no mask: the picture stays opaque.
  if (!mask || (picture && !SameSize(mask, picture))) return nullptr;
  return plugins::CloneMBS(mask);
}

DataClassPtr PicTransDirection(const DataClassPtr& clip, const std::string& caption) {
  if (!clip) return nullptr;
  const Direction d = DirectionOf(caption);
  if (clip->mFileType == "JPEG") return DoJpegTrans(clip, d.turn, d.grey, d.flipHorizontal, d.flipVertical);
  return DoPicTrans(clip, d.turn, d.grey, d.flipHorizontal, d.flipVertical);
}

DataClassPtr DoJpegTrans(const DataClassPtr& clip, int32_t turn, bool grey, bool flipHorizontal,
                         bool flipVertical) {
  plugins::JPEGTransformationMBS t;
  t.InputData = clip->mStrPic;
  t.Rotate90 = turn == 1;
  t.Rotate180 = turn == 2;
  t.Rotate270 = turn == 3;
  t.Grayscale = grey;
  t.MirrorHorizonal = flipHorizontal;
  t.MirrorVertical = flipVertical;
  // The result's picture is decoded at its first use; a grey one comes with its eighth for the list.
  if (t.Run() && !t.OutputData.empty())
    return DataClass::OfPictureBytes(std::move(t.OutputData), "", "JPEG", std::move(t.OutputEighth));
  // A sound JPEG whose edge blocks cannot move whole: turned as a picture rather than half-turned.
  if (t.Refused) return DoPicTrans(clip, turn, grey, flipHorizontal, flipVertical);
  platform::DebugLog("ProcessingModule.DoJpegTrans: " +
                     (t.ErrorMessage.empty() ? std::string("the JPEG transform failed") : t.ErrorMessage));
  return nullptr;
}

DataClassPtr DoPicTrans(const DataClassPtr& clip, int32_t turn, bool grey, bool flipHorizontal,
                        bool flipVertical) {
  PicturePtr picture = PictureOf(clip, "DoPicTrans");
  if (!picture) return nullptr;
  PicturePtr mask = ReadMask(clip, picture);
  DrawMaskIn(picture, mask);
  PicturePtr p = picture;
  auto both = [&](PicturePtr (*op)(const PicturePtr&)) {
    p = op(p);
    if (mask) mask = op(mask);
  };
  if (turn == 1) both(plugins::Rotate270MBS);
  else if (turn == 2) both(plugins::Rotate180MBS);
  else if (turn == 3) both(plugins::Rotate90MBS);
  if (grey) p = plugins::GrayScaleMBS(p, 0);
  if (flipHorizontal) both(plugins::HMirrorMBS);
  if (flipVertical) both(plugins::VMirrorMBS);
  return Wrap("", std::move(p), std::move(mask), clip->mFileType, grey);
}

DataClassPtr PicTransTone(const DataClassPtr& clip, const std::string& caption) {
  PicturePtr picture = PictureOf(clip, "PicTransTone");
  if (!picture) return nullptr;
  PicturePtr mask = ReadMask(clip, picture);
  DrawMaskIn(picture, mask);
  using namespace SnapquilModule;
  PicturePtr p = picture;
  std::string requested;
  if (caption == kBlur()) p = DoTransBlur(p);
  else if (caption == kInvert()) p = DoTransInvert(p);
  else if (caption == kSepia()) p = DoTransSepia(p);
  else if (caption == kSharpen()) p = DoTransSharpen(p);
  else if (caption == kNoiseDespeckle()) p = DoTransDespeckle(p);
  else if (IsFilterWindowCaption(caption)) {
    p = DoTransBrightness(p, mask, caption);
    if (!p) return nullptr;
    if (!SameSize(p, mask)) mask = nullptr;  // sheared or waved: the old mask no longer fits
  } else if (caption == "PNG") requested = "PNGf";
  else if (caption == "JPEG") requested = "JPEG";
  else if (caption == kToTIFF()) requested = "TIFF";
  else if (caption == "GIF") requested = "GIFf";
  else if (caption == "BMP") requested = "BMPf";
  if (!p) return nullptr;
  if (!requested.empty() && requested == clip->mFileType) return clip;
  // Only the tone and format results keep the source's title.
  return Wrap(clip->mTitle, std::move(p), std::move(mask), requested.empty() ? clip->mFileType : requested, false);
}

DataClassPtr PicTransToSizeScale(const DataClassPtr& clip) {
  PicturePtr picture = PictureOf(clip, "PicTransToSizeScale");
  if (!picture) return nullptr;
  const Dialogs& dialogs = DialogSlot();
  if (!dialogs.DoSizeScale || dialogs.DoSizeScale(picture->Width(), picture->Height()) != 1) return nullptr;
  // A size below 1 or past the pixel budget gives nothing, before anything is allocated.
  if (!plugins::PictureSizeAllowedMBS(gSx, gSy)) {
    platform::DebugLog("ProcessingModule.PicTransToSizeScale: size " + std::to_string(gSx) + " x " +
                       std::to_string(gSy) + " refused");
    return nullptr;
  }
  PicturePtr mask = ReadMask(clip, picture);
  PicturePtr p = plugins::ScaleMBS(picture, gSx, gSy, false, 0);
  if (!p) return nullptr;
  if (mask) mask = plugins::ScaleMBS(mask, gSx, gSy, false, 0);
  return Wrap("", std::move(p), std::move(mask), clip->mFileType, false);
}

DataClassPtr PicTransToTrimming(const DataClassPtr& clip) {
  return ThroughDialog(clip, DialogSlot().DoTrimming, "PicTransToTrimming");
}
DataClassPtr PicTransToEraseBlueTint(const DataClassPtr& clip) {
  return ThroughDialog(clip, DialogSlot().DoEraseBlueTint, "PicTransToEraseBlueTint");
}
DataClassPtr PicTransToMosaic(const DataClassPtr& clip) {
  return ThroughDialog(clip, DialogSlot().DoMosaic, "PicTransToMosaic");
}

PicturePtr DoTransBrightness(const PicturePtr& picture, const PicturePtr& mask, const std::string& caption) {
  const Dialogs& dialogs = DialogSlot();
  if (!dialogs.DoGraphicMagic) return nullptr;
  return dialogs.DoGraphicMagic(picture, mask, caption);
}

void DoShowPreview(const DataClassPtr& clip) {
  PicturePtr picture = PictureOf(clip, "DoShowPreview");
  if (!picture) return;
  PicturePtr mask = ReadMask(clip, picture);
  DrawMaskIn(picture, mask);
  PreviewWin::New().DoShowPreview(picture, mask);
}

std::string MakeStrPicTrans(const PicturePtr& picture, const PicturePtr& mask, const std::string& type, bool grey,
                            std::string* usedType) {
  // Only a mask of the picture's own size is ever written.
  const PicturePtr fit = SameSize(picture, mask) ? mask : nullptr;
  std::string bytes;
  std::string used = type;
  if (type == "TIFF") bytes = plugins::PictureToStringMBS(picture, fit, "TIFF", 1024, grey ? 40 : 24);
  else if (type == "GIFf") bytes = plugins::PictureToStringMBS(picture, nullptr, "gif ", 1024, grey ? 40 : 24);
  else if (type == "8BPS") bytes = plugins::PictureToFileStringMBS(picture, "8BPS", 1024);
  else if (type == "BMPf") bytes = plugins::PictureToFileStringMBS(picture, "BMPf", 1024);
  else if (type == "JPEG") bytes = plugins::PictureToJPEGStringMBS(picture, 75);
  if (bytes.empty()) {
    // PNG, for any other type and when the type's encoder gave nothing: then the clip is a PNG clip.
    // A grey result is written as grey (with alpha where it has a mask), which reads back as the
    // same pixels from far fewer bytes, written in far less time.
    if (grey) bytes = plugins::GreyPNGString(picture, fit);
    if (bytes.empty()) bytes = plugins::PictureToPNGStringMBS(picture, fit, 0);
    used = "PNGf";
  }
  if (usedType) *usedType = bytes.empty() ? std::string() : used;
  return bytes;
}

}  // namespace ProcessingModule
