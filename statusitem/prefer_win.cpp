/*
 * Shows the stored preferences in a modal window and writes them back on OK. The constructor only
 * lays out the controls; Open fills them from the global settings, and OKBtn_Action compares each
 * control with its setting, so an unchanged window causes no write of the settings file. The
 * favourite folders make the same round trip through a list whose rows carry the path and, as a
 * tag, the time of the last check. Long walks let events run between steps, so the shared folder
 * array can change under them.
 */
#include "statusitem/prefer_win.h"

#include <cstdio>
#include <memory>

#include "core/core_state.h"
#include "core/resources.h"
#include "core/settings_file.h"
#include "core/text_constants.h"
#include "platform/localized.h"
#include "platform/application.h"
#include "platform/log.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "statusitem/specific_folder.h"
#include "ui/main/list_edit_cc.h"
#include "ui/main/sync_win.h"
#include "web/account_chooser.h"
#include "web/rav_net_info.h"
#include "web/web_transfer.h"

using namespace SnapquilModule;

namespace {

// The open main window's list arrows follow the setting at once.
void ShowListScrollArrows(bool show) {
  SyncWin* w = SyncWin::Existing();
  // The window, its list control or the arrows may be missing; then there is nothing to switch.
  if (!w || !w->lec || !w->lec->ListDAD()) return;
  w->lec->ListDAD()->SetVisible(show);
}

// The code of the key field's character as typed ("V" 86, "v" 118, "é" 233), or -1 when the
// field is empty. Only the first character counts.
int32_t KeyCode(const std::string& text) {
  // Two bytes make one UTF-16 unit, high byte first: "é" is 00 E9 and gives 233, "€" is 20 AC and
  // gives 8364, which OKBtn_Action refuses as larger than a byte.
  const std::string units = platform::UTF8ToUTF16BE(text);
  if (units.size() < 2) return -1;
  return (static_cast<unsigned char>(units[0]) << 8) | static_cast<unsigned char>(units[1]);
}

// The key field's text for a stored code: the settings keep codes of one byte; control codes and
// others show an empty field.
std::string KeyText(int32_t code) {
  std::string text;
  // Leaves out 0x7F to 0x9F, which are control codes. The empty field reads back as -1, so
  // pressing OK keeps a stored code that cannot be shown.
  if ((code >= 0x20 && code < 0x7F) || (code >= 0xA0 && code <= 0xFF))
    platform::AppendUTF8(text, static_cast<char32_t>(code));
  return text;
}

}  // namespace

std::string PreferWin::kClipTextDisconnect(const std::string& language) {
  return platform::SystemGetLocalizedString("PreferWin.kClipTextDisconnect", "Clip of text in disconnect state:",
                                            language);
}
std::string PreferWin::kFolderMissing(const std::string& language) {
  return platform::SystemGetLocalizedString("PreferWin.kFolderMissing", "(missing)", language);
}
std::string PreferWin::kRegularExpression(const std::string& language) {
  return platform::SystemGetLocalizedString("PreferWin.kRegularExpression", "Regular expression:", language);
}

