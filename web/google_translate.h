#pragma once
// Translation: the table of languages, the user's presets ("TranslatePreset.txt") and the
// "Translation" menu built from both, which the clip commands append (the object itself, owned by
// no menu) to every text menu. Choosing an entry sets the languages of the next translation; the
// translation window loads the translation page for a text in those languages.
#include <cstdint>
#include <string>

#include "platform/menu.h"
#include "platform/window.h"

namespace GoogleTranslateModule {

extern platform::MenuItemPtr gLangMenu;
extern std::string gLangOriginal;     // source code of the next translation; empty: detect it
extern std::string gLangTranslation;  // target code of the next translation

// The language table, the presets, the defaults and gLangMenu; at start, before the core's Init.
void Init();
// A new gLangMenu from the presets and the language table.
void MakeLangMenu();
// An item of the translation menu: a preset or a language sets gLangOriginal/gLangTranslation and
// answers true; "Translation preset" (no tag) runs the preset dialog and answers false.
bool DoTransLang(const platform::MenuItemPtr& item);

}  // namespace GoogleTranslateModule

// The translation window: at most one; made hidden by its accessor. The caller shows and places it.
class GoogleTransWin : public platform::Window {
 public:
  static GoogleTransWin& Get();
  static GoogleTransWin* Existing();
  // Keeps the three and loads the translation page for the text into the window's viewer.
  void DoTranslate(const std::string& text, int32_t tagNum, int32_t kind);

  std::string mText;
  int32_t mTagNum = 0;
  int32_t mKind = 0;
};
