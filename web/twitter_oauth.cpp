/*
 * Signs requests with OAuth 1.0 (HMAC-SHA1) and uses them for the sign-in, posts, picture uploads
 * and the import of favorites. The sign-in has two steps: RequestToken fetches a temporary token
 * pair, then ExchangePin trades it and the user's PIN for the account's credentials and stores
 * them. Sign builds the signatures, while MakeRequest refuses a URL without https and applies the
 * proxy. The active account, the request token, the transfer code and the failure text are shared
 * globals, so one operation overwrites what the one before it left.
 */
#include "web/twitter_oauth.h"

#include <ctime>
#include <vector>

#include "core/data_add.h"
#include "core/installation_settings.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/text.h"
#include "plugins/hmac_mbs.h"
#include "plugins/json_mbs.h"
#include "plugins/text_mbs.h"
#include "web/rav_net_info.h"
#include "web/web_transfer.h"

namespace {

// A transfer code of 0 only says that a reply arrived; a 401 or 500 arrives that way too. Callers
// therefore test this beside gOAuthStatus before they believe a reply.
bool Success2xx(const plugins::CURLSMBS& request) {
  return request.ResponseCode() >= 200 && request.ResponseCode() <= 299;
}

}  // namespace

// True makes the running transfer stop, as in libcurl's progress callback; callers then test
// Aborted() and keep quiet about the failure.
bool TwiterCURL::Progress(int64_t, int64_t, int64_t, int64_t) { return WebTransfer::CancelAsked(); }

// A reply may come in several pieces, so each is appended. The full size must be returned: libcurl
// takes a smaller number as a write error and ends the transfer.
int TwiterCURL::Write(const std::string& data) {
  output += data;
  return static_cast<int>(data.size());
}

void TwiterCURL::DebugMessage(int kind, const std::string& text) {
  if (kind == 0) LogCurlText(text);
}

int TwitPicUpCURL::Write(const std::string& data) {
  result += data;
  return static_cast<int>(data.size());
}

void TwitPicUpCURL::DebugMessage(int kind, const std::string& text) {
  if (kind != 0 || !DebugLogging()) return;
  platform::DebugLog(std::to_string(kind));
  LogCurlText(text);
}

bool TwitPicUpCURL::Progress(int64_t, int64_t, int64_t, int64_t) { return WebTransfer::CancelAsked(); }

namespace TwitterOAuth {

// The code here reads these keys and base addresses but never assigns them. With an empty address
// the built URL starts at its path, and RequireHttps refuses it.
std::string gConsumer_Key;
std::string gConsumer_Secret;
std::string gTwitPic_Api_Key;
std::string gTwitter_Api_Url;
std::string gTwitter_Secure_Api_Url;
std::string gTwitter_Web_Url;
std::string gTwitPic_Api_Url;

// The active account. CredentialsComplete wants all four non-empty; DoFavorites empties three of
// them after a failed transfer, so a new sign-in is needed then.
std::string gScreen_Name;
std::string gOAuth_Verifier;
std::string gOAuth_Access_Token;
std::string gOAuth_Access_Token_Secret;
std::string gOAuth_Request_Token;
std::string gOAuth_Request_Token_Secret;
// The transfer code of the last request performed here, not an HTTP status. GetPostMsgV2 reads it,
// so it must be set before a reply is handed over.
int32_t gOAuthStatus = 0;

namespace {

// Stays empty after a success and after the user's own cancel. RequestToken, ExchangePin, DoTweet
// and DoFavorites clear it before they send, so an old text does not outlive its operation.
std::string gFailure;

// Holds a pointer to the global rather than a copy, because the table in SettingOf is built once
// and must see the value present at each lookup.
struct Setting {
  const std::string* value;
  const char* name;
  const char* path;
};

// The installation setting whose address an address starts with (by its path when the setting
// is empty).
const Setting& SettingOf(const std::string& address) {
  static const Setting settings[] = {
      {&gTwitter_Web_Url, "TwitterWebUrl", "/statuses/"},
      {&gTwitPic_Api_Url, "TwitPicApiUrl", "/2/upload"},
      {&gTwitter_Secure_Api_Url, "TwitterSecureApiUrl", "/1/account/"},
      {&gTwitter_Api_Url, "TwitterApiUrl", ""},
  };
  auto starts = [&](const std::string& value) { return !value.empty() && address.rfind(value, 0) == 0; };
  auto fits = [&](const char* path) { return address.find(path) != std::string::npos; };
  // Base address and path must both fit at first, because two settings may hold the same base; the
  // path then tells them apart.
  for (const auto& s : settings)
    if (starts(*s.value) && fits(s.path)) return s;
  // Next a base alone is enough, or an empty setting whose path fits: with TwitPicApiUrl empty the
  // address is just "/2/upload.json", and its path names the setting. The last row's empty path
  // fits any address, so that row has to stay last.
  for (const auto& s : settings)
    if (starts(*s.value) || (s.value->empty() && fits(s.path))) return s;
  return settings[3];
}

// The refusal when the setting is missing: from the installation settings file at path, or with
// no such file at all.
std::string kSettingMissing(const std::string& setting, const std::string& path) {
  return WebTransfer::FillIn(platform::SystemGetLocalizedString(
                                 "TwitterOAuth.kSettingMissing",
                                 "The installation setting \"<XXXXX>\" is missing from \"<XXXXX>\", so the request "
                                 "was not sent. Add a line \"<XXXXX>=\" there, followed by the service's https address."),
                             {setting, path, setting});
}

std::string kNoInstallationSettings(const std::string& path, const std::string& setting) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString(
          "TwitterOAuth.kNoInstallationSettings",
          "The installation settings are missing, so the request was not sent: there is no file \"<XXXXX>\". "
          "Create it with the web services' settings, one \"Key=Value\" a line, \"<XXXXX>\" among them."),
      {path, setting});
}

