#include "web/oauth_win.h"

#include "platform/localized.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "web/account_chooser.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"
#include "web/web_transfer.h"

namespace {
int32_t gFailedSignIns = 0;
int32_t gGrantedSignIns = 0;

// The status line while the PIN is exchanged, and after an exchange that failed.
std::string kSigningIn() { return platform::SystemGetLocalizedString("OAuthWin.kSigningIn", "Signing in..."); }
std::string kSignInFailed(int32_t status) {
  return WebTransfer::FillIn(platform::SystemGetLocalizedString("OAuthWin.kSignInFailed", "Sign-in failed: <XXXXX>"),
                             std::to_string(status));
}
}  // namespace

OAuthWin::OAuthWin() : platform::Window(Frame::Document) {
  SetTitle("OAuth認証");
  SetBounds(Left(), Top(), 800, 440);
  SetResizable(true);
  SetMinimumSize(64, 64);
  SetMaximumSize(32000, 32000);

  hv = &Add<platform::HTMLViewer>("hv", 0, 0, 800, 420);
  hv->LockRight = true;
  hv->LockBottom = true;
  StaticText1 = &Add<platform::Label>("StaticText1", 5, 423, 480, 20);
  StaticText1->LockTop = false;
  StaticText1->LockBottom = true;
  StaticText1->SetText("status...");
  StaticText1->SetTextSize(11);
  StaticText1->SetTextAlign(platform::Label::AlignLeft);
  StaticText1->SetTextColor(0x000000);

  hv->OnDocumentComplete = [this](const std::string& url) { hv_DocumentComplete(url); };
}

OAuthWin& OAuthWin::Get() { return platform::SingleWindow<OAuthWin>::Get(); }
OAuthWin* OAuthWin::Existing() { return platform::SingleWindow<OAuthWin>::Existing(); }
int32_t OAuthWin::FailedSignIns() { return gFailedSignIns; }
int32_t OAuthWin::GrantedSignIns() { return gGrantedSignIns; }

// Closing the window ends the exchange under way.
void OAuthWin::CloseEvent() {
  WebTransfer::Cancel(this, true);
  platform::Window::CloseEvent();
}

void OAuthWin::RequestTolken() {
  mPinTaken = false;
  StaticText1->SetText(std::to_string(TwitterOAuth::gOAuthStatus));
  Show();
  hv->LoadURL(TwitterOAuth::gTwitter_Api_Url + "/oauth/authorize?oauth_token=" +
              TwitterOAuth::PercentEncode(TwitterOAuth::gOAuth_Request_Token));
}

void OAuthWin::hv_DocumentComplete(const std::string&) {
  if (mPinTaken) return;
  // The text arrives later; by then the window may be gone, and the viewer then drops it.
  hv->PageText([this](const std::string& text) { TakePageText(text); });
}

void OAuthWin::TakePageText(const std::string& text) {
  if (mPinTaken || IsClosed()) return;
  const std::string pin = TwitterOAuth::GetOAuthPin(text);
  if (pin.empty()) return;
  mPinTaken = true;

  // The window stays while the exchange runs, so that its close box can end it.
  StaticText1->SetText(kSigningIn());
  bool stored = false, closed = false;
  {
    WebTransfer::Running run(this);
    if (!run.Started()) {
      mPinTaken = false;  // the next page load tries again
      return;
    }
    // Stores the account only when the exchange gave a token, its secret and a screen name.
    stored = TwitterOAuth::ExchangePin(pin);
    closed = run.OwnerClosed();
  }
  if (stored) {
    ++gGrantedSignIns;
    const std::string name = TwitterOAuth::gScreen_Name;
    if (!closed) Close();
    // Without a keyring the new account lasts for this run only: the user is told what to do.
    if (RavNetInfo::AccountSecretsKept(name) == RavNetInfo::SecretsKept::ThisRunOnly)
      platform::MsgBox(kSecretsForThisRunOnly(name));
    return;
  }
  // Nothing is stored: the current account stays as it was. The chooser's poll ends on the count.
  ++gFailedSignIns;
  platform::DebugLog("OAuthWin: the access token was not granted (status " +
                     std::to_string(TwitterOAuth::gOAuthStatus) + ")");
  const std::string why = TwitterOAuth::LastFailure();
  if (!closed) StaticText1->SetText(kSignInFailed(TwitterOAuth::gOAuthStatus));
  // The user's own cancel leaves no failure to tell.
  if (!why.empty()) platform::MsgBox(why);
}
