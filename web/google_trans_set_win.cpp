/*
 * Builds a fixed-size modal dialog whose rows edit the preset lists of GoogleTranslateModule. Each
 * popup fills itself from the language table in its Open handler, selects the row whose tag is the
 * stored code and remembers that row. OK reads the codes back from the row tags, uses the
 * remembered rows to find out which rows were changed, and then saves the lists and rebuilds the
 * menu.
 */
#include "web/google_trans_set_win.h"

#include <algorithm>

#include "core/text_constants.h"
#include "platform/localized.h"
#include "web/google_translate.h"

namespace {

using namespace GoogleTranslateModule;

// Returns a reference, so the empty result has to be a static and not a temporary. An index past
// the stored presets therefore reads as an empty code.
const std::string& Entry(const std::vector<std::string>& list, int index) {
  static const std::string none;
  return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : none;
}

// The last row whose tag is code, or row 0 when none is (the tag of row 0 never counts: it is
// Automatic's empty tag or the first language).
int LastRowTagged(const platform::PopupMenu& pm, const std::string& code, int firstLanguageRow) {
  // Scanning upwards from the bottom makes the last duplicate win: "tl" is in the code table
  // twice, and the later of its two rows is selected.
  for (int row = pm.ListCount() - 1; row >= firstLanguageRow; --row)
    if (pm.RowTag(row) == code) return row;
  return 0;
}

void FillLanguages(platform::PopupMenu& pm) {
  // Stops at the shorter list, so a row never gets a name without a code.
  for (std::size_t i = 0; i < gLangCode.size() && i < gLangName.size(); ++i) {
    pm.AddRow(gLangName[i]);
    pm.SetRowTag(pm.ListCount() - 1, gLangCode[i]);
  }
}

void HeadingLook(platform::Label& l, const std::string& text) {
  l.SetText(text);
  l.SetTextSize(11);
  l.SetBold(true);
}

}  // namespace

std::string GoogleTransSetWin::kOriginal(const std::string& language) {
  return platform::SystemGetLocalizedString("GoogleTransSetWin.kOriginal", "Original", language);
}

GoogleTransSetWin::GoogleTransSetWin() : platform::Window(Frame::MovableModal) {
  SetTitle(kTranslationPreset());
  SetBounds(Left(), Top(), 300, 220);
  SetResizable(false);

  StaticText1 = &Add<platform::Label>("StaticText1", 20, 14, 120, 20);
  HeadingLook(*StaticText1, kOriginal());
  StaticText2 = &Add<platform::Label>("StaticText2", 160, 14, 120, 20);
  HeadingLook(*StaticText2, kTranslation());

  // Made in the order the keyboard focus moves through them.
  SrcPM.assign(kRows, nullptr);
  // Both lists get their full size first, because the helper below stores each popup by index
  // instead of appending it.
  TransPM.assign(kRows, nullptr);
  auto popup = [this](std::vector<platform::PopupMenu*>& list, const char* name, int index, int left) {
    // The rows are 32 pixels apart, starting at 40: index 2 lands at 40 + 64 = 104.
    platform::PopupMenu& pm = Add<platform::PopupMenu>(name, left, 40 + 32 * index, 120, 20);
    pm.SetIndex(index);
    list[static_cast<std::size_t>(index)] = &pm;
  };
  popup(TransPM, "TransPM", 0, 160);
  popup(SrcPM, "SrcPM", 0, 20);
  popup(TransPM, "TransPM", 1, 160);
  popup(SrcPM, "SrcPM", 1, 20);
  popup(SrcPM, "SrcPM", 2, 20);
  popup(TransPM, "TransPM", 2, 160);

  // Escape presses Cancel; Return presses nothing.
  Okbtn = &Add<platform::PushButton>("Okbtn", 200, 180, 80, 20);
  Okbtn->SetCaption("OK");
  Cancelbtn = &Add<platform::PushButton>("Cancelbtn", 102, 180, 80, 20);
  Cancelbtn->SetCaption(SnapquilModule::kCancel());

  for (int k = 0; k < kRows; ++k) {
    // k is captured by value, since the handler runs long after the loop variable is gone.
    SrcPM[static_cast<std::size_t>(k)]->OnOpen = [this, k] { SrcPM_Open(k); };
    TransPM[static_cast<std::size_t>(k)]->OnOpen = [this, k] { TransPM_Open(k); };
  }
  Okbtn->OnAction = [this] { Okbtn_Action(); };
  Cancelbtn->OnAction = [this] { Cancelbtn_Action(); };
}

