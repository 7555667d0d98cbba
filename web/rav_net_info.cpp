#include "web/rav_net_info.h"

#include <map>

#include "platform/log.h"
#include "platform/secret_store.h"
#include "platform/streams.h"
#include "platform/thread.h"
#include "plugins/curls_mbs.h"
#include "web/twitter_oauth.h"

namespace RavNetInfo {

bool gHttpProxyUse = false;
std::string gHttpProxyAdress;
int32_t gHttpProxyPort = 0;
std::string gHttpProxyName;
std::string gHttpProxyPassword;
bool gLoad = false;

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

// Stores the tokens of every account with a screen name; false when one could not be stored.
bool StoreAccountSecrets() {
  bool all = true;
  auto store = [&](const std::string& name, const std::string& token, const std::string& secret) {
    if (name.empty()) return;
    // An empty value is no reason to drop what the store holds: only a removal clears it.
    if (!token.empty()) all = StoreSecret(gTargetAppName, name, kTokenKind, token) && all;
    if (!secret.empty()) all = StoreSecret(gTargetAppName, name, kTokenSecretKind, secret) && all;
  };
  for (size_t i = 0; i < gTwitterAcount.size(); ++i) store(gTwitterAcount[i], gTwitterToken[i], gTwitterSecret[i]);
  store(gTwitterTargetAcount, gTwitterTargetToken, gTwitterTargetSecret);
  return all;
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
  // rewritten without it at once (only once the store has it).
  gHttpProxyPassword = clear;
  if (StoreSecret(kProxySecretApp, "", kProxyPasswordKind, gHttpProxyPassword)) WriteHttpProxy();
}

void WriteHttpProxy() {
  platform::FolderItemPtr file = GetRaveloInternetSettingFile("HttpProxy", "");
  if (!file) return;
  if (!WriteLines(file,
                  {BoolToStr(gHttpProxyUse), OneLine(gHttpProxyAdress), std::to_string(gHttpProxyPort),
                   OneLine(gHttpProxyName), ""},
                  "WriteHttpProxy")) {
    return;
  }
  StoreSecret(kProxySecretApp, "", kProxyPasswordKind, gHttpProxyPassword);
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
  bool clearSecrets = !gTwitterTargetToken.empty() || !gTwitterTargetSecret.empty();
  for (size_t i = 0; i < gTwitterAcount.size(); ++i) {
    clearSecrets = clearSecrets || !gTwitterToken[i].empty() || !gTwitterSecret[i].empty();
  }
  auto fill = [&](const std::string& name, std::string& token, std::string& secret) {
    if (name.empty()) return;
    if (token.empty()) token = LookupSecret(targetAppName, name, kTokenKind);
    if (secret.empty()) secret = LookupSecret(targetAppName, name, kTokenSecretKind);
  };
  fill(gTwitterTargetAcount, gTwitterTargetToken, gTwitterTargetSecret);
  for (size_t i = 0; i < gTwitterAcount.size(); ++i) fill(gTwitterAcount[i], gTwitterToken[i], gTwitterSecret[i]);
  // An older file holds tokens in clear: they move to the credential store and the file is
  // rewritten without them at once, but only when the store took every one of them.
  if (clearSecrets && StoreAccountSecrets()) WriteTwitterInfo(targetAppName);
}

void WriteTwitterInfo(const std::string& targetAppName) {
  gTargetAppName = targetAppName;
  platform::FolderItemPtr file = GetRaveloInternetSettingFile(targetAppName, "Twitter");
  if (!file) return;
  std::vector<std::string> lines = {OneLine(gTwitterTargetAcount), OneLine(gTwitterTargetVerifier), "", "",
                                    std::to_string(static_cast<int64_t>(gTwitterAcount.size()) - 1)};
  for (size_t i = 0; i < gTwitterAcount.size(); ++i) {
    lines.push_back(OneLine(gTwitterAcount[i]));
    lines.push_back(OneLine(gTwitterVerifier[i]));
    lines.push_back("");
    lines.push_back("");
  }
  if (!WriteLines(file, lines, "WriteTwitterInfo")) return;
  StoreAccountSecrets();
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
  if (gHttpProxyAdress.empty()) {
    platform::DebugLog("RavNetInfo: the proxy has no address; the request goes direct");
    return;
  }
  if (gHttpProxyPort < 0 || gHttpProxyPort > 65535) {
    platform::DebugLog("RavNetInfo: proxy port " + std::to_string(gHttpProxyPort) +
                       " is outside 0..65535; the request goes direct");
    return;
  }
  request.OptionProxy = gHttpProxyAdress;
  request.OptionProxyPort = gHttpProxyPort;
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
}

}  // namespace RavNetInfo
