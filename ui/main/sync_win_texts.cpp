// The main window's text constants: "SyncWin.kName" in the localised texts, English as fallback.
#include "platform/localized.h"
#include "ui/main/sync_win.h"

// The function's name is also its lookup key: SYNCWIN_TEXT(kCut, "Cut") defines SyncWin::kCut,
// which asks for "SyncWin.kCut" and hands over "Cut" as the English text. Renaming a function here
// changes its key, so the localised texts have to follow.
#define SYNCWIN_TEXT(name, english)                                              \
  std::string SyncWin::name(const std::string& language) {                       \
    return platform::SystemGetLocalizedString("SyncWin." #name, english, language); \
  }

// No semicolon follows a use, since each one expands to a complete function definition.
SYNCWIN_TEXT(kCut, "Cut")
SYNCWIN_TEXT(kCopy, "Copy")
SYNCWIN_TEXT(kPaste, "Paste")
SYNCWIN_TEXT(kClear, "Clear")
SYNCWIN_TEXT(kSaveData, "Save...")
SYNCWIN_TEXT(kSaveRawData, "Save raw data...")
SYNCWIN_TEXT(kTextData, "Text")
SYNCWIN_TEXT(kImageData, "Image")
SYNCWIN_TEXT(kPassCode, "Pass code:")
SYNCWIN_TEXT(kPassRegist, "Add")
SYNCWIN_TEXT(kPassCodeS, "PASS CODE")
SYNCWIN_TEXT(kShowURL, "Show URL...")
SYNCWIN_TEXT(kUntitled, "Untitled")
SYNCWIN_TEXT(kExportData, "Export...")
SYNCWIN_TEXT(kHasSameNameFolder, "Names overlap...")
