#pragma once
// The proxy dialog: the address and port of the HTTP proxy that the posting, upload and
// shortening requests use. At most one exists (ProxyWin::Get); it is shown modally by the account
// chooser's proxy box, and OK alone changes the values and writes the proxy file. Escape presses
// Cancel.
#include "platform/controls.h"
#include "platform/window.h"

class ProxyWin : public platform::Window {
 public:
  ProxyWin();

  // The accessor: the open dialog, or a new one (its controls made, not yet shown).
  static ProxyWin& Get();
  // The open dialog, or nullptr.
  static ProxyWin* Existing();

  platform::Label* StaticText1 = nullptr;
  platform::TextField* address = nullptr;
  platform::Label* StaticText2 = nullptr;
  platform::TextField* port = nullptr;
  platform::PushButton* PushButton2 = nullptr;
  platform::PushButton* OkBtn = nullptr;

  void OkBtn_Action();
  void PushButton2_Action();
  void Event_Open();

 protected:
  void Open() override;
};
