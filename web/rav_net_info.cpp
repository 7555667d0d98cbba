#include "web/rav_net_info.h"

#include <map>

#include "platform/html_viewer.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/secret_store.h"
#include "platform/streams.h"
#include "platform/thread.h"
#include "plugins/curls_mbs.h"
#include "web/twitter_oauth.h"
#include "web/web_transfer.h"

namespace RavNetInfo {

bool gHttpProxyUse = false;
std::string gHttpProxyAdress;
int32_t gHttpProxyPort = 0;
std::string gHttpProxyName;
std::string gHttpProxyPassword;
bool gLoad = false;

namespace {
// The web views (sign-in and translation pages) take the web requests' proxy, read at each load.
const bool gWebViewProxyShared = (platform::SetWebViewProxySource([] {
  return platform::WebViewProxy{gHttpProxyUse, gHttpProxyAdress, gHttpProxyPort, gHttpProxyName, gHttpProxyPassword};
}), true);
}  // namespace

std::string gTargetAppName;
std::string gTwitterTargetAcount;
std::string gTwitterTargetVerifier;
std::string gTwitterTargetToken;
std::string gTwitterTargetSecret;
std::vector<std::string> gTwitterAcount;
std::vector<std::string> gTwitterVerifier;
std::vector<std::string> gTwitterToken;
std::vector<std::string> gTwitterSecret;

namespace {

constexpr const char* kTokenKind = "token";
constexpr const char* kTokenSecretKind = "token_secret";
constexpr const char* kProxyPasswordKind = "proxy_password";
// Settings files are a few lines; anything far larger is not one of ours.
constexpr size_t kMaxSettingsFile = 1 << 20;

// What this run knows the credential store holds, so unchanged secrets are not stored again.
std::map<std::string, std::string> gKnownSecrets;
// Secrets an older file held in clear that no keyring has taken yet (by SecretKey): they stay in
// their file until one does, so no account and no proxy password is lost for want of a keyring.
std::map<std::string, std::string> gClearSecrets;
// Where the last write of the accounts file left each account's tokens.
std::map<std::string, SecretsKept> gAccountSecrets;
bool gToldAccountsInClear = false;
bool gToldProxyInClear = false;

std::string SecretKey(const std::string& app, const std::string& account, const std::string& kind) {
  return app + '\n' + account + '\n' + kind;
}

std::string LookupSecret(const std::string& app, const std::string& account, const std::string& kind) {
  std::string value = platform::SecretStore::Lookup(app, account, kind);
  if (!value.empty()) gKnownSecrets[SecretKey(app, account, kind)] = value;
  return value;
}

bool StoreSecret(const std::string& app, const std::string& account, const std::string& kind,
                 const std::string& value) {
  const std::string key = SecretKey(app, account, kind);
  auto it = gKnownSecrets.find(key);
  if (it != gKnownSecrets.end() && it->second == value) return true;
  if (!platform::SecretStore::Store(app, account, kind, value)) return false;
  if (value.empty()) {
    gKnownSecrets.erase(key);
  } else {
    gKnownSecrets[key] = value;
  }
  return true;
}

void ClearSecret(const std::string& app, const std::string& account, const std::string& kind) {
  gKnownSecrets.erase(SecretKey(app, account, kind));
  platform::SecretStore::Clear(app, account, kind);
}

// The lines of a settings file (LF, CRLF or CR); false when it is missing or cannot be read.
bool ReadLines(const platform::FolderItemPtr& file, std::vector<std::string>& lines) {
  if (!file || !file->IsRegularFile()) return false;
  if (file->Length() > static_cast<int64_t>(kMaxSettingsFile)) {
    platform::DebugLog("RavNetInfo: " + file->Name() + " is too large to be a settings file");
    return false;
  }
  std::string text;
  try {
    text = platform::ReadWholeFile(file->NativePath());
  } catch (const std::exception&) {
    return false;
  }
  lines.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, end - pos));
    pos = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return true;
}

// Line k of the file, "" past its end (a file that ends early reads as empty lines).
const std::string& Line(const std::vector<std::string>& lines, size_t k) {
  static const std::string empty;
  return k < lines.size() ? lines[k] : empty;
}

