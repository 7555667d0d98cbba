#pragma once
// The "Translation preset" dialog: a source (or Automatic) and a target popup for each of the first
// three presets. OK stores the choices, writes the preset file and rebuilds the translation menu;
// Cancel changes nothing. One exists at a time (GoogleTransSetWin::Get); it is released when it
// closes, so each opening starts from the stored presets.
//
// With fewer than three presets the rows without one show Automatic and the first language, and
// OK appends such a row as a new preset only when the user changed it. Presets beyond the third
// are not shown and OK keeps them as they are. The window manager's close box ends it as Cancel does.
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/window.h"

class GoogleTransSetWin : public platform::Window {
 public:
  static constexpr int kRows = 3;

  GoogleTransSetWin();

  static GoogleTransSetWin& Get();
  static GoogleTransSetWin* Existing();

  static std::string kOriginal(const std::string& language = "");

  platform::Label* StaticText1 = nullptr;
  platform::Label* StaticText2 = nullptr;
  std::vector<platform::PopupMenu*> SrcPM;    // members 0 to 2, by index
  std::vector<platform::PopupMenu*> TransPM;  // members 0 to 2, by index
  platform::PushButton* Cancelbtn = nullptr;
  platform::PushButton* Okbtn = nullptr;

  void SrcPM_Open(int index);
  void TransPM_Open(int index);
  void Okbtn_Action();
  void Cancelbtn_Action();

 private:
  // The rows each popup showed when it opened, to tell a row the user changed.
  std::vector<int> mSrcOpened = std::vector<int>(kRows, 0);
  std::vector<int> mTransOpened = std::vector<int>(kRows, 0);
};
