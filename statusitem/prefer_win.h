#pragma once
// The preferences: sound, clipboard taking, automatic sending, the filter for texts taken while no
// device is connected, the keys "Paste to Evernote" presses, and the list's scroll arrows. The
// window shows the stored values each time it opens; OK writes back what differs (and "info.txt"
// when something did), Cancel applies nothing. A movable modal dialog without close box; Escape
// presses Cancel, Return no button.
#include <string>

#include "platform/controls.h"
#include "platform/listbox.h"
#include "platform/window.h"

class TwitterAccountCC;

class PreferWin : public platform::Window {
 public:
  PreferWin();
  static PreferWin& Get();
  static PreferWin* Existing();

  static std::string kClipTextDisconnect(const std::string& language = "");
  static std::string kRegularExpression(const std::string& language = "");
  static std::string kFolderMissing(const std::string& language = "");  // "(missing)"

  platform::GroupBox *GnGrp = nullptr, *EvGrp = nullptr, *LsGrp = nullptr, *FvGrp = nullptr, *TwGrp = nullptr;
  platform::CheckBox *GnSndCB = nullptr, *GnAutoSendCB = nullptr, *GnClipCB = nullptr;
  platform::Label *Label1 = nullptr, *Label2 = nullptr, *StaticText1 = nullptr;
  platform::PopupMenu* ClipTextPM = nullptr;
  platform::TextArea* ClipTextRegEx = nullptr;
  platform::TextField* EvKeyEF = nullptr;
  platform::CheckBox *EvCmdCB = nullptr, *EVCtrlCB = nullptr, *EvOptCB = nullptr, *EvShiftCB = nullptr;
  platform::CheckBox *LsScrArrowCB = nullptr, *LsScrIndCB = nullptr;
  platform::PushButton *CancelBtn = nullptr, *OKBtn = nullptr;
  platform::Listbox* fvb = nullptr;
  TwitterAccountCC* twcc = nullptr;

  void OKBtn_Action();
  void CancelBtn_Action();

 protected:
  void Open() override;
  // Closing ends the web request the window's account chooser started.
  void CloseEvent() override;

 private:
  void FillFromSettings();
  void fvb_Open();
};