// The decimal number at the start of the text as a whole number (a fraction is cut off); 0 when
// the text does not begin with one. Beyond the 32-bit range it stops at the range's end.
int64_t LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t value = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    if (value < (int64_t{1} << 32)) value = value * 10 + (text[i] - '0');
  }
  if (!any) return 0;
  value = negative ? -value : value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return value;
}

// Writes the lines through a temporary file renamed over the old one; false when that failed (the
// old file is unchanged then).
bool WriteLines(const platform::FolderItemPtr& file, const std::vector<std::string>& lines, const char* routine) {
  if (!file) return false;
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  try {
    platform::WriteFileAtomically(file->NativePath(), text, 0600);
  } catch (const std::exception&) {
    platform::DebugLog(routine);
    return false;
  }
  return true;
}

// A value for a line of the files: no line break may split it.
std::string OneLine(const std::string& value) {
  std::string out;
  for (char c : value) out += (c == '\r' || c == '\n') ? ' ' : c;
  return out;
}

// Remembers a secret that a settings file held in clear.
void NoteClearSecret(const std::string& app, const std::string& account, const std::string& kind,
                     const std::string& value) {
  if (!value.empty()) gClearSecrets[SecretKey(app, account, kind)] = value;
}

// The line of a secret in its settings file: empty once the credential store holds it (an empty
// value is no reason to drop what the store holds); the value itself while an older file held it in
// clear and no keyring takes it. how tells where the secret is kept then.
std::string SecretLine(const std::string& app, const std::string& account, const std::string& kind,
                       const std::string& value, SecretsKept& how) {
  if (value.empty()) return "";
  const std::string key = SecretKey(app, account, kind);
  if (StoreSecret(app, account, kind, value)) {
    gClearSecrets.erase(key);
    return "";
  }
  auto clear = gClearSecrets.find(key);
  if (clear != gClearSecrets.end() && clear->second == value) {
    if (how == SecretsKept::Keyring) how = SecretsKept::ClearFile;
    return OneLine(value);
  }
  how = SecretsKept::ThisRunOnly;
  return "";
}

}  // namespace

platform::FolderItemPtr GetRaveloInternetFolder() {
  platform::FolderItemPtr prefs = platform::SpecialFolder::Preferences();
  if (!prefs) return nullptr;
  prefs->CreateAsFolder();
  platform::FolderItemPtr ravelo = prefs->Child("Ravelo Utilities");
  if (!ravelo) return nullptr;
  ravelo->CreateAsFolder();
  platform::FolderItemPtr internet = ravelo->Child("Internet");
  if (!internet) return nullptr;
  internet->CreateAsFolder();
  return internet;
}

platform::FolderItemPtr GetRaveloInternetSettingFile(const std::string& fileName, const std::string& subfolder) {
  platform::FolderItemPtr folder = GetRaveloInternetFolder();
  if (!folder) return nullptr;
  if (!subfolder.empty()) {
    folder = folder->Child(subfolder);
    if (!folder) return nullptr;
    folder->CreateAsFolder();
  }
  return folder->Child(fileName + ".txt");
}

int32_t NumberAtStart(const std::string& text) { return static_cast<int32_t>(LeadingNumber(text)); }

bool StrToBool(const std::string& text) { return text == "true" || text == "1" || text == "yes"; }

std::string BoolToStr(bool value) { return value ? "true" : "false"; }

void ReadHttpProxy() {
  platform::FolderItemPtr file = GetRaveloInternetSettingFile("HttpProxy", "");
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) return;
  gHttpProxyUse = StrToBool(Line(lines, 0));
  gHttpProxyAdress = Line(lines, 1);
  gHttpProxyPort = static_cast<int32_t>(LeadingNumber(Line(lines, 2)));
  gHttpProxyName = Line(lines, 3);
  const std::string& clear = Line(lines, 4);
  gLoad = true;
  if (clear.empty()) {
    gHttpProxyPassword = LookupSecret(kProxySecretApp, "", kProxyPasswordKind);
    return;
  }
  // An older file holds the password itself: it moves to the credential store, and the file is
  // rewritten without it at once; without a keyring it stays in the file.
  gHttpProxyPassword = clear;
  NoteClearSecret(kProxySecretApp, "", kProxyPasswordKind, clear);
  WriteHttpProxy();
}

