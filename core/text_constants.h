/*
 * Hands out captions and messages through functions instead of constants, so a text is fetched at
 * the moment of the call and a string kept by the caller keeps the wording of that moment. Every
 * result is returned by value and belongs to the caller. The optional language argument lets a
 * single read name a language, so two texts are comparable only when both were read with the same
 * one. The accessors sit in two namespaces, SnapquilModule and ClipDataModule, and a caller
 * outside them has to qualify the name.
 */
#pragma once
// The user-interface texts of the core module. Each accessor looks its text up again on every
// read (key "Module.kName", English fallback); menus compare captions with these same texts.
#include <string>

namespace SnapquilModule {

// The result is a temporary unless it is stored: a pointer from kAddRegist().c_str() dangles once
// the statement ends, so keep the std::string itself when the text is needed for longer.
std::string kAddRegist(const std::string& language = "");
std::string kReleaseRegist(const std::string& language = "");
std::string kAddRegistCancel(const std::string& language = "");
std::string kDetection(const std::string& language = "");
std::string kDNSServiceMissing(const std::string& language = "");
std::string kDNSServiceMissingHelp(const std::string& language = "");
// <XXXXX>: the paired device's name; <HOST>: the host that announces it; <PAIRED>: the pinned host.
std::string kPartnerElsewhere(const std::string& language = "");
std::string kPartnerElsewhereHelp(const std::string& language = "");
// A default argument is not part of a function's type, so a callback that takes no arguments
// cannot hold an accessor such as kMode directly; wrap it in a lambda that calls kMode().
std::string kMode(const std::string& language = "");
std::string kMode_SnapquilSync(const std::string& language = "");
std::string kMode_SnapquilApp(const std::string& language = "");
std::string kSound(const std::string& language = "");
std::string kClipCheckAlways(const std::string& language = "");
std::string kClipCheckConnected(const std::string& language = "");
std::string kAutoSend(const std::string& language = "");
std::string kPreferencesS(const std::string& language = "");
std::string kScreenShot(const std::string& language = "");
std::string kScreenShot_Full(const std::string& language = "");
std::string kScreenShot_Window(const std::string& language = "");
std::string kScreenShot_Menu(const std::string& language = "");
std::string kEditMode(const std::string& language = "");
std::string kEditModeCancel(const std::string& language = "");
std::string kEditModeSelItemClear(const std::string& language = "");
std::string kEditModeSelItemBinding(const std::string& language = "");
std::string kGroupeSeparate(const std::string& language = "");
std::string kDuplicate(const std::string& language = "");
// The caption is looked up by key and does not follow the WebSearchAddress setting, so an
// installation that searches elsewhere still shows this text unless its translation is changed
// too.
std::string kGoogleSearch(const std::string& language = "");
std::string kPasteToEvernote(const std::string& language = "");
std::string kReadFromFolder(const std::string& language = "");
std::string kPostTwitter(const std::string& language = "");
std::string kAddRecentTwitterFavorites(const std::string& language = "");
std::string kTransform(const std::string& language = "");
std::string kRotation(const std::string& language = "");
std::string kTone(const std::string& language = "");
std::string kFilter(const std::string& language = "");
// The spelling is part of the identifier and, with keys built as "Module.kName", part of the key
// too. Changing it in one place only would leave callers unresolved or make the lookup fall back
// to English; the same holds for kImpload and kClipText_RegularExporess.
std::string kArtsitic(const std::string& language = "");
std::string kSharpen(const std::string& language = "");
std::string kNoise(const std::string& language = "");
std::string kPixelate(const std::string& language = "");
std::string kBlur(const std::string& language = "");
std::string kStylize(const std::string& language = "");
std::string kDistort(const std::string& language = "");
std::string kSize(const std::string& language = "");
std::string kFormat(const std::string& language = "");
std::string kRotate180(const std::string& language = "");
// The texts of kRotate090 and kRotate270 must stay different in every language: a menu that finds
// the chosen entry by comparing captions would take two equal ones for the same command, and the
// first comparison would win.
std::string kRotate090(const std::string& language = "");
std::string kRotate270(const std::string& language = "");
std::string kFlipHorizontal(const std::string& language = "");
std::string kFlipVertical(const std::string& language = "");
std::string kGrayscale(const std::string& language = "");
std::string kInvert(const std::string& language = "");
std::string kSepia(const std::string& language = "");
std::string kNoiseDespeckle(const std::string& language = "");
std::string kToTIFF(const std::string& language = "");
std::string kGamma(const std::string& language = "");
std::string kLevel(const std::string& language = "");
std::string kContrastBrightness(const std::string& language = "");
std::string kModulate(const std::string& language = "");
std::string kRGBConvert(const std::string& language = "");
std::string kOilPaint(const std::string& language = "");
std::string kCharcoal(const std::string& language = "");
std::string kSharpenValue(const std::string& language = "");
std::string kUnsharpMask(const std::string& language = "");
std::string kNoiseAdd(const std::string& language = "");
std::string kNoiseReduce(const std::string& language = "");
std::string kNoiseMedian(const std::string& language = "");
std::string kBlurValue(const std::string& language = "");
std::string kBlurGaussian(const std::string& language = "");
std::string kBlurMotion(const std::string& language = "");
std::string kSpread(const std::string& language = "");
std::string kSolarize(const std::string& language = "");
std::string kEmboss(const std::string& language = "");
std::string kEdge(const std::string& language = "");
std::string kShear(const std::string& language = "");
std::string kWave(const std::string& language = "");
std::string kSwirl(const std::string& language = "");
std::string kImpload(const std::string& language = "");
std::string kTrimming(const std::string& language = "");
std::string kEraseBlueTint(const std::string& language = "");
std::string kMojiTransform(const std::string& language = "");
std::string kEncodeDecode(const std::string& language = "");
std::string kHTMLencode(const std::string& language = "");
std::string kHTMLdecode(const std::string& language = "");
std::string kURLencode(const std::string& language = "");
// Gives only the caption. URLencode2 without the k, in the same namespace, converts text, and both
// accept one string: kURLencode2("ja") reads this caption for that language, while
// URLencode2("ja") finds no "//" and returns "ja".
std::string kURLencode2(const std::string& language = "");
std::string kURLdecode(const std::string& language = "");
std::string kBase64encode(const std::string& language = "");
std::string kBase64decode(const std::string& language = "");
std::string kCapitalSmall(const std::string& language = "");
std::string kTitlecase(const std::string& language = "");
std::string kUppercase(const std::string& language = "");
std::string kLowercase(const std::string& language = "");
// Call it when the menu is built, not once into a static variable: a stored copy keeps the old
// wording, and comparing it with a caption read later in another language fails.
std::string kUndo(const std::string& language = "");
std::string kRedo(const std::string& language = "");
std::string kBack(const std::string& language = "");
std::string kEdit(const std::string& language = "");
std::string kSave(const std::string& language = "");
std::string kFolder(const std::string& language = "");
std::string kAdd(const std::string& language = "");
std::string kDelete(const std::string& language = "");
// The tint dialog does not use this text: EraseBlueTintWin::kCancel reads its own key,
// "EraseBlueTintWin.kCancel", so both need translating.
std::string kCancel(const std::string& language = "");
std::string kClear(const std::string& language = "");
std::string kGroup(const std::string& language = "");
std::string kUnGroup(const std::string& language = "");
std::string kTransmit(const std::string& language = "");
std::string kMove(const std::string& language = "");
std::string kSaveImage(const std::string& language = "");
std::string kFindgoogle(const std::string& language = "");
std::string kOldClipData(const std::string& language = "");
std::string kBrightness(const std::string& language = "");
std::string kContrast(const std::string& language = "");
std::string kAbsolute(const std::string& language = "");
std::string kApply(const std::string& language = "");
std::string kPost(const std::string& language = "");
std::string kPreferences(const std::string& language = "");
std::string kGeneral(const std::string& language = "");
std::string kList(const std::string& language = "");
std::string kTwitterAccount(const std::string& language = "");
std::string kFavoriteFolder(const std::string& language = "");
std::string kArrowForListScrollShow(const std::string& language = "");
std::string kListScrollBarIndecatorShow(const std::string& language = "");
std::string kClipText_AllOfText(const std::string& language = "");
std::string kClipText_NoneOfText(const std::string& language = "");
std::string kClipText_RegularExporess(const std::string& language = "");
std::string kRegistSnapquil(const std::string& language = "");
std::string kYes(const std::string& language = "");
std::string kLater(const std::string& language = "");
std::string kSizeScale(const std::string& language = "");
std::string kRotationFree(const std::string& language = "");
std::string kMosaic(const std::string& language = "");
std::string kIsReleaseRegist(const std::string& language = "");
std::string kDefaultTextDataVaxil(const std::string& language = "");

}  // namespace SnapquilModule

namespace ClipDataModule {

// Being in its own namespace, this needs ClipDataModule:: in front when it is used beside the
// texts above, and with keys named after the module its key differs from theirs in the prefix as
// well.
std::string kClipboard(const std::string& language = "");

}  // namespace ClipDataModule
