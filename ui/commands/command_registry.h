#pragma once
// The clip commands, one table: each command has an id, a stable key, the text constant that
// captions its menu item, and the group of handlers it belongs to. The menu builders make every
// item through CommandItem, which puts the command's key into the item's tag; the dispatchers
// read the command back from the tag (CommandOf), never from the caption, so a caption that comes
// from outside (a microblog screen name, a translation language) can never run a command.
//
// Items that carry no command tag: the favourites entries (tag kFavoritesTag, caption a screen
// name) and the entries of the shared translation menu (tags of language codes).
#include <optional>
#include <string>
#include <vector>

#include "platform/menu.h"

enum class ClipCommand {
  // The clip list's own commands.
  Undo,
  Cut,
  Copy,
  Paste,
  Clear,
  Duplicate,
  Ungroup,
  EditMode,
  EditModeCancel,
  EditModeSelItemClear,
  EditModeSelItemBinding,
  ShowURL,
  GoogleSearch,
  Save,
  Export,
  PasteToEvernote,
  ReadFromFolder,
  PostTwitter,
  Preferences,
  SaveRawData,
  // Picture transforms (the leaves of the transform menu), in the dispatch's order.
  Rotate090,
  Rotate180,
  Rotate270,
  Grayscale,
  FlipHorizontal,
  FlipVertical,
  Sepia,
  Invert,
  Blur,
  Sharpen,
  ContrastBrightness,
  EraseBlueTint,
  ToPNG,
  ToJPEG,
  ToTIFF,
  ToGIF,
  ToBMP,
  SizeScale,
  Trimming,
  RotationFree,
  Mosaic,
  RGBConvert,
  Gamma,
  Level,
  Modulate,
  OilPaint,
  Charcoal,
  SharpenValue,
  UnsharpMask,
  NoiseAdd,
  NoiseReduce,
  NoiseMedian,
  NoiseDespeckle,
  BlurValue,
  BlurGaussian,
  BlurMotion,
  Emboss,
  Edge,
  Solarize,
  Spread,
  Wave,
  Shear,
  Swirl,
  Impload,
  // Text conversions (the leaves of the text menu).
  HTMLencode,
  HTMLdecode,
  URLencode,
  URLencode2,
  URLdecode,
  Base64encode,
  Base64decode,
  Titlecase,
  Uppercase,
  Lowercase,
  // Line ends and encodings (no menu offers them).
  ReplaceEndOfLineMac,
  ReplaceEndOfLineWin,
  ReplaceEndOfLineUnix,
  ConvertSJISToUTF8,
  ConvertUTF8ToSJIS,
};

enum class CommandGroup {
  List,       // run by the list's dispatch itself or by a routine of the window
  Transform,  // DoDataTransform with the command's caption
  Text,       // DoDataStringConvert
  LineEnd,    // DoDataReplaceEOL
  Encoding,   // DoDataConvertCode
};

struct CommandEntry {
  ClipCommand id;
  const char* key;                 // stable, in the item's tag after kCommandTagPrefix
  std::string (*caption)();        // the localised caption, read anew on every call
  CommandGroup group;
};

// Every command, transforms and text conversions in the order their handlers test captions.
const std::vector<CommandEntry>& CommandTable();
const CommandEntry& CommandEntryOf(ClipCommand id);
std::string CommandCaption(ClipCommand id);

// The tag of a command item: this prefix and the command's key.
inline constexpr const char* kCommandTagPrefix = "snapquil.command:";
// The tag of the favourites entries (the text of kAddRecentTwitterFavorites, as ever).
std::string FavoritesTag();

// A new menu item for the command: its caption, and the command in its tag.
platform::MenuItemPtr CommandItem(ClipCommand id);
// A new item with a caption and no command (a submenu's root).
platform::MenuItemPtr MenuRoot(const std::string& caption);
// The command of an item made by CommandItem; nothing for any other item.
std::optional<ClipCommand> CommandOf(const platform::MenuItem& item);
// The command whose caption is exactly this text in the given group; for callers that get a
// caption, not an item (DoDataTransform, DoDataStringConvert). Case matters.
std::optional<ClipCommand> CommandForCaption(const std::string& caption, CommandGroup group);

// The leaves of the two submenus, in menu order, for callers that check them.
std::vector<ClipCommand> TransformMenuLeaves();
std::vector<ClipCommand> TextMenuLeaves();

// Texts of the line-end and encoding commands (no other module names them).
namespace SnapquilModule {
std::string kReplaceEndOfLineMac(const std::string& language = "");
std::string kReplaceEndOfLineWin(const std::string& language = "");
std::string kReplaceEndOfLineUnix(const std::string& language = "");
std::string kConvertSJISToUTF8(const std::string& language = "");
std::string kConvertUTF8ToSJIS(const std::string& language = "");
}  // namespace SnapquilModule
