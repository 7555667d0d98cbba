#include "web/twitter_oauth.h"

int TwiterCURL::Write(const std::string& data) {
  output += data;
  return static_cast<int>(data.size());
}
void TwiterCURL::DebugMessage(int, const std::string&) {}
int TwitPicUpCURL::Write(const std::string& data) {
  result += data;
  return static_cast<int>(data.size());
}
void TwitPicUpCURL::DebugMessage(int, const std::string&) {}
bool TwitPicUpCURL::Progress(int64_t, int64_t, int64_t, int64_t) { return false; }

namespace TwitterOAuth {

std::string gConsumer_Key, gConsumer_Secret, gTwitPic_Api_Key, gTwitter_Api_Url, gTwitter_Secure_Api_Url,
    gTwitter_Web_Url, gTwitPic_Api_Url;
std::string gScreen_Name, gOAuth_Verifier, gOAuth_Access_Token, gOAuth_Access_Token_Secret, gOAuth_Request_Token,
    gOAuth_Request_Token_Secret;
int32_t gOAuthStatus = 0;

bool CredentialsComplete() {
  return !gScreen_Name.empty() && !gOAuth_Verifier.empty() && !gOAuth_Access_Token.empty() &&
         !gOAuth_Access_Token_Secret.empty();
}
std::string RandomString(int) { return "0"; }
std::string MakeTimeStamp() { return "0"; }
std::string PercentEncode(const std::string& value) { return value; }
SignedParts Sign(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&,
                 const std::string&, bool, const std::string&, const std::string&) {
  return {};
}
std::string SignatureOf(const std::string&, const std::string&, const std::string&) { return ""; }
std::string ReplyValue(const std::string&, const std::string&) { return ""; }
std::shared_ptr<TwiterCURL> RequestToken() { return std::make_shared<TwiterCURL>(); }
std::shared_ptr<TwiterCURL> AccessToken() { return std::make_shared<TwiterCURL>(); }
std::shared_ptr<TwiterCURL> GetTwitterCURL(const std::string&, const std::string&, const std::string&,
                                           const std::string&) {
  return std::make_shared<TwiterCURL>();
}
std::string GetOAuthPin(const std::string&) { return ""; }
bool ExchangePin(const std::string&) { return false; }
bool DoTweet(const std::string&, const platform::FolderItemPtr&, int) { return false; }
std::shared_ptr<TwitPicUpCURL> GetTwitPicCURL(const platform::FolderItemPtr&, const std::string&, int) {
  return std::make_shared<TwitPicUpCURL>();
}
std::shared_ptr<TwitPicUpCURL> GetTwitPicCURLV2(const platform::FolderItemPtr&, const std::string&) {
  return std::make_shared<TwitPicUpCURL>();
}
std::string VerifyCredentialsHeader(const std::string&, const std::string&) { return ""; }
std::string GetPostMsgV2(const std::string&) { return ""; }
std::string DecodeUnicodeString(const std::string& text) { return text; }
void DoFavorites() {}
std::string ConvTwitterATM2HTML(const std::string&) { return ""; }
void ResetForTests() {}

}  // namespace TwitterOAuth
