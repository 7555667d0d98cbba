#pragma once
// The microblog client under OAuth 1.0a (HMAC-SHA1): credentials, nonce and time stamp, request
// signing, the PIN authorisation, signed requests, posting with picture upload (OAuth Echo) and
// the favourites import. Every request is synchronous for its caller on the main thread; the
// transfer itself runs aside and can be cancelled (WebTransfer). Signed requests go to https
// addresses only: any other is refused with a message naming its installation setting.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/files.h"
#include "plugins/curls_mbs.h"

// The request object of the microblog requests and of the URL shortening: collects the reply body
// in `output`.
class TwiterCURL : public plugins::CURLSMBS {
 public:
  std::string output;
  int Write(const std::string& data) override;
  void DebugMessage(int kind, const std::string& text) override;
  // True once the window the transfer goes with cancels it (WebTransfer).
  bool Progress(int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow) override;
};

// The request object of the picture upload: collects the reply body in `result`.
class TwitPicUpCURL : public plugins::CURLSMBS {
 public:
  std::string result;
  int Write(const std::string& data) override;
  void DebugMessage(int kind, const std::string& text) override;
  bool Progress(int64_t dlTotal, int64_t dlNow, int64_t ulTotal, int64_t ulNow) override;
};

namespace TwitterOAuth {

// Set at start from the installation's settings.
extern std::string gConsumer_Key;
extern std::string gConsumer_Secret;
extern std::string gTwitPic_Api_Key;
extern std::string gTwitter_Api_Url;
extern std::string gTwitter_Secure_Api_Url;
extern std::string gTwitter_Web_Url;
extern std::string gTwitPic_Api_Url;

// The current account's credentials and the authorisation under way.
extern std::string gScreen_Name;
extern std::string gOAuth_Verifier;
extern std::string gOAuth_Access_Token;
extern std::string gOAuth_Access_Token_Secret;
extern std::string gOAuth_Request_Token;
extern std::string gOAuth_Request_Token_Secret;
// Result code of the last transfer: 0 when the exchange completed, else libcurl's code.
extern int32_t gOAuthStatus;

// True when all four credentials of the current account are non-empty.
bool CredentialsComplete();

// What failed in the last sign-in step, post or import, as the user is told it (what failed, why,
// what to do); "" when it worked or when the user cancelled it.
const std::string& LastFailure();
// The refusal of a signed request to a setting's address that is no https address.
std::string kNotHttps(const std::string& setting);

std::string RandomString(int count);
std::string MakeTimeStamp();
// RFC 3986 / RFC 5849 3.6 percent-encoding of the UTF-8 bytes (unreserved kept, upper-case hex).
std::string PercentEncode(const std::string& value);

// The signing pieces, exposed for their tests.
struct SignedParts {
  std::string parameters;    // the parameter string, in sending order
  std::string baseString;    // METHOD&enc(address)&enc(parameters)
  std::string signature;     // Base64 of the HMAC-SHA1, not yet percent-encoded
  std::string nonce;
  std::string timestamp;
};
// Signs a request. token empty: no oauth_token parameter; withVerifier: oauth_verifier (the
// access-token request). leading and trailing are already encoded "name=value" pairs, or empty.
SignedParts Sign(const std::string& method, const std::string& address, const std::string& token,
                 const std::string& tokenSecret, const std::string& leading, const std::string& trailing,
                 bool withVerifier, const std::string& nonce, const std::string& timestamp);
// Base64 HMAC-SHA1 of the base string under enc(consumerSecret)&enc(tokenSecret).
std::string SignatureOf(const std::string& baseString, const std::string& consumerSecret,
                        const std::string& tokenSecret);
// The text after the first "key=" up to the next "&" or the end; "" when absent.
std::string ReplyValue(const std::string& reply, const std::string& key);

std::shared_ptr<TwiterCURL> RequestToken();
std::shared_ptr<TwiterCURL> AccessToken();
std::shared_ptr<TwiterCURL> GetTwitterCURL(const std::string& method, const std::string& address,
                                           const std::string& leading, const std::string& trailing);
std::string GetOAuthPin(const std::string& html);
// The authorisation window's exchange of a PIN: sets the verifier, performs AccessToken and, only
// when it completed with a token, its secret and a screen name, stores the account as current
// (RavNetInfo.SetTwitterInfo with save). On failure nothing is stored, and the store's current
// account and the active credentials stay as they were; false is returned. The request token is
// spent either way: without one (or without a PIN) nothing is asked and false is returned.
bool ExchangePin(const std::string& pin);

// Posts the message (with the picture file uploaded first when given). True only when the status
// update was answered with a 2xx status and, with a picture, the upload gave a link. False with
// nothing to send. gOAuthStatus holds the last transfer's code.
bool DoTweet(const std::string& message, const platform::FolderItemPtr& picture, int variant = 1);
std::shared_ptr<TwitPicUpCURL> GetTwitPicCURL(const platform::FolderItemPtr& picture,
                                              const std::string& message, int variant);
std::shared_ptr<TwitPicUpCURL> GetTwitPicCURLV2(const platform::FolderItemPtr& picture,
                                                const std::string& message);
// The verification header line of the upload (exposed for its test).
std::string VerifyCredentialsHeader(const std::string& nonce, const std::string& timestamp);
std::string GetPostMsgV2(const std::string& reply);
// "\uXXXX" escapes decoded: four hex digits required (else the bytes stay), surrogate pairs
// joined, a lone half becomes U+FFFD.
std::string DecodeUnicodeString(const std::string& text);

// The favourites feed of the current account imported as text clips.
void DoFavorites();
// One add job per entry (at most kMaxFavorites), started last to first; returns "".
std::string ConvTwitterATM2HTML(const std::string& feed);
inline constexpr int kMaxFavorites = 200;

// Start values (tests).
void ResetForTests();

}  // namespace TwitterOAuth
