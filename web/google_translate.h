#pragma once
// Translation: the table of languages, the user's presets ("TranslatePreset.txt") and the
// "Translation" menu built from both, which the clip commands append (the object itself, owned by
// no menu) to every text menu. Choosing an entry sets the languages of the next translation; the
// translation window loads the translation page for a text in those languages.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/html_viewer.h"
#include "platform/menu.h"
#include "platform/window.h"

namespace GoogleTranslateModule {

// The language table: display names and codes, entry i of one belonging to entry i of the other.
extern std::vector<std::string> gLangName;
extern std::vector<std::string> gLangCode;
// The presets: source code (empty: detect it) and target code, entry i of one with entry i of the
// other; every writer changes both.
extern std::vector<std::string> gLangCodeSrcPreset;
extern std::vector<std::string> gLangCodeTransPreset;

// The translation menu; a new object at each MakeLangMenu. A text menu that holds the old one keeps
// it as long as it needs it.
extern platform::MenuItemPtr gLangMenu;
extern std::string gLangOriginal;     // source code of the next translation; empty: detect it
extern std::string gLangTranslation;  // target code of the next translation

// Texts ("GoogleTranslateModule.kName", English fallback). kLangName is the 108 display names, one
// a line, in table order.
std::string kLangName(const std::string& language = "");
std::string kAutomatic(const std::string& language = "");
std::string kTranslation(const std::string& language = "");
std::string kSelectTransLang(const std::string& language = "");
std::string kTranslationPreset(const std::string& language = "");

// At most this many presets are read from the preset file; the rest of a longer file is ignored
// (and logged).
constexpr std::size_t kMaxPresets = 100;

// The language table, the presets, the defaults and gLangMenu; at start, before the core's Init.
void Init();
// The presets from "TranslatePreset.txt" when it exists (the folders are made when missing).
void LangPresetRead();
// Writes the presets to "TranslatePreset.txt"; a write that fails keeps the old file and is logged.
void LangPresetWrite();
// The preset file's item (Preferences/Ravelo Utilities/Google/TranslatePreset.txt), the two folders
// made when missing; nullptr when there is no Preferences folder.
platform::FolderItemPtr LangPresetFile();
// The display name of the first table entry with that code; kAutomatic for "" and unknown codes.
std::string GetLangNameFromCode(const std::string& code);
// A new gLangMenu from the presets and the language table.
void MakeLangMenu();
// An item of the translation menu: a preset or a language sets gLangOriginal/gLangTranslation and
// answers true; "Translation preset" (no tag) runs the preset dialog and answers false.
bool DoTransLang(const platform::MenuItemPtr& item);
// The source and target codes a menu tag names (the rules of DoTransLang); false for an empty tag.
bool SplitLangTag(const std::string& tag, std::string& source, std::string& target);

// Tests: the state of a fresh start (empty tables and presets, no menu, "" and "ja").
void ResetForTests();

}  // namespace GoogleTranslateModule

// The translation window: at most one; made hidden by its accessor. The caller shows and places it.
class GoogleTransWin : public platform::Window {
 public:
  GoogleTransWin();

  static GoogleTransWin& Get();
  static GoogleTransWin* Existing();
  // Keeps the three and loads the translation page for the text into the window's viewer, in the
  // languages gLangOriginal and gLangTranslation name.
  void DoTranslate(const std::string& text, int32_t tagNum, int32_t kind);
  // The translation page's address for a text in those languages: the page's base, "/#", the
  // source ("auto" when empty), "/", the target, "/" and the text, each percent-encoded.
  static std::string TranslationAddress(const std::string& source, const std::string& target,
                                        const std::string& text);

  platform::HTMLViewer* hv = nullptr;

  std::string mOriginal;  // the text of the last DoTranslate
  int32_t mTagNum = 0;    // the clip index passed with it
  int32_t mType = 0;      // where it was asked: 0 the clip list, 1 the preview

 protected:
  void EnableMenuItems() override;
  bool MenuAction(const std::string& item) override;
};