// A signed request goes to https addresses only: over plain HTTP its token would travel in clear.
// An address whose setting is missing goes nowhere either; the user is told where the settings go.
void RequireHttps(plugins::CURLSMBS& request, const std::string& address) {
  if (platform::TextLower(address.substr(0, 8)) == "https://") return;
  const Setting& setting = SettingOf(address);
  if (setting.value->empty()) {
    const std::string path = SnapquilModule::InstallationSettingsPath();
    platform::DebugLog(std::string("TwitterOAuth: the setting ") + setting.name + " is missing (" + path +
                       "); the signed request is not sent");
    // Refusing only marks the request: the object still goes back to the caller, who calls Perform
    // and can ask Refused() for the cause.
    request.Refuse(SnapquilModule::InstallationSettingsFileExists() ? kSettingMissing(setting.name, path)
                                                                     : kNoInstallationSettings(path, setting.name));
    return;
  }
  platform::DebugLog(std::string("TwitterOAuth: the setting ") + setting.name +
                     " is no https address; the signed request is not sent");
  request.Refuse(kNotHttps(setting.name));
}

// A uniform draw from 0..n-1 (n <= 256) out of the system's cryptographic random bytes.
int Draw(int n) {
  // Bytes from limit upwards are thrown away, since a plain remainder would favour small results.
  // For n = 75, 256 % 75 is 31 and limit is 225, so each result from 0 to 74 comes from exactly
  // three byte values.
  const int limit = 256 - 256 % n;
  for (;;) {
    std::string bytes = plugins::RandomBytesMBS(16);
    for (unsigned char b : bytes) {
      if (b < limit) return b % n;
    }
  }
}

// The request object with the common set-up: address, method, proxy, header lines.
// Every request made here is signed (in its address or, for the upload, in a header).
template <class Request>
std::shared_ptr<Request> MakeRequest(const std::string& url, const std::string& method,
                                     const std::vector<std::string>& headers) {
  auto request = std::make_shared<Request>();
  request->OptionVerbose = plugins::CURLSMBS::DebugLogging();
  request->OptionURL = url;
  request->OptionCustomRequest = method;
  RequireHttps(*request, url);
  RavNetInfo::ApplyProxy(*request);
  request->SetOptionHTTPHeader(headers);
  return request;
}

// The parameters go out exactly as they were signed; reordering them or encoding them again would
// make the signature wrong. The signature itself is Base64, whose "+", "/" and "=" need encoding
// in a query.
std::string SignedURL(const std::string& address, const SignedParts& parts) {
  return address + "?" + parts.parameters + "&oauth_signature=" + PercentEncode(parts.signature);
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
}

