#include "web/oauth_win.h"

#include "platform/log.h"
#include "web/twitter_oauth.h"

namespace {
int32_t gFailedSignIns = 0;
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

  Hide();
  // Stores the account only when the exchange gave a token, its secret and a screen name.
  const bool stored = TwitterOAuth::ExchangePin(pin);
  StaticText1->SetText(std::to_string(TwitterOAuth::gOAuthStatus));
  if (!stored) {
    // Nothing is stored: the current account stays as it was. The window comes back with the
    // outcome, and the chooser's poll ends on the count.
    ++gFailedSignIns;
    platform::DebugLog("OAuthWin: the access token was not granted (status " +
                       std::to_string(TwitterOAuth::gOAuthStatus) + ")");
    StaticText1->SetText("Sign-in failed: " + std::to_string(TwitterOAuth::gOAuthStatus));
    Show();
    return;
  }
  Close();
}