PreferWin::PreferWin() : platform::Window(Frame::MovableModal) {
  SetTitle(kPreferences());
  SetBounds(Left(), Top(), 460, 430);
  SetResizable(false);
  using platform::CheckBox;
  using platform::Label;
  auto check = [this](const char* name, int l, int t, int w, const std::string& caption) {
    auto* c = &Add<CheckBox>(name, l, t, w, 20);
    c->SetCaption(caption);
    return c;
  };
  GnGrp = &Add<platform::GroupBox>("GnGrp", 20, 10, 420, 194);
  GnGrp->SetCaption(kGeneral());
  GnSndCB = check("GnSndCB", 36, 38, 120, kSound());
  GnAutoSendCB = check("GnAutoSendCB", 121, 38, 120, kAutoSend());
  GnClipCB = check("GnClipCB", 36, 70, 120, kClipCheckAlways());
  Label1 = &Add<Label>("Label1", 159, 75, 184, 20);
  Label1->SetText(kClipTextDisconnect());
  ClipTextPM = &Add<platform::PopupMenu>("ClipTextPM", 181, 97, 240, 20);
  Label2 = &Add<Label>("Label2", 57, 119, 119, 20);
  Label2->SetText(kRegularExpression());
  ClipTextRegEx = &Add<platform::TextArea>("ClipTextRegEx", 57, 140, 368, 50);
  EvGrp = &Add<platform::GroupBox>("EvGrp", 20, 214, 420, 60);
  EvGrp->SetCaption(kPasteToEvernote());
  StaticText1 = &Add<Label>("StaticText1", 31, 242, 36, 20);
  StaticText1->SetText("Key :");
  StaticText1->SetTextAlign(Label::AlignRight);
  EvKeyEF = &Add<platform::TextField>("EvKeyEF", 75, 239, 30, 22);
  EvKeyEF->SetTextAlign(Label::AlignCenter);
  // One character, as KeyCode reads no more than the first.
  EvKeyEF->SetLimitText(1);
  EvCmdCB = check("EvCmdCB", 121, 240, 90, "Command");
  EVCtrlCB = check("EVCtrlCB", 211, 240, 80, "Control");
  EvOptCB = check("EvOptCB", 291, 240, 70, "Option");
  EvShiftCB = check("EvShiftCB", 365, 240, 60, "Shift");
  LsGrp = &Add<platform::GroupBox>("LsGrp", 20, 284, 420, 90);
  LsGrp->SetCaption(kList());
  LsScrArrowCB = check("LsScrArrowCB", 36, 312, 269, kArrowForListScrollShow());
  LsScrIndCB = check("LsScrIndCB", 36, 344, 269, kListScrollBarIndecatorShow());
  CancelBtn = &Add<platform::PushButton>("CancelBtn", 268, 390, 80, 20);
  CancelBtn->SetCaption(kCancel());
  OKBtn = &Add<platform::PushButton>("OKBtn", 360, 390, 80, 20);
  OKBtn->SetCaption("OK");
  // Beyond the window's edges, as laid out: the favourite folders and the account chooser.
  FvGrp = &Add<platform::GroupBox>("FvGrp", 496, 30, 420, 160);
  FvGrp->SetCaption(kFavoriteFolder());
  fvb = &Add<platform::Listbox>("fvb", 509, 56, 328, 120);
  fvb->SetHasHeading(false);
  fvb->SetColumnCount(2);  // the path, and a mark for a folder that is not there
  TwGrp = &Add<platform::GroupBox>("TwGrp", 497, -49, 419, 60);
  TwGrp->SetCaption(kTwitterAccount());
  twcc = &Add<TwitterAccountCC>("twcc", 512, -27, 240, 32);

  OKBtn->OnAction = [this] { OKBtn_Action(); };
  CancelBtn->OnAction = [this] { CancelBtn_Action(); };
}

PreferWin& PreferWin::Get() { return platform::SingleWindow<PreferWin>::Get(); }
PreferWin* PreferWin::Existing() { return platform::SingleWindow<PreferWin>::Existing(); }

void PreferWin::Open() {
  platform::CatchAndLog("PreferWin Open", [this] { FillFromSettings(); });
  platform::Window::Open();
}

void PreferWin::CloseEvent() {
  WebTransfer::Cancel(this, true);
  platform::Window::CloseEvent();
}

void PreferWin::FillFromSettings() {
  GnSndCB->SetValue(gPlaySound);
  GnClipCB->SetValue(gClipCheck);
  GnAutoSendCB->SetValue(gAutoSend);
  // Cleared first, so filling the menu again does not double its rows.
  ClipTextPM->DeleteAllRows();
  // The row number is the stored value of gClipTextType: 0 all text, 1 no text, 2 the regular
  // expression. Changing the order would change the meaning of saved settings.
  ClipTextPM->AddRow(kClipText_AllOfText());
  ClipTextPM->AddRow(kClipText_NoneOfText());
  ClipTextPM->AddRow(kClipText_RegularExporess());
  // A value outside 0 to 2 shows the first row; OK then stores 0 in its place.
  ClipTextPM->SetListIndex(gClipTextType >= 0 && gClipTextType <= 2 ? gClipTextType : 0);
  ClipTextRegEx->SetText(gClipTextRegEx);
  EvKeyEF->SetText(KeyText(gEvernotePasteKeyCharcode));
  EvCmdCB->SetValue(gEvernotePasteKeyCommand);
  EVCtrlCB->SetValue(gEvernotePasteKeyControl);
  EvOptCB->SetValue(gEvernotePasteKeyOption);
  EvShiftCB->SetValue(gEvernotePasteKeyShift);
  LsScrArrowCB->SetValue(gShowArrowForListScroll);
  LsScrIndCB->SetValue(gShowScrollIndicator);
  // Hidden but still filled, so OK reads back the value it was given. The group shrinks from 90 to
  // 60 to close the gap.
  LsScrIndCB->SetVisible(false);
  LsGrp->SetHeight(60);
  fvb_Open();
}

void PreferWin::fvb_Open() {
  fvb->DeleteAllRows();
  // Every folder, the ones that are not there now (an unmounted drive) marked as missing.
  const auto folders = gSpecificFolder;  // a copy: the walk gives way
  for (const auto& f : folders) {
    // Empty pointers get no row; OKBtn_Action drops them from the array before comparing it with
    // the list.
    if (f) {
      fvb->AddRow(std::vector<std::string>{f->mPath, f->Exists() ? std::string() : kFolderMissing()});
      char seconds[64];
      // Seventeen significant digits bring a double back exactly, so the time of the last check
      // survives as text in the row's tag.
      std::snprintf(seconds, sizeof seconds, "%.17g", f->mLastCheck);
      fvb->SetRowTag(fvb->LastIndex(), seconds);
    }
    platform::DoEvents();
  }
}

