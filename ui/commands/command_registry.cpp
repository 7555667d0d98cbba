/*
 * Holds the constant table that ties a command's id to its key, its caption function and its
 * handler group, and answers lookups over it by id, by menu item or by caption. A command leaves
 * through CommandItem as a tag of prefix plus key and comes back through CommandOf, so captions
 * may change with the language without breaking dispatch. The table stores functions, not texts,
 * and a caption is read when it is asked for. The lookups scan the rows in order and return the
 * first match. The table is filled during static initialisation, so static initialisers of other
 * source files must not rely on it.
 */
#include "ui/commands/command_registry.h"

#include <stdexcept>

#include "core/text_constants.h"
#include "platform/localized.h"
#include "ui/main/sync_win.h"

namespace SnapquilModule {
// The constant's own name becomes part of the resource key, for example
// "SnapquilModule.kReplaceEndOfLineMac", so renaming a constant also changes the key under which
// its translation is looked up.
#define COMMAND_TEXT(name, english)                                                      \
  std::string name(const std::string& language) {                                       \
    return platform::SystemGetLocalizedString("SnapquilModule." #name, english, language); \
  }
COMMAND_TEXT(kReplaceEndOfLineMac, "Replace mac type end of line")
COMMAND_TEXT(kReplaceEndOfLineWin, "Replace win type end of line")
COMMAND_TEXT(kReplaceEndOfLineUnix, "Replace Unix type end of line")
COMMAND_TEXT(kConvertSJISToUTF8, "Convert S-JIS to UTF-8")
COMMAND_TEXT(kConvertUTF8ToSJIS, "Convert UTF-8 to S-JIS")
#undef COMMAND_TEXT
}  // namespace SnapquilModule

namespace {

using G = CommandGroup;
using C = ClipCommand;

// A lambda without captures converts to the plain function pointer that CommandEntry::caption
// needs. The wrapper is needed because a pointer taken straight to a function with a defaulted
// language argument would still demand that argument.
#define SQ(name) [] { return SnapquilModule::name(); }
// Works only for static functions of SyncWin, as no window object is at hand here.
#define SW(name) [] { return SyncWin::name(); }
// For format names that read the same in every language, so no resource is looked up.
#define LIT(text) [] { return std::string(text); }

// Every ClipCommand needs one row: a value without one still compiles, but CommandEntryOf throws
// for it. Keys must be unique, because CommandOf stops at the first match, and they need not
// follow the id's spelling (Impload has "implode"). Row order matters inside a group too: if a
// translation gives two commands of a group the same caption, CommandForCaption picks the earlier
// row.
const std::vector<CommandEntry> kTable = {
    {C::Undo, "undo", SQ(kUndo), G::List},
    {C::Cut, "cut", SW(kCut), G::List},
    {C::Copy, "copy", SW(kCopy), G::List},
    {C::Paste, "paste", SW(kPaste), G::List},
    {C::Clear, "clear", SW(kClear), G::List},
    {C::Duplicate, "duplicate", SQ(kDuplicate), G::List},
    {C::Ungroup, "ungroup", SQ(kGroupeSeparate), G::List},
    {C::EditMode, "edit-mode", SQ(kEditMode), G::List},
    {C::EditModeCancel, "edit-mode-cancel", SQ(kEditModeCancel), G::List},
    {C::EditModeSelItemClear, "edit-mode-clear", SQ(kEditModeSelItemClear), G::List},
    {C::EditModeSelItemBinding, "edit-mode-group", SQ(kEditModeSelItemBinding), G::List},
    {C::ShowURL, "show-url", SW(kShowURL), G::List},
    {C::GoogleSearch, "web-search", SQ(kGoogleSearch), G::List},
    {C::Save, "save", SW(kSaveData), G::List},
    {C::Export, "export", SW(kExportData), G::List},
    {C::PasteToEvernote, "paste-to-program", SQ(kPasteToEvernote), G::List},
    {C::ReadFromFolder, "read-from-folder", SQ(kReadFromFolder), G::List},
    {C::PostTwitter, "post", SQ(kPostTwitter), G::List},
    {C::Preferences, "preferences", SQ(kPreferencesS), G::List},
    {C::SaveRawData, "save-raw", SW(kSaveRawData), G::List},

    {C::Rotate090, "rotate-90", SQ(kRotate090), G::Transform},
    {C::Rotate180, "rotate-180", SQ(kRotate180), G::Transform},
    {C::Rotate270, "rotate-270", SQ(kRotate270), G::Transform},
    {C::Grayscale, "grayscale", SQ(kGrayscale), G::Transform},
    {C::FlipHorizontal, "flip-horizontal", SQ(kFlipHorizontal), G::Transform},
    {C::FlipVertical, "flip-vertical", SQ(kFlipVertical), G::Transform},
    {C::Sepia, "sepia", SQ(kSepia), G::Transform},
    {C::Invert, "invert", SQ(kInvert), G::Transform},
    {C::Blur, "blur", SQ(kBlur), G::Transform},
    {C::Sharpen, "sharpen", SQ(kSharpen), G::Transform},
    {C::ContrastBrightness, "contrast-brightness", SQ(kContrastBrightness), G::Transform},
    {C::EraseBlueTint, "erase-blue-tint", SQ(kEraseBlueTint), G::Transform},
    {C::ToPNG, "to-png", LIT("PNG"), G::Transform},
    {C::ToJPEG, "to-jpeg", LIT("JPEG"), G::Transform},
    {C::ToTIFF, "to-tiff", SQ(kToTIFF), G::Transform},
    {C::ToGIF, "to-gif", LIT("GIF"), G::Transform},
    {C::ToBMP, "to-bmp", LIT("BMP"), G::Transform},
    {C::SizeScale, "scale", SQ(kSizeScale), G::Transform},
    {C::Trimming, "trimming", SQ(kTrimming), G::Transform},
    {C::RotationFree, "rotation-free", SQ(kRotationFree), G::Transform},
    {C::Mosaic, "mosaic", SQ(kMosaic), G::Transform},
    {C::RGBConvert, "rgb-convert", SQ(kRGBConvert), G::Transform},
    {C::Gamma, "gamma", SQ(kGamma), G::Transform},
    {C::Level, "level", SQ(kLevel), G::Transform},
    {C::Modulate, "modulate", SQ(kModulate), G::Transform},
    {C::OilPaint, "oil-paint", SQ(kOilPaint), G::Transform},
    {C::Charcoal, "charcoal", SQ(kCharcoal), G::Transform},
    {C::SharpenValue, "sharpen-value", SQ(kSharpenValue), G::Transform},
    {C::UnsharpMask, "unsharp-mask", SQ(kUnsharpMask), G::Transform},
    {C::NoiseAdd, "noise-add", SQ(kNoiseAdd), G::Transform},
    {C::NoiseReduce, "noise-reduce", SQ(kNoiseReduce), G::Transform},
    {C::NoiseMedian, "noise-median", SQ(kNoiseMedian), G::Transform},
    {C::NoiseDespeckle, "despeckle", SQ(kNoiseDespeckle), G::Transform},
    {C::BlurValue, "smart-blur", SQ(kBlurValue), G::Transform},
    {C::BlurGaussian, "gaussian-blur", SQ(kBlurGaussian), G::Transform},
    {C::BlurMotion, "motion-blur", SQ(kBlurMotion), G::Transform},
    {C::Emboss, "emboss", SQ(kEmboss), G::Transform},
    {C::Edge, "edge", SQ(kEdge), G::Transform},
    {C::Solarize, "solarize", SQ(kSolarize), G::Transform},
    {C::Spread, "spread", SQ(kSpread), G::Transform},
    {C::Wave, "wave", SQ(kWave), G::Transform},
    {C::Shear, "shear", SQ(kShear), G::Transform},
    {C::Swirl, "swirl", SQ(kSwirl), G::Transform},
    {C::Impload, "implode", SQ(kImpload), G::Transform},

    {C::HTMLencode, "html-encode", SQ(kHTMLencode), G::Text},
    {C::HTMLdecode, "html-decode", SQ(kHTMLdecode), G::Text},
    {C::URLencode, "url-encode", SQ(kURLencode), G::Text},
    {C::URLencode2, "url-encode-2byte", SQ(kURLencode2), G::Text},
    {C::URLdecode, "url-decode", SQ(kURLdecode), G::Text},
    {C::Base64encode, "base64-encode", SQ(kBase64encode), G::Text},
    {C::Base64decode, "base64-decode", SQ(kBase64decode), G::Text},
    {C::Titlecase, "titlecase", SQ(kTitlecase), G::Text},
    {C::Uppercase, "uppercase", SQ(kUppercase), G::Text},
    {C::Lowercase, "lowercase", SQ(kLowercase), G::Text},

    {C::ReplaceEndOfLineMac, "eol-mac", SQ(kReplaceEndOfLineMac), G::LineEnd},
    {C::ReplaceEndOfLineWin, "eol-win", SQ(kReplaceEndOfLineWin), G::LineEnd},
    {C::ReplaceEndOfLineUnix, "eol-unix", SQ(kReplaceEndOfLineUnix), G::LineEnd},
    {C::ConvertSJISToUTF8, "sjis-to-utf8", SQ(kConvertSJISToUTF8), G::Encoding},
    {C::ConvertUTF8ToSJIS, "utf8-to-sjis", SQ(kConvertUTF8ToSJIS), G::Encoding},
};

#undef SQ
#undef SW
#undef LIT

}  // namespace

const std::vector<CommandEntry>& CommandTable() { return kTable; }

// The reference points into the constant table, so callers may keep it for as long as the program
// runs.
const CommandEntry& CommandEntryOf(ClipCommand id) {
  for (const auto& e : kTable)
    if (e.id == id) return e;
  // A missing row is a programming error, not bad input, so it throws instead of returning an
  // empty result as the tag and caption lookups do.
  throw std::logic_error("command without an entry");
}

std::string CommandCaption(ClipCommand id) { return CommandEntryOf(id).caption(); }

// This is localised text, not a fixed key, so a test for the tag has to call this function again
// instead of comparing with a literal.
std::string FavoritesTag() { return SnapquilModule::kAddRecentTwitterFavorites(); }

platform::MenuItemPtr CommandItem(ClipCommand id) {
  const auto& e = CommandEntryOf(id);
  // For C::Rotate090 the tag becomes "snapquil.command:rotate-90", whatever language the caption
  // is in.
  return platform::MenuItem::New(e.caption(), std::string(kCommandTagPrefix) + e.key);
}

platform::MenuItemPtr MenuRoot(const std::string& caption) { return platform::MenuItem::New(caption); }

// Reverses CommandItem: the tag "snapquil.command:cut" loses its 17-character prefix, and the
// remaining "cut" is matched exactly against the table's keys.
std::optional<ClipCommand> CommandOf(const platform::MenuItem& item) {
  const std::string prefix = kCommandTagPrefix;
  // The length must exceed the prefix, so a bare prefix with no key is turned away like a foreign
  // tag.
  if (item.Tag.size() <= prefix.size() || item.Tag.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string key = item.Tag.substr(prefix.size());
  for (const auto& e : kTable)
    if (key == e.key) return e.id;
  // An unknown key is an ordinary outcome here, since the tag may not come from the table; the
  // caller gets nothing, not an exception.
  return std::nullopt;
}

// The group is tested before the caption, so only captions of that group are fetched, and a text
// shared with another group cannot select the wrong handler. "PNG" in Transform finds ToPNG, while
// "png" does not match it. A caption fetched before a change of language may no longer match.
std::optional<ClipCommand> CommandForCaption(const std::string& caption, CommandGroup group) {
  for (const auto& e : kTable)
    if (e.group == group && e.caption() == caption) return e.id;
  return std::nullopt;
}

// A hand-kept copy of the order in SyncWin::MakeTransformMenu, with its nested submenus flattened
// and separators left out. It differs from the table's order, which starts with Rotate090. A
// transform added to the menu has to be added here as well.
std::vector<ClipCommand> TransformMenuLeaves() {
  return {C::Rotate180,     C::Rotate090,    C::Rotate270,      C::RotationFree, C::FlipHorizontal,
          C::FlipVertical,  C::Grayscale,    C::Invert,         C::Sepia,        C::Gamma,
          C::Level,         C::ContrastBrightness, C::Modulate, C::RGBConvert,   C::EraseBlueTint,
          C::OilPaint,      C::Charcoal,     C::Sharpen,        C::SharpenValue, C::UnsharpMask,
          C::NoiseAdd,      C::NoiseReduce,  C::NoiseMedian,    C::NoiseDespeckle, C::Mosaic,
          C::Blur,          C::BlurValue,    C::BlurGaussian,   C::BlurMotion,   C::Spread,
          C::Solarize,      C::Emboss,       C::Edge,           C::Shear,        C::Wave,
          C::Swirl,         C::Impload,      C::SizeScale,      C::Trimming,     C::ToPNG,
          C::ToJPEG,        C::ToTIFF,       C::ToBMP,          C::ToGIF};
}

// Mirrors SyncWin::MakeStrConvMenu in the same way. The shared translation menu that may hang
// below it is left out, since its entries are not commands.
std::vector<ClipCommand> TextMenuLeaves() {
  return {C::HTMLencode,   C::HTMLdecode,   C::URLencode, C::URLencode2, C::URLdecode,
          C::Base64encode, C::Base64decode, C::Titlecase, C::Uppercase,  C::Lowercase};
}
