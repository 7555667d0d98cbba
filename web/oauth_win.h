#pragma once
// The sign-in window: the service's authorisation page for the request token in a web view. It
// reads the PIN from the page itself once the user has allowed access, exchanges it for the access
// token and stores the account as the current one. It stays on screen while the exchange runs, so
// that its close box can end it. It never calls the account chooser that opened it: the chooser's
// poll sees the counts of granted and failed sign-ins this window keeps.
#include <cstdint>
#include <string>

#include "platform/controls.h"
#include "platform/html_viewer.h"
#include "platform/window.h"

class OAuthWin : public platform::Window {
 public:
  OAuthWin();

  // The accessor: the open window, or a new hidden one.
  static OAuthWin& Get();
  // The open window, or nullptr.
  static OAuthWin* Existing();

  platform::HTMLViewer* hv = nullptr;
  platform::Label* StaticText1 = nullptr;

  // Shows the window on the authorisation page of the current request token.
  void RequestTolken();
  // Every document that finishes loading.
  void hv_DocumentComplete(const std::string& url);

  // How many sign-ins of this run ended in a failed access-token exchange. The chooser that started
  // one compares it with the count at its start.
  static int32_t FailedSignIns();
  // How many sign-ins of this run were granted (the account stored as current).
  static int32_t GrantedSignIns();

 protected:
  void CloseEvent() override;

 private:
  // Looks for the PIN in the text of the page that finished loading.
  void TakePageText(const std::string& text);
  // The PIN of this authorisation has been taken: later pages are not read (the request token it
  // went with is spent).
  bool mPinTaken = false;
};