// The four hex digits after "\u" at text[at], or -1 when they are not all there.
int32_t Escape(const std::string& text, size_t at) {
  // Six characters are needed: the backslash, the u and four digits. The length test comes first,
  // so an index at the end of the text gives -1 and nothing is read there.
  if (at + 6 > text.size() || text[at] != '\\' || (text[at + 1] != 'u' && text[at + 1] != 'U')) return -1;
  int32_t value = 0;
  for (size_t k = at + 2; k < at + 6; ++k) {
    char c = text[k];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

std::string kNotHttps(const std::string& setting) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString(
          "TwitterOAuth.kNotHttps",
          "The installation setting \"<XXXXX>\" is no https address, so the signed request was not sent: "
          "its token would travel in clear. Set it to an https address in the installation's "
          "\"Installation.txt\"."),
      setting);
}

namespace {

std::string kSignInNotStarted(const std::string& why) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString("TwitterOAuth.kSignInNotStarted", "The sign-in could not start: <XXXXX>"), why);
}
// Begins in lower case because it is filled into the sentence of kSignInNotStarted; kNoAccessToken
// and kNoPictureLink are fragments of the same kind.
std::string kNoRequestToken() {
  return platform::SystemGetLocalizedString("TwitterOAuth.kNoRequestToken",
                                            "the service gave no request token. Try again later.");
}
std::string kSignInNotCompleted(const std::string& why) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString("TwitterOAuth.kSignInNotCompleted", "The sign-in did not complete: <XXXXX>"),
      why);
}
std::string kNoAccessToken() {
  return platform::SystemGetLocalizedString("TwitterOAuth.kNoAccessToken",
                                            "the service gave no access token. Try again later.");
}
std::string kPictureNotUploaded(const std::string& why) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString("TwitterOAuth.kPictureNotUploaded", "The picture was not uploaded: <XXXXX>"),
      why);
}
std::string kNoPictureLink(int64_t status) {
  return WebTransfer::FillIn(platform::SystemGetLocalizedString(
                                 "TwitterOAuth.kNoPictureLink",
                                 "the picture service gave no link (HTTP <XXXXX>). Nothing was posted; try again later."),
                             std::to_string(status));
}
std::string kNothingToPost() {
  return platform::SystemGetLocalizedString("TwitterOAuth.kNothingToPost",
                                            "There is nothing to post: write a message or add a picture.");
}
std::string kPostNotSent(const std::string& why) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString("TwitterOAuth.kPostNotSent", "The post was not sent: <XXXXX>"), why);
}
std::string kFavoritesNotImported(const std::string& why) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString("TwitterOAuth.kFavoritesNotImported", "The favorites were not imported: <XXXXX>"),
      why);
}

}  // namespace

const std::string& LastFailure() { return gFailure; }

bool CredentialsComplete() {
  return !gScreen_Name.empty() && !gOAuth_Verifier.empty() && !gOAuth_Access_Token.empty() &&
         !gOAuth_Access_Token_Secret.empty();
}

// The first draw gives v from 48 to 122. Values 58..79 become a random digit, 48..57 and 80..96 a
// random small letter, and 97..122 are the letters a to z already. The result holds only digits
// and small letters, so percent-encoding leaves it unchanged; a count below 1 is taken as 1.
std::string RandomString(int count) {
  if (count < 1) count = 1;
  std::string out;
  out.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    int v = 48 + Draw(75);
    if (v >= 58 && v <= 79) {
      out += static_cast<char>('0' + Draw(10));
    } else if (v < 97) {
      out += static_cast<char>('a' + Draw(26));
    } else {
      out += static_cast<char>(v);
    }
  }
  return out;
}

std::string MakeTimeStamp() { return std::to_string(static_cast<long long>(std::time(nullptr))); }

// Parameters, base string and signing key all use this one encoding. OAuth 1.0 fixes which
// characters stay plain, so a different encoder here would make the service compute another
// signature.
std::string PercentEncode(const std::string& value) { return platform::EncodeURLComponent(value); }

std::string SignatureOf(const std::string& baseString, const std::string& consumerSecret,
                        const std::string& tokenSecret) {
  // The "&" stays even when there is no token secret yet: RequestToken passes an empty one, and
  // the consumer secret "cs" then gives the key "cs&".
  const std::string key = PercentEncode(consumerSecret) + "&" + PercentEncode(tokenSecret);
  return platform::EncodeBase64(plugins::HMAC_SHA1MBS(key, baseString));
}

