/*
 * Runs the web services as a Python process, points the client at it and reads back what it was
 * sent. A test makes a ServiceFake, then calls UseFake and, when it needs an account, SignedIn; in
 * another order UseFake's resets would wipe the account. Test and fake talk through one state
 * folder: config.json goes in, and the port, the log and requests.jsonl come out. The file helpers
 * and the Python runner also serve tests that need no fake.
 */
#pragma once
// The web tests' fixtures: a throwaway certificate authority, the HTTPS fake of the services
// (fakes/service_fake.py) on 127.0.0.1, and the installation settings pointing at it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/installation_settings.h"
#include "platform/secret_store.h"
#include "plugins/curls_mbs.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"
#include "web/web_init.h"

namespace webtest {

namespace fs = std::filesystem;
using nlohmann::json;

// A file that is missing gives an empty string and no error. Requests relies on this before the
// first request has been logged.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes on return, so the bytes are out of its buffer before another process is
// started to read them.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A newline at the end adds no empty line: "a\nb\n" gives two lines, "a\n\n" gives "a" and "".
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream s(text);
  for (std::string line; std::getline(s, line);) out.push_back(line);
  return out;
}

// The certificates of one test program: ca.pem, server.pem/.key, other_ca.pem, other_server.pem/.key.
inline const std::string& CertDir() {
  // A static local, so the script runs once per test program and all fakes share the certificates.
  // The check is EXPECT because ASSERT returns without a value, which a lambda returning a string
  // cannot do.
  static const std::string dir = [] {
    std::string d = testsupport::ScratchDir("web-certs");
    std::string cmd = "bash '" + testsupport::SourcePath("tests/web/fakes/make_certs.sh") + "' '" + d + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "openssl could not make the test certificates";
    return d;
  }();
  return dir;
}

