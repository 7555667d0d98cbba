#include "web/rav_net_info.h"

#include "plugins/curls_mbs.h"

namespace RavNetInfo {

bool gHttpProxyUse = false;
std::string gHttpProxyAdress;
int32_t gHttpProxyPort = 0;
std::string gHttpProxyName;
std::string gHttpProxyPassword;
bool gLoad = false;
std::string gTargetAppName, gTwitterTargetAcount, gTwitterTargetVerifier, gTwitterTargetToken, gTwitterTargetSecret;
std::vector<std::string> gTwitterAcount, gTwitterVerifier, gTwitterToken, gTwitterSecret;

void ReadHttpProxy() {}
void WriteHttpProxy() {}
platform::FolderItemPtr GetRaveloInternetFolder() { return nullptr; }
platform::FolderItemPtr GetRaveloInternetSettingFile(const std::string&, const std::string&) { return nullptr; }
bool StrToBool(const std::string& text) { return text == "true" || text == "1" || text == "yes"; }
std::string BoolToStr(bool value) { return value ? "true" : "false"; }
void ReadTwitterInfo(const std::string& name) { gTargetAppName = name; }
void WriteTwitterInfo(const std::string& name) { gTargetAppName = name; }
void GetTwitterInfo(std::string& a, std::string& b, std::string& c, std::string& d) { a = b = c = d = ""; }
void SetTwitterInfo(const std::string&, const std::string&, const std::string&, const std::string&, bool) {}
void SetTwitterInfo(int32_t) {}
void SetTwitterInfo(const std::string&, bool) {}
void DeleteTwitterInfo(const std::string&) {}
std::string GetTargetAppName() { return gTargetAppName; }
void ApplyProxy(plugins::CURLSMBS&) {}
void ResetForTests() {}

}  // namespace RavNetInfo