void PreferWin::OKBtn_Action() {
  platform::CatchAndLog("PreferWin OK", [this] {
    bool changed = false;
    // Writes only a value that differs and notes it in changed, which decides at the end whether
    // the settings are saved.
    auto take = [&changed](platform::CheckBox* box, bool& setting) {
      if (box->Value() != setting) {
        setting = box->Value();
        changed = true;
      }
    };
    take(GnSndCB, gPlaySound);
    take(GnClipCB, gClipCheck);
    take(GnAutoSendCB, gAutoSend);
    // The code of the key as typed; an empty field, or a character whose code does not fit the
    // setting's byte, keeps the code there was.
    const int32_t code = KeyCode(EvKeyEF->Text());
    if (code > 0xFF) {
      platform::DebugLog("PreferWin: the key \"" + EvKeyEF->Text() +
                         "\" has no code of one byte; the key stays as it was");
    } else if (code >= 0) {
      if (code != gEvernotePasteKeyCharcode) {
        gEvernotePasteKeyCharcode = code;
        changed = true;
      }
    }
    take(EvCmdCB, gEvernotePasteKeyCommand);
    take(EVCtrlCB, gEvernotePasteKeyControl);
    take(EvOptCB, gEvernotePasteKeyOption);
    take(EvShiftCB, gEvernotePasteKeyShift);
    if (LsScrArrowCB->Value() != gShowArrowForListScroll) {
      gShowArrowForListScroll = LsScrArrowCB->Value();
      if (gExSyncWin) ShowListScrollArrows(gShowArrowForListScroll);
      changed = true;
    }
    take(LsScrIndCB, gShowScrollIndicator);
    const int type = ClipTextPM->ListIndex();
    // A negative index means no row is chosen, and the stored type stays.
    if (type >= 0 && type != gClipTextType) {
      gClipTextType = type;
      changed = true;
    }
    const std::string pattern = ClipTextRegEx->Text();
    if (pattern != gClipTextRegEx) {
      gClipTextRegEx = pattern;
      // The filter object is made on first need and takes the new pattern at once. A pattern that
      // does not compile is stored all the same; the log tells of it.
      if (!gRegEx) gRegEx = std::make_shared<platform::RegEx>();
      gRegEx->SearchPattern = pattern;
      if (!gRegEx->PatternValid())
        platform::DebugLog("PreferWin: the regular expression does not compile; while no device is connected "
                           "the filter lets no text through");
      changed = true;
    }

    // The favourite folders: a folder that is not there now stays (it may be on a drive that is
    // not mounted); only rows that name no folder at all go. The array follows the list.
    for (int row = fvb->LastIndex(); row >= 0; --row) {
      SpecificFolderClass probe(fvb->Cell(row, 0), 0);
      if (!probe.mFile) fvb->RemoveRow(row);
      platform::DoEvents();
    }
    for (int i = static_cast<int>(gSpecificFolder.size()) - 1; i >= 0; --i) {
      // The size is tested again on each round, because the events let through below may have
      // shortened the array.
      if (i < static_cast<int>(gSpecificFolder.size()) && !gSpecificFolder[i])
        gSpecificFolder.erase(gSpecificFolder.begin() + i);
      platform::DoEvents();
    }
    // Same number, same paths, same order: then the present objects are kept and nothing is
    // rebuilt.
    bool same = fvb->ListCount() == static_cast<int>(gSpecificFolder.size());
    for (int row = 0; same && row < fvb->ListCount(); ++row) same = fvb->Cell(row, 0) == gSpecificFolder[row]->mPath;
    if (!same) {
      std::vector<std::shared_ptr<SpecificFolderClass>> rebuilt;
      for (int row = 0; row < fvb->ListCount(); ++row) {
        // The tag gives back the time of the last check, so a rebuilt folder does not lose it.
        rebuilt.push_back(std::make_shared<SpecificFolderClass>(fvb->Cell(row, 0), std::atof(fvb->RowTag(row).c_str())));
        platform::DoEvents();
      }
      // Built aside and put in place in one step; code run by the events above never meets a
      // half-filled array.
      gSpecificFolder = std::move(rebuilt);
    }

    if (changed) SnapquilInfoWrite();
    // Runs on every OK, whether or not a setting changed.
    RavNetInfo::WriteTwitterInfo(RavNetInfo::GetTargetAppName());
    // Inside the guarded block: an exception further up skips this line and the window stays open.
    Close();
  });
}

// Only OKBtn_Action copies the controls into the settings, so closing is enough to drop the edits.
void PreferWin::CancelBtn_Action() { Close(); }