void WriteHttpProxy() {
  platform::FolderItemPtr file = GetRaveloInternetSettingFile("HttpProxy", "");
  if (!file) return;
  SecretsKept how = SecretsKept::Keyring;
  std::string passwordLine;
  if (gHttpProxyPassword.empty()) {
    StoreSecret(kProxySecretApp, "", kProxyPasswordKind, "");  // no password: no entry
  } else {
    passwordLine = SecretLine(kProxySecretApp, "", kProxyPasswordKind, gHttpProxyPassword, how);
  }
  if (!WriteLines(file,
                  {BoolToStr(gHttpProxyUse), OneLine(gHttpProxyAdress), std::to_string(gHttpProxyPort),
                   OneLine(gHttpProxyName), passwordLine},
                  "WriteHttpProxy")) {
    return;
  }
  if (how == SecretsKept::ClearFile && !gToldProxyInClear) {
    gToldProxyInClear = true;
    platform::DebugLog("RavNetInfo: no keyring answers, so the proxy password stays in the clear file " +
                       file->NativePath() + " until one does");
  }
}

namespace {
// The stored and the active account, with their tokens, forgotten.
void ClearTwitterAccounts() {
  gTwitterTargetAcount.clear();
  gTwitterTargetVerifier.clear();
  gTwitterTargetToken.clear();
  gTwitterTargetSecret.clear();
  gTwitterAcount.clear();
  gTwitterVerifier.clear();
  gTwitterToken.clear();
  gTwitterSecret.clear();
}
}  // namespace

void ReadTwitterInfo(const std::string& targetAppName) {
  ClearTwitterAccounts();
  gTargetAppName = targetAppName;
  platform::FolderItemPtr file = GetRaveloInternetSettingFile(targetAppName, "Twitter");
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) return;
  gTwitterTargetAcount = Line(lines, 0);
  gTwitterTargetVerifier = Line(lines, 1);
  gTwitterTargetToken = Line(lines, 2);
  gTwitterTargetSecret = Line(lines, 3);
  const int64_t upper = LeadingNumber(Line(lines, 4));
  // The announced count is trusted only as far as the file goes.
  for (int64_t k = 0; k <= upper && 5 + 4 * static_cast<size_t>(k) < lines.size(); ++k) {
    const size_t at = 5 + 4 * static_cast<size_t>(k);
    gTwitterAcount.push_back(Line(lines, at));
    gTwitterVerifier.push_back(Line(lines, at + 1));
    gTwitterToken.push_back(Line(lines, at + 2));
    gTwitterSecret.push_back(Line(lines, at + 3));
  }
  bool clearSecrets = false;
  auto noteClear = [&](const std::string& name, const std::string& token, const std::string& secret) {
    clearSecrets = clearSecrets || !token.empty() || !secret.empty();
    if (name.empty()) return;
    NoteClearSecret(targetAppName, name, kTokenKind, token);
    NoteClearSecret(targetAppName, name, kTokenSecretKind, secret);
  };
  noteClear(gTwitterTargetAcount, gTwitterTargetToken, gTwitterTargetSecret);
  for (size_t i = 0; i < gTwitterAcount.size(); ++i) noteClear(gTwitterAcount[i], gTwitterToken[i], gTwitterSecret[i]);
  auto fill = [&](const std::string& name, std::string& token, std::string& secret) {
    if (name.empty()) return;
    if (token.empty()) token = LookupSecret(targetAppName, name, kTokenKind);
    if (secret.empty()) secret = LookupSecret(targetAppName, name, kTokenSecretKind);
  };
  fill(gTwitterTargetAcount, gTwitterTargetToken, gTwitterTargetSecret);
  for (size_t i = 0; i < gTwitterAcount.size(); ++i) fill(gTwitterAcount[i], gTwitterToken[i], gTwitterSecret[i]);
  // An older file holds tokens in clear: they move to the credential store and the file is
  // rewritten without them at once; those that no keyring takes stay in the file.
  if (clearSecrets) WriteTwitterInfo(targetAppName);
}