// The fake services in a process of their own.
class ServiceFake {
 public:
  explicit ServiceFake(const std::string& certPrefix = "") {
    static int count = 0;
    // Each fake has its own folder; in a shared one the wait below could find the port file of an
    // earlier fake.
    mState = testsupport::ScratchDir("web-fake-" + std::to_string(++count));
    // Written before the process starts, so the fake has a configuration from its first request
    // on.
    SetConfig(json::object());
    const std::string script = testsupport::SourcePath("tests/web/fakes/service_fake.py");
    const std::string cert = CertDir() + "/" + certPrefix + "server.pem";
    const std::string key = CertDir() + "/" + certPrefix + "server.key";
    mPid = testsupport::SpawnChild("/usr/bin/python3 '" + script + "' --state '" + mState + "' --cert '" + cert +
                                       "' --key '" + key + "'",
                                   mState + "/fake.log");
    for (int i = 0; i < 1200 && !fs::exists(mState + "/port"); ++i) {  // 30 s at most
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // If the wait ran out there is no port file; the empty text reads as 0 and the check below
    // fails.
    mPort = std::atoi(ReadFile(mState + "/port").c_str());
    EXPECT_GT(mPort, 0) << "the fake service did not start (python3-oauthlib installed?)";
  }
  ~ServiceFake() { testsupport::StopChild(mPid); }
  // A copy would hold the same process id, and the child would be stopped twice.
  ServiceFake(const ServiceFake&) = delete;
  ServiceFake& operator=(const ServiceFake&) = delete;

  int Port() const { return mPort; }
  std::string Base() const { return "https://127.0.0.1:" + std::to_string(mPort); }
  const std::string& State() const { return mState; }

  void SetConfig(const json& cfg) {
    json full = cfg;
    // emplace adds a member only where cfg has none, so a test can pass its own consumer_key to
    // make the credentials differ.
    full.emplace("consumer_key", kConsumerKey);
    full.emplace("consumer_secret", kConsumerSecret);
    full.emplace("upload_key", kUploadKey);
    // Written beside the real file and renamed over it: a rename within one folder replaces the
    // file in one step, so the fake never reads half a configuration.
    WriteFile(mState + "/config.tmp", full.dump());
    fs::rename(mState + "/config.tmp", mState + "/config.json");
  }
  // The requests the fake has seen, in order.
  std::vector<json> Requests() const {
    std::vector<json> out;
    for (const std::string& line : Lines(ReadFile(mState + "/requests.jsonl"))) {
      if (!line.empty()) out.push_back(json::parse(line));
    }
    return out;
  }
  std::vector<json> RequestsTo(const std::string& path) const {
    std::vector<json> out;
    for (const json& r : Requests()) {
      // The path must be equal as a whole. Reading a member of a const json adds nothing, so each
      // logged request must have a "path".
      if (r["path"] == path) out.push_back(r);
    }
    return out;
  }

  static constexpr const char* kConsumerKey = "Xk2Jq7Lm9Pz4Rt6Vb8Nc";
  static constexpr const char* kConsumerSecret = "s3qv3aP3qgolrcD7eW0ytR4ucpCxjVjczngoxucK5";
  static constexpr const char* kUploadKey = "0123456789abcdef0123456789abcdef";

 private:
  std::string mState;
  pid_t mPid = -1;
  int mPort = 0;
};

// Start values of the web code and of the core state, settings pointing at the fake, the
// certificate authority trusted, and short time-outs.
inline void UseFake(const ServiceFake& fake, const std::string& caPrefix = "") {
  // The resets come first, since they would also discard settings made before them, and InitWeb
  // comes last, when every setting is in place.
  SnapquilModule::ResetState();
  SnapquilModule::ResetInstallationSettings();
  RavNetInfo::ResetForTests();
  TwitterOAuth::ResetForTests();
  using SnapquilModule::SetInstallationSetting;
  // The addresses all lead to the one fake, so only the path of a request tells which service was
  // meant.
  SetInstallationSetting("TwitterApiUrl", fake.Base());
  SetInstallationSetting("TwitterSecureApiUrl", fake.Base());
  SetInstallationSetting("TwitterWebUrl", fake.Base());
  SetInstallationSetting("TwitPicApiUrl", fake.Base());
  SetInstallationSetting("ShortenerBaseUrl", fake.Base());
  SetInstallationSetting("ShortenerLogin", "snapquiltest");
  SetInstallationSetting("ShortenerApiKey", "R_0123456789abcdef0123456789abcdef");
  SetInstallationSetting("ConsumerKey", ServiceFake::kConsumerKey);
  SetInstallationSetting("ConsumerSecret", ServiceFake::kConsumerSecret);
  SetInstallationSetting("TwitPicApiKey", ServiceFake::kUploadKey);
  // Chosen apart from the fake's certPrefix: with "other_" here and none there, the client trusts
  // other_ca.pem while the fake presents server.pem.
  SetInstallationSetting("CAFile", CertDir() + "/" + caPrefix + "ca.pem");
  SetInstallationSetting("HTTPConnectTimeout", "5");
  SetInstallationSetting("HTTPTimeout", "3");
  SnapquilModule::InitWeb();
}

// An account the fake accepts, made current in memory and in the OAuth client.
inline void SignedIn(const std::string& token = "tok-1", const std::string& secret = "toksecret-1") {
  RavNetInfo::SetTwitterInfo("alice", "1234567", token, secret, false);
  // Fills the four OAuth globals from the account just set, so the signing code and the account
  // store hold the same values.
  RavNetInfo::GetTwitterInfo(TwitterOAuth::gScreen_Name, TwitterOAuth::gOAuth_Verifier,
                             TwitterOAuth::gOAuth_Access_Token, TwitterOAuth::gOAuth_Access_Token_Secret);
}

// The value the credential store holds, read with secret-tool (empty when none).
inline std::string SecretToolLookup(const std::string& app, const std::string& account, const std::string& kind) {
  // The arguments stand in single quotes and must not contain one. Error output is discarded, so a
  // missing entry and a missing secret-tool look alike.
  return testsupport::ShellOutput("secret-tool lookup app '" + app + "' account '" + account + "' kind '" + kind +
                                  "' 2>/dev/null");
}

inline std::string Python(const std::string& program) {
  // Run from a file, the program can hold newlines and both kinds of quotes without any quoting
  // for the shell.
  std::string path = testsupport::ScratchDir("web-py") + "/p.py";
  WriteFile(path, program);
  return testsupport::ShellOutput("/usr/bin/python3 '" + path + "'");
}

}  // namespace webtest