// OAuth 1.0 signs the parameters sorted by name, and they are appended here in that order. The
// leading part must hold names that sort before "oauth_", the trailing part names that sort after
// it, such as "status"; both must arrive already encoded.
SignedParts Sign(const std::string& method, const std::string& address, const std::string& token,
                 const std::string& tokenSecret, const std::string& leading, const std::string& trailing,
                 bool withVerifier, const std::string& nonce, const std::string& timestamp) {
  SignedParts parts;
  parts.nonce = nonce;
  parts.timestamp = timestamp;
  std::string& p = parts.parameters;
  if (!leading.empty()) p += leading + "&";
  p += "oauth_consumer_key=" + PercentEncode(gConsumer_Key);
  p += "&oauth_nonce=" + PercentEncode(nonce);
  p += "&oauth_signature_method=HMAC-SHA1";
  p += "&oauth_timestamp=" + PercentEncode(timestamp);
  if (!token.empty()) p += "&oauth_token=" + PercentEncode(token);
  if (withVerifier) p += "&oauth_verifier=" + PercentEncode(gOAuth_Verifier);
  p += "&oauth_version=1.0";
  if (!trailing.empty()) p += "&" + trailing;
  // Each value was encoded once when p was built and is encoded again here with p as a whole, as
  // the standard requires: a space in a status is %20 in the URL and %2520 in the base string.
  parts.baseString = platform::TextUpper(method) + "&" + PercentEncode(address) + "&" + PercentEncode(p);
  parts.signature = SignatureOf(parts.baseString, gConsumer_Secret, tokenSecret);
  return parts;
}

std::string ReplyValue(const std::string& reply, const std::string& key) {
  // The "=" in the marker keeps "oauth_token" from matching "oauth_token_secret". From
  // "oauth_token=ab&oauth_token_secret=cd" the two keys give "ab" and "cd"; a missing key gives an
  // empty text. Values are not percent-decoded.
  const std::string marker = key + "=";
  size_t at = reply.find(marker);
  if (at == std::string::npos) return "";
  at += marker.size();
  size_t end = reply.find('&', at);
  std::string value = reply.substr(at, end == std::string::npos ? std::string::npos : end - at);
  // A reply's line end is no part of the value.
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}

std::shared_ptr<TwiterCURL> RequestToken() {
  const std::string address = gTwitter_Api_Url + "/oauth/request_token";
  SignedParts parts = Sign("GET", address, "", "", "", "", false, RandomString(32), MakeTimeStamp());
  // The proxy settings have to be loaded before MakeRequest, which applies them to the request.
  if (!RavNetInfo::gLoad) RavNetInfo::ReadHttpProxy();
  auto request = MakeRequest<TwiterCURL>(SignedURL(address, parts), "GET",
                                         {"Content-Type: application/x-www-form-urlencoded"});
  gOAuth_Request_Token.clear();
  gOAuth_Request_Token_Secret.clear();
  gFailure.clear();
  gOAuthStatus = request->Perform();
  if (gOAuthStatus != 0 || !Success2xx(*request)) {
    platform::DebugLog("RequestToken: no request token (transfer " + std::to_string(gOAuthStatus) + ", HTTP " +
                       std::to_string(request->ResponseCode()) + ")");
    // The user's own cancel is told nothing.
    if (!request->Aborted()) gFailure = kSignInNotStarted(WebTransfer::FailureOf(*request, gOAuthStatus));
    return request;
  }
  gOAuth_Request_Token = ReplyValue(request->output, "oauth_token");
  gOAuth_Request_Token_Secret = ReplyValue(request->output, "oauth_token_secret");
  if (gOAuth_Request_Token.empty() || gOAuth_Request_Token_Secret.empty())
    gFailure = kSignInNotStarted(kNoRequestToken());
  return request;
}

// Overwrites the active account with what the reply holds, which is nothing after an HTTP error.
// ExchangePin saves the old values and puts them back; it also sets gOAuth_Verifier to the PIN
// beforehand, since Sign reads it from there.
std::shared_ptr<TwiterCURL> AccessToken() {
  const std::string address = gTwitter_Api_Url + "/oauth/access_token";
  SignedParts parts = Sign("POST", address, gOAuth_Request_Token, gOAuth_Request_Token_Secret, "", "", true,
                           RandomString(32), MakeTimeStamp());
  if (!RavNetInfo::gLoad) RavNetInfo::ReadHttpProxy();
  auto request = MakeRequest<TwiterCURL>(SignedURL(address, parts), "POST",
                                         {"Content-Type: application/x-www-form-urlencoded"});
  gOAuthStatus = request->Perform();
  // An error page is treated as an empty reply, so no part of it can end up as a token or a name.
  const std::string& reply = Success2xx(*request) ? request->output : std::string();
  gOAuth_Access_Token = ReplyValue(reply, "oauth_token");
  gOAuth_Access_Token_Secret = ReplyValue(reply, "oauth_token_secret");
  gScreen_Name = ReplyValue(reply, "screen_name");
  return request;
}