GoogleTransSetWin& GoogleTransSetWin::Get() { return platform::SingleWindow<GoogleTransSetWin>::Get(); }
GoogleTransSetWin* GoogleTransSetWin::Existing() { return platform::SingleWindow<GoogleTransSetWin>::Existing(); }

void GoogleTransSetWin::SrcPM_Open(int index) {
  platform::PopupMenu& pm = *SrcPM.at(static_cast<std::size_t>(index));
  pm.DeleteAllRows();
  pm.AddRow(kAutomatic());
  pm.SetRowTag(0, "");
  FillLanguages(pm);
  // An empty code selects Automatic, as an unknown one does.
  const std::string& code = Entry(gLangCodeSrcPreset, index);
  const int row = code.empty() ? 0 : LastRowTagged(pm, code, 1);
  pm.SetListIndex(row);
  mSrcOpened[static_cast<std::size_t>(index)] = row;
}

void GoogleTransSetWin::TransPM_Open(int index) {
  platform::PopupMenu& pm = *TransPM.at(static_cast<std::size_t>(index));
  pm.DeleteAllRows();
  FillLanguages(pm);
  // With an empty language table there is no row to select; -1 stands for that, and tagOf in
  // Okbtn_Action reads it as an empty code.
  const int row = pm.ListCount() > 0 ? LastRowTagged(pm, Entry(gLangCodeTransPreset, index), 0) : -1;
  pm.SetListIndex(row);
  mTransOpened[static_cast<std::size_t>(index)] = row;
}

void GoogleTransSetWin::Okbtn_Action() {
  auto tagOf = [](const platform::PopupMenu& pm) {
    const int row = pm.ListIndex();
    return row >= 0 ? pm.RowTag(row) : std::string();
  };
  // Cuts both lists to the shorter one, so that index k names a complete pair. With three sources
  // and two targets, two presets remain and the third row counts as one without a preset.
  const std::size_t presets = std::min(gLangCodeSrcPreset.size(), gLangCodeTransPreset.size());
  gLangCodeSrcPreset.resize(presets);
  gLangCodeTransPreset.resize(presets);
  for (std::size_t k = 0; k < static_cast<std::size_t>(kRows); ++k) {
    const platform::PopupMenu& src = *SrcPM[k];
    const platform::PopupMenu& trans = *TransPM[k];
    // The count taken before the loop is used here, because the appends below make the lists grow.
    // With one preset stored and only the third row changed, that row becomes the second preset.
    if (k < presets) {
      gLangCodeSrcPreset[k] = tagOf(src);
      gLangCodeTransPreset[k] = tagOf(trans);
    } else if (src.ListIndex() != mSrcOpened[k] || trans.ListIndex() != mTransOpened[k]) {
      // A row without a preset becomes one only when the user set it.
      gLangCodeSrcPreset.push_back(tagOf(src));
      gLangCodeTransPreset.push_back(tagOf(trans));
    }
  }
  // Both calls read the lists updated above, so they come after the loop. A failed write is caught
  // and logged inside LangPresetWrite, and the menu still gets the new values.
  LangPresetWrite();
  MakeLangMenu();
  Close();
}

void GoogleTransSetWin::Cancelbtn_Action() { Close(); }