void WriteTwitterInfo(const std::string& targetAppName) {
  gTargetAppName = targetAppName;
  platform::FolderItemPtr file = GetRaveloInternetSettingFile(targetAppName, "Twitter");
  if (!file) return;
  // The secrets go to the credential store first; their lines stay empty unless no keyring takes
  // a secret that the file held in clear already.
  std::map<std::string, SecretsKept> kept;
  std::vector<std::string> lines;
  auto account = [&](const std::string& name, const std::string& verifier, const std::string& token,
                     const std::string& secret) {
    lines.push_back(OneLine(name));
    lines.push_back(OneLine(verifier));
    if (name.empty()) {  // an account without a screen name has no entry
      lines.insert(lines.end(), {"", ""});
      return;
    }
    SecretsKept how = kept.count(name) ? kept[name] : SecretsKept::Keyring;
    lines.push_back(SecretLine(targetAppName, name, kTokenKind, token, how));
    lines.push_back(SecretLine(targetAppName, name, kTokenSecretKind, secret, how));
    kept[name] = how;
  };
  account(gTwitterTargetAcount, gTwitterTargetVerifier, gTwitterTargetToken, gTwitterTargetSecret);
  lines.push_back(std::to_string(static_cast<int64_t>(gTwitterAcount.size()) - 1));
  for (size_t i = 0; i < gTwitterAcount.size(); ++i)
    account(gTwitterAcount[i], gTwitterVerifier[i], gTwitterToken[i], gTwitterSecret[i]);
  if (!WriteLines(file, lines, "WriteTwitterInfo")) return;
  gAccountSecrets = kept;
  for (const auto& [name, how] : kept) {
    if (how != SecretsKept::ClearFile || gToldAccountsInClear) continue;
    gToldAccountsInClear = true;
    platform::DebugLog("RavNetInfo: no keyring answers, so the account tokens stay in the clear file " +
                       file->NativePath() + " until one does");
  }
}

SecretsKept AccountSecretsKept(const std::string& screenName) {
  auto it = gAccountSecrets.find(screenName);
  return it == gAccountSecrets.end() ? SecretsKept::Keyring : it->second;
}

std::string AccountWhoseSecretsAre(SecretsKept how) {
  for (const std::string& name : gTwitterAcount)
    if (!name.empty() && AccountSecretsKept(name) == how) return name;
  return "";
}

void GetTwitterInfo(std::string& screenName, std::string& verifier, std::string& token, std::string& secret) {
  if (gTwitterAcount.empty()) {
    screenName.clear();
    verifier.clear();
    token.clear();
    secret.clear();
    return;
  }
  screenName = gTwitterTargetAcount;
  verifier = gTwitterTargetVerifier;
  token = gTwitterTargetToken;
  secret = gTwitterTargetSecret;
}

void SetTwitterInfo(const std::string& screenName, const std::string& verifier, const std::string& token,
                    const std::string& secret, bool save) {
  // Copies first: the arguments may be the very values replaced below.
  const std::string name = screenName, pin = verifier, tok = token, sec = secret;
  gTwitterTargetAcount = name;
  gTwitterTargetVerifier = pin;
  gTwitterTargetToken = tok;
  gTwitterTargetSecret = sec;
  bool found = false;
  for (size_t i = 0; i < gTwitterAcount.size(); ++i) {
    platform::Yield();
    if (gTwitterAcount[i] == name) {
      gTwitterVerifier[i] = pin;
      gTwitterToken[i] = tok;
      gTwitterSecret[i] = sec;
      found = true;
      break;
    }
  }
  if (!found && !name.empty() && !pin.empty() && !tok.empty() && !sec.empty()) {
    gTwitterAcount.push_back(name);
    gTwitterVerifier.push_back(pin);
    gTwitterToken.push_back(tok);
    gTwitterSecret.push_back(sec);
  }
  if (save) WriteTwitterInfo(gTargetAppName);
}

void SetTwitterInfo(int32_t index) {
  if (gTwitterAcount.empty()) {
    SetTwitterInfo("", "", "", "", true);
    return;
  }
  size_t i = index < 0 || static_cast<size_t>(index) >= gTwitterAcount.size() ? 0 : static_cast<size_t>(index);
  SetTwitterInfo(gTwitterAcount[i], gTwitterVerifier[i], gTwitterToken[i], gTwitterSecret[i], true);
}

