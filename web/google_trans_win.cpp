// The translation window: the translation page in a web view, for a text in the languages the
// translation menu set.
#include "core/installation_settings.h"
#include "platform/text.h"
#include "web/google_translate.h"

GoogleTransWin::GoogleTransWin() : platform::Window(Frame::Document) {
  SetTitle(GoogleTranslateModule::kTranslation());
  SetBounds(Left(), Top(), 780, 440);
  SetResizable(true);
  SetMinimumSize(64, 32);
  SetMaximumSize(32000, 32000);

  // The 20 pixels below the viewer stay empty.
  hv = &Add<platform::HTMLViewer>("hv", 0, 0, 780, 420);
  hv->LockRight = true;
  hv->LockBottom = true;
}

GoogleTransWin& GoogleTransWin::Get() { return platform::SingleWindow<GoogleTransWin>::Get(); }
GoogleTransWin* GoogleTransWin::Existing() { return platform::SingleWindow<GoogleTransWin>::Existing(); }

std::string GoogleTransWin::TranslationAddress(const std::string& source, const std::string& target,
                                               const std::string& text) {
  // The codes are encoded like the text: a code from a hand-edited preset file cannot add parts to
  // the fragment (the table's codes need no encoding and stay as they are).
  return SnapquilModule::TranslatePageBase() + "/#" + (source.empty() ? "auto" : platform::EncodeURLComponent(source)) +
         "/" + platform::EncodeURLComponent(target) + "/" + platform::EncodeURLComponent(text);
}

void GoogleTransWin::DoTranslate(const std::string& text, int32_t tagNum, int32_t kind) {
  mOriginal = text;
  mTagNum = tagNum;
  mType = kind;
  hv->LoadURL(TranslationAddress(GoogleTranslateModule::gLangOriginal, GoogleTranslateModule::gLangTranslation, text));
}

void GoogleTransWin::EnableMenuItems() {
  if (!hv->HasFocus()) return;
  for (const char* item : {"EditClear", "EditCopy", "EditCut", "EditPaste", "EditSelectAll"})
    platform::MenuBar::SetEnabled(item, true);
}

bool GoogleTransWin::MenuAction(const std::string& item) { return hv->EditMenuAction(item); }
