#pragma once
// The internet settings store: the HTTP proxy of the web requests and the stored microblog
// accounts with one current account. Both live in text files below the Preferences folder, in
// "Ravelo Utilities"/"Internet" ("HttpProxy.txt", and "Twitter"/<target application>.txt); tokens,
// token secrets and the proxy password live in the secure credential store and their lines stay
// empty. A secret that an older file holds in clear moves there at once; while no keyring answers
// it stays in its file (said once in the log), so nothing is lost. Files are rewritten whole
// through a temporary file renamed over the old one.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace plugins {
class CURLSMBS;
}

namespace RavNetInfo {

extern bool gHttpProxyUse;
extern std::string gHttpProxyAdress;
extern int32_t gHttpProxyPort;
extern std::string gHttpProxyName;
extern std::string gHttpProxyPassword;
extern bool gLoad;

extern std::string gTargetAppName;
extern std::string gTwitterTargetAcount;
extern std::string gTwitterTargetVerifier;
extern std::string gTwitterTargetToken;
extern std::string gTwitterTargetSecret;
extern std::vector<std::string> gTwitterAcount;
extern std::vector<std::string> gTwitterVerifier;
extern std::vector<std::string> gTwitterToken;
extern std::vector<std::string> gTwitterSecret;

void ReadHttpProxy();
void WriteHttpProxy();
platform::FolderItemPtr GetRaveloInternetFolder();
platform::FolderItemPtr GetRaveloInternetSettingFile(const std::string& fileName, const std::string& subfolder);
bool StrToBool(const std::string& text);
// The decimal number at the start of a text as a whole number (a fraction cut off, the 32-bit
// range's end beyond it); 0 when the text does not begin with one. Port lines and fields read so.
int32_t NumberAtStart(const std::string& text);
std::string BoolToStr(bool value);

void ReadTwitterInfo(const std::string& targetAppName);
void WriteTwitterInfo(const std::string& targetAppName);
void GetTwitterInfo(std::string& screenName, std::string& verifier, std::string& token, std::string& secret);
// By values: sets the current account; updates the stored entry of that screen name or appends
// a new one (only when all four are non-empty); rewrites the file when save is true.
void SetTwitterInfo(const std::string& screenName, const std::string& verifier, const std::string& token,
                    const std::string& secret, bool save);
// By index: makes stored account `index` current (0 when past the end; clears the current
// account when none is stored) and rewrites the file.
void SetTwitterInfo(int32_t index);
// By screen name: makes that stored account current, rewrites the file and copies it into the
// OAuth client's credentials; an unknown name changes nothing. The flag has no effect.
void SetTwitterInfo(const std::string& screenName, bool flag);
void DeleteTwitterInfo(const std::string& screenName);
std::string GetTargetAppName();

// Applies the proxy to a request while the switch is on: address and port, and the user name
// and password when a name is set. A switch without an address, or a port outside 0..65535,
// refuses the request (CURLSMBS::Refuse, its text one of the two below) with a log line.
void ApplyProxy(plugins::CURLSMBS& request);
std::string kProxyWithoutAddress();
std::string kProxyPortOutOfRange(int32_t port);

// Where an account's tokens are kept: in the keyring; still in the clear accounts file (an older
// file held them so and no keyring answers; they move at the first write a keyring takes); or
// for this run only (no keyring took them, and they were never in a file).
enum class SecretsKept { Keyring, ClearFile, ThisRunOnly };
// As the last write of the accounts file left them (Keyring for an account it did not write).
SecretsKept AccountSecretsKept(const std::string& screenName);
// The first stored account that keeps its tokens so ("" when none).
std::string AccountWhoseSecretsAre(SecretsKept how);

// The secure credential store's application name of the proxy password entry.
inline constexpr const char* kProxySecretApp = "HttpProxy";

// Start values (tests).
void ResetForTests();

}  // namespace RavNetInfo