void SetTwitterInfo(const std::string& screenName, bool) {
  for (size_t i = 0; i < gTwitterAcount.size(); ++i) {
    platform::Yield();
    if (i < gTwitterAcount.size() && gTwitterAcount[i] == screenName) {
      SetTwitterInfo(static_cast<int32_t>(i));
      GetTwitterInfo(TwitterOAuth::gScreen_Name, TwitterOAuth::gOAuth_Verifier, TwitterOAuth::gOAuth_Access_Token,
                     TwitterOAuth::gOAuth_Access_Token_Secret);
      return;
    }
  }
}

void DeleteTwitterInfo(const std::string& screenName) {
  const std::string name = screenName;
  for (size_t i = gTwitterAcount.size(); i-- > 0;) {
    platform::Yield();
    if (i < gTwitterAcount.size() && gTwitterAcount[i] == name) {
      gTwitterAcount.erase(gTwitterAcount.begin() + static_cast<std::ptrdiff_t>(i));
      gTwitterVerifier.erase(gTwitterVerifier.begin() + static_cast<std::ptrdiff_t>(i));
      gTwitterToken.erase(gTwitterToken.begin() + static_cast<std::ptrdiff_t>(i));
      gTwitterSecret.erase(gTwitterSecret.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (!name.empty()) {
    ClearSecret(gTargetAppName, name, kTokenKind);
    ClearSecret(gTargetAppName, name, kTokenSecretKind);
  }
  SetTwitterInfo(0);
}

std::string GetTargetAppName() { return gTargetAppName; }

void ApplyProxy(plugins::CURLSMBS& request) {
  if (!gHttpProxyUse) return;
  // A proxy that cannot be used refuses the request: nothing goes direct behind the user's back.
  if (gHttpProxyAdress.find_first_not_of(" \t") == std::string::npos) {
    platform::DebugLog("RavNetInfo: the proxy is on but has no address; the request is not sent");
    request.Refuse(kProxyWithoutAddress());
    return;
  }
  if (gHttpProxyPort < 0 || gHttpProxyPort > 65535) {
    platform::DebugLog("RavNetInfo: proxy port " + std::to_string(gHttpProxyPort) +
                       " is outside 0..65535; the request is not sent");
    request.Refuse(kProxyPortOutOfRange(gHttpProxyPort));
    return;
  }
  request.OptionProxy = gHttpProxyAdress;
  request.OptionProxyPort = gHttpProxyPort;
  // The user name and password of an authenticating proxy.
  request.OptionProxyUsername = gHttpProxyName;
  request.OptionProxyPassword = gHttpProxyName.empty() ? std::string() : gHttpProxyPassword;
}

std::string kProxyWithoutAddress() {
  return platform::SystemGetLocalizedString(
      "RavNetInfo.kProxyWithoutAddress",
      "The proxy is switched on but has no address, so nothing was sent. Enter its address and port in the "
      "Proxy dialog (untick and tick \"Proxy\" beside the account), or untick \"Proxy\" to connect directly.");
}

std::string kProxyPortOutOfRange(int32_t port) {
  return WebTransfer::FillIn(
      platform::SystemGetLocalizedString(
          "RavNetInfo.kProxyPortOutOfRange",
          "The proxy's port <XXXXX> is no port (0 to 65535), so nothing was sent. Enter its port in the Proxy "
          "dialog (untick and tick \"Proxy\" beside the account), or untick \"Proxy\" to connect directly."),
      std::to_string(port));
}

void ResetForTests() {
  gHttpProxyUse = false;
  gHttpProxyAdress.clear();
  gHttpProxyPort = 0;
  gHttpProxyName.clear();
  gHttpProxyPassword.clear();
  gLoad = false;
  gTargetAppName.clear();
  ClearTwitterAccounts();
  gKnownSecrets.clear();
  gClearSecrets.clear();
  gAccountSecrets.clear();
  gToldAccountsInClear = gToldProxyInClear = false;
}

}  // namespace RavNetInfo
