#include "web/account_chooser.h"

#include <string>

#include "platform/localized.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "web/oauth_win.h"
#include "web/proxy_win.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"
#include "web/web_transfer.h"

std::string kAddNewAccount() {
  return platform::SystemGetLocalizedString("TwitterAccountCC.kAddNewAccount", "Add new account");
}
std::string kRemoveThisAccount() {
  return platform::SystemGetLocalizedString("TwitterAccountCC.kRemoveThisAccount", "Remove this account");
}
std::string kSecretsInClearFile(const std::string& path) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString(
          "TwitterAccountCC.kSecretsInClearFile",
          "No keyring answers, so the tokens of your accounts stay in clear text in the file \"<XXXXX>\", "
          "as an older version wrote them. Start the desktop's keyring (Secret Service): at the next start they "
          "move into it and out of the file."),
      path);
}
std::string kSecretsForThisRunOnly(const std::string& account) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString(
          "TwitterAccountCC.kSecretsForThisRunOnly",
          "No keyring answers, so the account \"<XXXXX>\" is kept for this run only: after a restart you "
          "will be asked to sign in again. Start the desktop's keyring (Secret Service), then sign in again "
          "to keep it."),
      account);
}

namespace {

// Told once per run: where the accounts' tokens are kept when no keyring answers.
bool gToldWhereSecretsAre = false;

void ClearCredentials() {
  TwitterOAuth::gScreen_Name.clear();
  TwitterOAuth::gOAuth_Verifier.clear();
  TwitterOAuth::gOAuth_Access_Token.clear();
  TwitterOAuth::gOAuth_Access_Token_Secret.clear();
}

void LoadCurrentAccount() {
  RavNetInfo::GetTwitterInfo(TwitterOAuth::gScreen_Name, TwitterOAuth::gOAuth_Verifier,
                             TwitterOAuth::gOAuth_Access_Token, TwitterOAuth::gOAuth_Access_Token_Secret);
}

// The stored account a row stands for, or -1 for the command rows and separators.
int AccountIndexOfTag(const std::string& tag) {
  if (tag.empty() || tag.find_first_not_of("0123456789") != std::string::npos || tag.size() > 9) return -1;
  return std::stoi(tag);
}

}  // namespace

class MenuCheckTimerClass : public platform::Timer {
 public:
  explicit MenuCheckTimerClass(TwitterAccountCC& owner) : mOwner(owner) { SetName("TwitterAccountCC.MenuCheckTimer"); }

 protected:
  void Action() override { mOwner.MenuCheckTimer_Action(); }

 private:
  TwitterAccountCC& mOwner;
};

TwitterAccountCC::TwitterAccountCC() = default;
TwitterAccountCC::~TwitterAccountCC() = default;

void TwitterAccountCC::CreateControls() {
  if (ProxyCB) return;
  ProxyCB = &Add<platform::CheckBox>("ProxyCB", 5, 5, 60, 20);
  ProxyCB->SetCaption("Proxy");
  AccountPM = &Add<platform::PopupMenu>("AccountPM", 75, 4, 160, 20);
  AccountPM->LockRight = true;
  MenuCheckTimer = std::make_unique<MenuCheckTimerClass>(*this);
  MenuCheckTimer->SetMode(platform::Timer::ModeOff);
  MenuCheckTimer->SetPeriod(500);

  AccountPM->OnChange = [this] { AccountPM_Change(); };
  AccountPM->OnOpen = [this] { AccountPM_Open(); };
  ProxyCB->OnAction = [this] { ProxyCB_Action(); };
  ProxyCB->OnOpen = [this] { ProxyCB_Open(); };
}

void TwitterAccountCC::AccountPM_Open() {
  AccountMenuMake();
  // The selection above has rewritten the accounts file: its outcome is known now.
  if (gToldWhereSecretsAre) return;
  const std::string inClear = RavNetInfo::AccountWhoseSecretsAre(RavNetInfo::SecretsKept::ClearFile);
  const std::string runOnly = RavNetInfo::AccountWhoseSecretsAre(RavNetInfo::SecretsKept::ThisRunOnly);
  if (!inClear.empty()) {
    gToldWhereSecretsAre = true;
    platform::FolderItemPtr file = RavNetInfo::GetRaveloInternetSettingFile(RavNetInfo::GetTargetAppName(), "Twitter");
    platform::MsgBox(kSecretsInClearFile(file ? file->NativePath() : RavNetInfo::GetTargetAppName() + ".txt"));
  } else if (!runOnly.empty()) {
    gToldWhereSecretsAre = true;
    platform::MsgBox(kSecretsForThisRunOnly(runOnly));
  }
}

