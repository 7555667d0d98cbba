#include "web/web_init.h"

#include <cstdlib>

#include "core/installation_settings.h"
#include "platform/log.h"
#include "plugins/curls_mbs.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"

namespace SnapquilModule {

namespace {

int64_t Seconds(const std::string& key, int64_t fallback) {
  const std::string text = InstallationSetting(key);
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  return text.empty() || v <= 0 || (end && *end) ? fallback : v;
}

}  // namespace

// Installation settings (Resources/Installation.txt):
//   TwitterApiUrl, TwitterSecureApiUrl, TwitterWebUrl, TwitPicApiUrl: scheme and host, no "/" at the end
//   ConsumerKey, ConsumerSecret, TwitPicApiKey
//   ShortenerBaseUrl, ShortenerLogin, ShortenerApiKey
//   CAFile: certificates the web requests trust (empty: the system's)
//   HTTPConnectTimeout, HTTPTimeout: seconds (15 and 300 unless set)
//   HTTPLowSpeedTime: seconds a transfer may go below 1 byte per second before it ends (30 unless set)
//   HTTPDebugLog: "1" writes the HTTP library's informational text to the debug log
void InitWeb() {
  TwitterOAuth::gConsumer_Key = InstallationSetting("ConsumerKey");
  TwitterOAuth::gConsumer_Secret = InstallationSetting("ConsumerSecret");
  TwitterOAuth::gTwitPic_Api_Key = InstallationSetting("TwitPicApiKey");
  TwitterOAuth::gTwitter_Api_Url = InstallationSetting("TwitterApiUrl");
  TwitterOAuth::gTwitter_Secure_Api_Url = InstallationSetting("TwitterSecureApiUrl");
  TwitterOAuth::gTwitter_Web_Url = InstallationSetting("TwitterWebUrl");
  TwitterOAuth::gTwitPic_Api_Url = InstallationSetting("TwitPicApiUrl");
  // Signed requests carry their token in the address: over plain HTTP anyone on the way reads it.
  for (const char* key : {"TwitterApiUrl", "TwitterSecureApiUrl", "TwitterWebUrl", "TwitPicApiUrl", "ShortenerBaseUrl"}) {
    const std::string address = InstallationSetting(key);
    if (!address.empty() && address.rfind("https://", 0) != 0) {
      platform::DebugLog(std::string("InitWeb: the setting ") + key + " is no https address");
    }
  }
  plugins::CURLSMBS::SetDefaultCAFile(InstallationSetting("CAFile"));
  plugins::CURLSMBS::SetDefaultTimeouts(Seconds("HTTPConnectTimeout", 15) * 1000, Seconds("HTTPTimeout", 300) * 1000);
  plugins::CURLSMBS::SetDefaultLowSpeedTime(Seconds("HTTPLowSpeedTime", 30));
  plugins::CURLSMBS::SetDebugLogging(InstallationSetting("HTTPDebugLog") == "1");

  RavNetInfo::ReadHttpProxy();
  RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
  RavNetInfo::GetTwitterInfo(TwitterOAuth::gScreen_Name, TwitterOAuth::gOAuth_Verifier,
                             TwitterOAuth::gOAuth_Access_Token, TwitterOAuth::gOAuth_Access_Token_Secret);
}

}  // namespace SnapquilModule