bool ExchangePin(const std::string& pin) {
  gFailure.clear();
  // A request token is good for one exchange: a second PIN for it (a page loaded again) asks nothing.
  if (gOAuth_Request_Token.empty() || pin.empty()) return false;
  // The account in use until the new one is granted.
  const std::string name = gScreen_Name, verifier = gOAuth_Verifier, token = gOAuth_Access_Token,
                    secret = gOAuth_Access_Token_Secret;
  gOAuth_Verifier = pin;
  auto request = AccessToken();
  // Cleared before the outcome is looked at: after a failure too, a new RequestToken is needed.
  gOAuth_Request_Token.clear();
  gOAuth_Request_Token_Secret.clear();
  if (gOAuthStatus == 0 && Success2xx(*request) && !gScreen_Name.empty() && !gOAuth_Access_Token.empty() &&
      !gOAuth_Access_Token_Secret.empty()) {
    RavNetInfo::SetTwitterInfo(gScreen_Name, gOAuth_Verifier, gOAuth_Access_Token, gOAuth_Access_Token_Secret, true);
    return true;
  }
  platform::DebugLog("AccessToken: the sign-in did not complete (transfer " + std::to_string(gOAuthStatus) +
                     ", HTTP " + std::to_string(request->ResponseCode()) + "); nothing is stored");
  const std::string why = WebTransfer::FailureOf(*request, gOAuthStatus);
  if (!request->Aborted()) gFailure = kSignInNotCompleted(why.empty() ? kNoAccessToken() : why);
  // Nothing half-made stays in the active credentials: the account in use stays.
  gScreen_Name = name;
  gOAuth_Verifier = verifier;
  gOAuth_Access_Token = token;
  gOAuth_Access_Token_Secret = secret;
  return false;
}

std::shared_ptr<TwiterCURL> GetTwitterCURL(const std::string& method, const std::string& address,
                                           const std::string& leading, const std::string& trailing) {
  SignedParts parts = Sign(method, address, gOAuth_Access_Token, gOAuth_Access_Token_Secret, leading, trailing,
                           false, RandomString(32), MakeTimeStamp());
  return MakeRequest<TwiterCURL>(SignedURL(address, parts), method, {"Content-Type: text/xml"});
}

std::string GetOAuthPin(const std::string& html) {
  const std::string lower = "<div id=\"oauth_pin\">";
  // Two spellings of the tag are accepted, the second in capitals and without quotes. Line ends
  // and tabs go before the search; spaces are removed only from the block found, since the marker
  // itself contains one.
  const std::string marker = html.find(lower) != std::string::npos ? lower : "<DIV id=oauth_pin>";
  std::string page;
  page.reserve(html.size());
  for (char c : html) {
    if (c != '\r' && c != '\n' && c != '\t') page += c;
  }
  size_t at = page.find(marker);
  if (at == std::string::npos) return "";
  at += marker.size();
  size_t end = page.find("</div>", at);
  std::string pin = page.substr(at, end == std::string::npos ? std::string::npos : end - at);
  std::string compact;
  for (char c : pin) {
    if (c != ' ') compact += c;
  }
  size_t code = compact.find("<code>");
  if (code != std::string::npos) {
    code += 6;
    size_t close = compact.find("</code>", code);
    compact = compact.substr(code, close == std::string::npos ? std::string::npos : close - code);
  }
  return compact;
}