void TwitterAccountCC::AccountMenuMake() {
  const int n = static_cast<int>(RavNetInfo::gTwitterAcount.size());
  AccountPM->DeleteAllRows();
  for (int i = 0; i < n; ++i) {
    AccountPM->AddRow(RavNetInfo::gTwitterAcount[i]);
    AccountPM->SetRowTag(AccountPM->ListCount() - 1, std::to_string(i));
  }
  if (n > 0) AccountPM->AddSeparator();
  AccountPM->AddRow(kAddNewAccount());
  AccountPM->SetRowTag(AccountPM->ListCount() - 1, kTagAdd);
  if (n > 0) {
    AccountPM->AddSeparator();
    AccountPM->AddRow(kRemoveThisAccount());
    AccountPM->SetRowTag(AccountPM->ListCount() - 1, kTagRemove);
  }
  if (n > 0) {
    int row = 0;
    for (int i = 0; i < n; ++i)
      if (RavNetInfo::gTwitterAcount[i] == RavNetInfo::gTwitterTargetAcount) {
        row = i;
        break;
      }
    // Selecting it counts as choosing it (Change follows).
    AccountPM->SetListIndex(row);
  }
}

void TwitterAccountCC::AccountPM_Change() {
  const int row = AccountPM->ListIndex();
  if (row < 0) return;
  const std::string tag = AccountPM->RowTag(row);
  if (tag == kTagAdd) {
    // The account in use stays until the new one is granted.
    DoOAuth();
  } else if (tag == kTagRemove) {
    RavNetInfo::DeleteTwitterInfo(TwitterOAuth::gScreen_Name);
    AccountMenuMake();
    if (RavNetInfo::gTwitterAcount.empty()) ClearCredentials();
  } else {
    const int index = AccountIndexOfTag(tag);
    if (index < 0) return;
    RavNetInfo::SetTwitterInfo(index);
    LoadCurrentAccount();
  }
}

void TwitterAccountCC::ProxyCB_Open() {
  // The initial value does not act.
  mInitedProxy = false;
  ProxyCB->SetValue(RavNetInfo::gHttpProxyUse);
  mInitedProxy = true;
}

void TwitterAccountCC::ProxyCB_Action() {
  if (!mInitedProxy) {
    mInitedProxy = true;
    return;
  }
  if (ProxyCB->Value()) {
    ProxyWin::Get().ShowModal();
    if (!RavNetInfo::gHttpProxyUse) ProxyCB->SetValue(false);
  } else {
    RavNetInfo::gHttpProxyUse = false;
  }
}

void TwitterAccountCC::DoOAuth() {
  bool cancelled = false;
  {
    // The request goes with the host window: its Cancel or close box ends it, and so does its
    // closing in any other way (the host is not taken apart while this handler runs).
    platform::Window* host = TrueWindow();
    WebTransfer::Running run(host, [host] { return host && host->IsClosed(); });
    if (!run.Started()) return;
    TwitterOAuth::gOAuth_Request_Token.clear();
    TwitterOAuth::gOAuth_Request_Token_Secret.clear();
    TwitterOAuth::RequestToken();
    cancelled = run.Cancelled();
  }
  if (cancelled || TwitterOAuth::gOAuth_Request_Token.empty() || TwitterOAuth::gOAuth_Request_Token_Secret.empty()) {
    // Also when the host window closed meanwhile: the chooser (gone with it, perhaps) is left alone.
    platform::DebugLog("TwitterAccountCC.DoOAuth: no request token (status " +
                       std::to_string(TwitterOAuth::gOAuthStatus) + ")");
    TwitterOAuth::gOAuth_Request_Token.clear();
    TwitterOAuth::gOAuth_Request_Token_Secret.clear();
    const std::string& why = TwitterOAuth::LastFailure();
    if (!cancelled && !why.empty()) platform::MsgBox(why);
    return;
  }
  // The active credentials stay those of the account in use until the new one is granted.
  mFailedAtStart = OAuthWin::FailedSignIns();
  mGrantedAtStart = OAuthWin::GrantedSignIns();
  MenuCheckTimer->SetMode(platform::Timer::ModeMultiple);
  OAuthWin::Get().RequestTolken();
}

void TwitterAccountCC::MenuCheckTimer_Action() {
  if (OAuthWin::GrantedSignIns() != mGrantedAtStart) {
    MenuCheckTimer->SetMode(platform::Timer::ModeOff);
    AccountMenuMake();
    FinishOAuth();
    return;
  }
  if (OAuthWin::FailedSignIns() != mFailedAtStart || !OAuthWin::Existing()) {
    // The exchange failed, or the sign-in window was closed: the poll ends, and the popup shows
    // the store's current account (still the active one) again.
    MenuCheckTimer->SetMode(platform::Timer::ModeOff);
    AccountMenuMake();
  }
}

void TwitterAccountCC::FinishOAuth() {
  if (OnFinishOAuth) OnFinishOAuth();
}
