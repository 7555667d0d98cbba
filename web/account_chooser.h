#pragma once
// The account chooser: the popup of the stored microblog accounts (with "Add new account" and
// "Remove this account") and the proxy box. It keeps no account data of its own: a choice acts on
// the settings store and on the OAuth client's credentials. A sign-in it starts is followed by its
// poll alone (every 500 ms): a granted account raises FinishOAuth; a failed exchange or a sign-in
// window closed ends the poll. The account in use stays active until a new one is granted. When
// no keyring answers, the first chooser that opens says once where the accounts' tokens are kept.
//
// The host adds the chooser and then calls CreateControls.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/controls.h"
#include "platform/timer.h"
#include "platform/window.h"

class TwitterAccountCC : public platform::ContainerControl {
 public:
  TwitterAccountCC();
  ~TwitterAccountCC() override;

  // Makes the proxy box, the popup and the timer (once the chooser sits on its window).
  void CreateControls();

  platform::CheckBox* ProxyCB = nullptr;
  platform::PopupMenu* AccountPM = nullptr;
  std::unique_ptr<platform::Timer> MenuCheckTimer;

  bool mInitedProxy = false;

  void AccountPM_Change();
  void AccountPM_Open();
  void ProxyCB_Action();
  void ProxyCB_Open();
  void MenuCheckTimer_Action();

  // Starts the sign-in of a new account.
  void DoOAuth();
  // Rebuilds the popup from the store and selects (and so chooses) the current account.
  void AccountMenuMake();

  // Row tags: a stored account's row holds its index.
  static constexpr const char* kTagAdd = "add";
  static constexpr const char* kTagRemove = "remove";

  std::function<void()> OnFinishOAuth;

 protected:
  // The sign-in this chooser started has completed the four credentials.
  virtual void FinishOAuth();

 private:
  // The sign-in window's counts when this chooser's sign-in began.
  int32_t mFailedAtStart = 0;
  int32_t mGrantedAtStart = 0;
};

std::string kAddNewAccount();
std::string kRemoveThisAccount();
// The notes when no keyring answers: the tokens kept in the clear file (its path), or an account
// kept for this run only.
std::string kSecretsInClearFile(const std::string& path);
std::string kSecretsForThisRunOnly(const std::string& account);