bool DoTweet(const std::string& message, const platform::FolderItemPtr& picture, int variant) {
  gFailure.clear();
  std::string text = message;
  if (picture) {
    // The message travels with the upload, and text is then replaced by what the picture service
    // answers: its text, a space and the picture's link.
    auto upload = GetTwitPicCURL(picture, text, variant);
    gOAuthStatus = upload->Perform();
    text = GetPostMsgV2(upload->result);
    if (text.empty()) {
      platform::DebugLog("DoTweet: the picture upload gave no link (transfer " + std::to_string(gOAuthStatus) +
                         ", HTTP " + std::to_string(upload->ResponseCode()) + ")");
      if (!upload->Aborted())
        gFailure = kPictureNotUploaded(gOAuthStatus != 0 || upload->Refused()
                                           ? WebTransfer::FailureOf(*upload, gOAuthStatus)
                                           : kNoPictureLink(upload->ResponseCode()));
      return false;
    }
  }
  if (text.empty()) {
    gFailure = kNothingToPost();
    return false;
  }
  // The status is passed as the trailing part, so it is signed and travels in the URL's query.
  auto update = GetTwitterCURL("POST", gTwitter_Web_Url + "/statuses/update.xml", "", "status=" + PercentEncode(text));
  gOAuthStatus = update->Perform();
  if (gOAuthStatus == 0 && Success2xx(*update)) return true;
  platform::DebugLog("DoTweet: the update was not taken (transfer " + std::to_string(gOAuthStatus) + ", HTTP " +
                     std::to_string(update->ResponseCode()) + ")");
  if (!update->Aborted()) gFailure = kPostNotSent(WebTransfer::FailureOf(*update, gOAuthStatus));
  return false;
}

std::shared_ptr<TwitPicUpCURL> GetTwitPicCURL(const platform::FolderItemPtr& picture, const std::string& message,
                                              int) {
  return GetTwitPicCURLV2(picture, message);
}

// Signs a GET that is not sent here: the header goes out with the upload, so that the picture
// service can have the account confirmed without getting its secrets. The header repeats the nonce
// and timestamp given to Sign; a difference between the two would break the signature.
std::string VerifyCredentialsHeader(const std::string& nonce, const std::string& timestamp) {
  const std::string address = gTwitter_Secure_Api_Url + "/1/account/verify_credentials.json";
  SignedParts parts =
      Sign("GET", address, gOAuth_Access_Token, gOAuth_Access_Token_Secret, "", "", false, nonce, timestamp);
  auto item = [](const std::string& name, const std::string& value) { return name + "=\"" + value + "\""; };
  return "X-Verify-Credentials-Authorization: OAuth " + item("realm", gTwitter_Api_Url + "/") + ", " +
         item("oauth_consumer_key", PercentEncode(gConsumer_Key)) + ", " +
         item("oauth_signature_method", "HMAC-SHA1") + ", " +
         item("oauth_token", PercentEncode(gOAuth_Access_Token)) + ", " +
         item("oauth_timestamp", PercentEncode(timestamp)) + ", " + item("oauth_nonce", PercentEncode(nonce)) +
         ", " + item("oauth_version", "1.0") + ", " +
         // The signature is encoded once, as any verifier of the header expects.
         item("oauth_signature", PercentEncode(parts.signature));
}

std::shared_ptr<TwitPicUpCURL> GetTwitPicCURLV2(const platform::FolderItemPtr& picture, const std::string& message) {
  const std::string header = VerifyCredentialsHeader(RandomString(32), MakeTimeStamp());
  const std::string provider = gTwitter_Secure_Api_Url + "/1/account/verify_credentials.json";
  auto request = MakeRequest<TwitPicUpCURL>(gTwitPic_Api_Url + "/2/upload.json", "POST",
                                            {header, "X-Auth-Service-Provider: " + provider});
  // The picture service checks the signed header at that address.
  RequireHttps(*request, provider);
  request->FormAddField("key", gTwitPic_Api_Key);
  request->FormAddFile("media", picture ? picture->NativePath() : std::string());
  if (!message.empty()) request->FormAddField("message", message);
  request->FormFinish();
  return request;
}

std::string GetPostMsgV2(const std::string& reply) {
  // After a failed transfer the reply may be cut short, so it is not parsed.
  if (gOAuthStatus != 0) return "";
  std::string error;
  auto root = plugins::JSONMBS::Parse(reply, &error);
  if (!root) platform::DebugLog("GetPostMsgV2: the reply is not read (" + error + ")");
  if (!root || !root->IsObject()) return "";
  std::string text, link;
  // The reader has undone the JSON escapes already; they are not decoded a second time.
  for (auto member = root->ChildNode(); member; member = member->NextNode()) {
    // Only direct members of the root object count, and a repeated name leaves its last value. The
    // link decides: text alone gives an empty result, on which DoTweet stops before posting.
    if (member->Name() == "text") text = member->ValueString();
    if (member->Name() == "url") link = member->ValueString();
  }
  if (link.empty()) return "";
  std::string status = text + " " + link;
  ReplaceAll(status, "\\/", "/");
  return status;
}

