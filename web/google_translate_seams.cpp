// Stand-ins for translation until it is built: a menu with only "Translation preset", and a window
// that keeps what it was asked to translate.
#include "web/google_translate.h"

#include "platform/log.h"

namespace GoogleTranslateModule {

platform::MenuItemPtr gLangMenu;
std::string gLangOriginal;
std::string gLangTranslation;

void MakeLangMenu() {
  gLangMenu = platform::MenuItem::New("Translation");
  gLangMenu->Append(platform::MenuItem::New("Translation preset"));
}

void Init() { MakeLangMenu(); }

bool DoTransLang(const platform::MenuItemPtr& item) {
  if (!item) return false;
  platform::DebugLog("DoTransLang " + item->Text + ": not available yet");
  return false;
}

}  // namespace GoogleTranslateModule

GoogleTransWin& GoogleTransWin::Get() { return platform::SingleWindow<GoogleTransWin>::Get(); }
GoogleTransWin* GoogleTransWin::Existing() { return platform::SingleWindow<GoogleTransWin>::Existing(); }

void GoogleTransWin::DoTranslate(const std::string& text, int32_t tagNum, int32_t kind) {
  mText = text;
  mTagNum = tagNum;
  mKind = kind;
  platform::DebugLog("GoogleTransWin.DoTranslate: not available yet");
}