std::string DecodeUnicodeString(const std::string& text) {
  if (text.find("\\u") == std::string::npos && text.find("\\U") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    int32_t c = Escape(text, i);
    if (c < 0) {
      out += text[i++];
      continue;
    }
    i += 6;
    // Characters above U+FFFF are written as two escapes. In hexadecimal, D83D and DE00 give 10000
    // + F400 (3D shifted left by ten bits) + 200 = 1F600. A first half without its partner becomes
    // U+FFFD, and the escape after it is read by itself in the next round.
    if (c >= 0xD800 && c <= 0xDBFF) {
      int32_t low = Escape(text, i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 6;
        platform::AppendUTF8(out, 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (static_cast<uint32_t>(low) - 0xDC00));
        continue;
      }
      c = 0xFFFD;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    platform::AppendUTF8(out, static_cast<uint32_t>(c));
  }
  return out;
}

void DoFavorites() {
  gFailure.clear();
  auto request = GetTwitterCURL("GET", gTwitter_Api_Url + "/1/favorites.atom", "", "");
  gOAuthStatus = request->Perform();
  if (gOAuthStatus != 0) {
    if (!request->Aborted()) gFailure = kFavoritesNotImported(WebTransfer::FailureOf(*request, gOAuthStatus));
    // A request that never went out or that the user cancelled says nothing of the account.
    if (request->Refused() || request->Aborted()) return;
    // A failed transfer drops the credentials in memory, so CredentialsComplete is false from here
    // on. The screen name stays. An HTTP error, handled below, keeps them all.
    gOAuth_Verifier.clear();
    gOAuth_Access_Token.clear();
    gOAuth_Access_Token_Secret.clear();
    return;
  }
  if (!Success2xx(*request)) {
    platform::DebugLog("DoFavorites: HTTP " + std::to_string(request->ResponseCode()) + "; nothing imported");
    gFailure = kFavoritesNotImported(WebTransfer::FailureOf(*request, gOAuthStatus));
    return;
  }
  ConvTwitterATM2HTML(platform::ReplaceLineEndings(request->output, platform::EndOfLineText()));
}

// Cuts the feed into entries by text search, without an XML parser, and makes one job for each.
// The returned text is empty in each case; the work lies in the jobs it starts.
std::string ConvTwitterATM2HTML(const std::string& feed) {
  const std::string entryMark = "<entry>";
  const std::string contentMark = "<content type=\"html\">";
  std::vector<std::shared_ptr<SnapquilModule::DataAddThread>> jobs;
  size_t at = feed.find(entryMark);
  while (at != std::string::npos) {
    if (static_cast<int>(jobs.size()) >= kMaxFavorites) {
      platform::DebugLog("ConvTwitterATM2HTML: only the first " + std::to_string(kMaxFavorites) + " entries are taken");
      break;
    }
    at += entryMark.size();
    size_t next = feed.find(entryMark, at);
    size_t close = feed.find("</entry>", at);
    // npos is the largest size_t, so the entry ends at whichever mark comes first and a missing
    // one has no effect. With neither, the entry runs to the end of the feed.
    size_t end = std::min(close, next);
    std::string entry = feed.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string content;
    size_t c = entry.find(contentMark);
    if (c != std::string::npos) {
      c += contentMark.size();
      size_t ce = entry.find("</content>", c);
      content = entry.substr(c, ce == std::string::npos ? std::string::npos : ce - c);
    }
    // The feed carries its HTML escaped, so it is decoded before it is stored. An entry without
    // content still gets a job, made from an empty text.
    jobs.push_back(std::make_shared<SnapquilModule::DataAddThread>(
        DataValue(plugins::DecodingFromHTMLMBS(content)), "", "", "", "", ""));
    at = next;
  }
  // No job starts before the whole feed is cut up. They start from the last entry to the first, so
  // the feed's first entry comes last.
  for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) (*it)->Start();
  return "";
}

// Account, request token and status return to their start values; the keys and base addresses stay
// as they are.
void ResetForTests() {
  gScreen_Name.clear();
  gOAuth_Verifier.clear();
  gOAuth_Access_Token.clear();
  gOAuth_Access_Token_Secret.clear();
  gOAuth_Request_Token.clear();
  gOAuth_Request_Token_Secret.clear();
  gOAuthStatus = 0;
}

}  // namespace TwitterOAuth
