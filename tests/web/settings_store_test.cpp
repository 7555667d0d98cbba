// The proxy file and the accounts file, with their secrets in the Secret Service (the test program
// runs in a D-Bus session of its own with gnome-keyring, see scripts/env/with_keyring.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/log.h"
#include "platform/secret_store.h"
#include "tests/web/web_support.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"

namespace {

namespace fs = std::filesystem;
using webtest::Lines;
using webtest::ReadFile;
using webtest::SecretToolLookup;
using webtest::WriteFile;

// The environment is read at each call. XDG_CONFIG_HOME must be set, because the std::string is
// built straight from what getenv returns.
std::string InternetDir() { return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Ravelo Utilities/Internet"; }
std::string ProxyFile() { return InternetDir() + "/HttpProxy.txt"; }
std::string AccountsFile() { return InternetDir() + "/Twitter/SnapquilVaxil.txt"; }

// The stores keep their values in static members, so a value left by one test would be seen by the
// next in the same process. Each test here therefore starts with the folder removed and the state
// of all three classes reset.
class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so without a session bus nothing
    // below runs, not even the removal of the folder.
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run through scripts/env/with_keyring.sh";
    fs::remove_all(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Ravelo Utilities");
    RavNetInfo::ResetForTests();
    TwitterOAuth::ResetForTests();
    platform::SecretStore::ResetForTests();
    ASSERT_TRUE(platform::SecretStore::Available()) << "no Secret Service in the test session";
  }
};

TEST_F(Store, ProxyFileRoundTripWithPasswordInTheKeyring) {
  RavNetInfo::ReadHttpProxy();  // no file yet
  EXPECT_FALSE(RavNetInfo::gLoad);
  EXPECT_FALSE(RavNetInfo::gHttpProxyUse);
  EXPECT_EQ(RavNetInfo::gHttpProxyPort, 0);

  RavNetInfo::gHttpProxyUse = true;
  RavNetInfo::gHttpProxyAdress = "127.0.0.1";
  RavNetInfo::gHttpProxyPort = 8888;
  RavNetInfo::gHttpProxyName = "bob";
  RavNetInfo::gHttpProxyPassword = "pr0xy-pa55";
  RavNetInfo::WriteHttpProxy();
  // The fifth line is the password's place in the file. It is written empty, since the password
  // itself goes to the keyring, which the next check looks up.
  EXPECT_EQ(ReadFile(ProxyFile()), "true\n127.0.0.1\n8888\nbob\n\n");
  EXPECT_EQ(SecretToolLookup(RavNetInfo::kProxySecretApp, "", "proxy_password"), "pr0xy-pa55");
  // Only the bits for other users are tested: mode 0640 would pass, 0644 would not.
  EXPECT_EQ(fs::status(ProxyFile()).permissions() & fs::perms::others_all, fs::perms::none);

  // Clearing the static values first means that what is compared below can only come from the file
  // and the keyring.
  RavNetInfo::ResetForTests();
  RavNetInfo::ReadHttpProxy();
  EXPECT_TRUE(RavNetInfo::gLoad);
  EXPECT_TRUE(RavNetInfo::gHttpProxyUse);
  EXPECT_EQ(RavNetInfo::gHttpProxyAdress, "127.0.0.1");
  EXPECT_EQ(RavNetInfo::gHttpProxyPort, 8888);
  EXPECT_EQ(RavNetInfo::gHttpProxyName, "bob");
  EXPECT_EQ(RavNetInfo::gHttpProxyPassword, "pr0xy-pa55");
}

// Covers how loosely the first and third lines are read. The switch is on for "1", "yes" and
// "true" but off for "TRUE", so case matters. The port is the leading number: "3128abc" gives
// 3128, "80.9" gives 80, "x80" and an empty line give 0, and a number too large stops at
// INT32_MAX. A negative port is kept on reading; ApplyProxy is where the range is enforced.
TEST_F(Store, ProxyLinesAsRead) {
  struct Case {
    std::string line1, line3;
    bool on;
    int32_t port;
  };
  const Case cases[] = {
      {"1", "8080", true, 8080},     {"yes", "3128abc", true, 3128}, {"false", "x80", false, 0},
      {"", "", false, 0},            {"TRUE", "80.9", false, 80},    {"true", "99999999999", true, INT32_MAX},
      {"true", "-5", true, -5},
  };
  fs::create_directories(InternetDir());
  for (const Case& c : cases) {
    // The lines end in CR LF here. The address must still compare equal to the plain
    // "proxy.local", so the CR may not stay on the value.
    WriteFile(ProxyFile(), c.line1 + "\r\nproxy.local\r\n" + c.line3 + "\r\n\r\n\r\n");
    RavNetInfo::ReadHttpProxy();
    EXPECT_EQ(RavNetInfo::gHttpProxyUse, c.on) << c.line1;
    EXPECT_EQ(RavNetInfo::gHttpProxyPort, c.port) << c.line3;
    EXPECT_EQ(RavNetInfo::gHttpProxyAdress, "proxy.local");
  }
  // A port outside 0..65535 skips the proxy with a log line.
  std::vector<std::string> log;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { log.push_back(s); });
  // These checks rely on the last case above, which leaves the proxy switched on with its address
  // set. With a last case that is off, ApplyProxy would have nothing to refuse.
  for (int32_t port : {-5, 70000}) {
    RavNetInfo::gHttpProxyPort = port;
    plugins::CURLSMBS request;
    RavNetInfo::ApplyProxy(request);
    EXPECT_EQ(request.OptionProxy, "");
    EXPECT_TRUE(request.Refused()) << "a proxy that cannot be used is not bypassed";
  }
  logSink.End();
  // One line for each of the two refused ports.
  EXPECT_EQ(log.size(), 2u);
  RavNetInfo::gHttpProxyPort = 8080;
  plugins::CURLSMBS request;
  RavNetInfo::ApplyProxy(request);
  EXPECT_EQ(request.OptionProxy, "proxy.local");
  EXPECT_EQ(request.OptionProxyPort, 8080);
  // The address and the valid port are still set, so the switch alone must keep the proxy out of
  // the request.
  RavNetInfo::gHttpProxyUse = false;
  plugins::CURLSMBS direct;
  RavNetInfo::ApplyProxy(direct);
  EXPECT_EQ(direct.OptionProxy, "");
}

// Reading alone does the move: no WriteHttpProxy is called, yet the fifth line is blank
// afterwards, the keyring has the password and the value in memory is still usable.
TEST_F(Store, OlderProxyFileLosesItsPasswordAtOnce) {
  fs::create_directories(InternetDir());
  WriteFile(ProxyFile(), "true\nproxy.local\n3128\nbob\nold-clear-pass\n");
  RavNetInfo::ReadHttpProxy();
  EXPECT_EQ(RavNetInfo::gHttpProxyPassword, "old-clear-pass");
  EXPECT_EQ(ReadFile(ProxyFile()), "true\nproxy.local\n3128\nbob\n\n");
  EXPECT_EQ(SecretToolLookup(RavNetInfo::kProxySecretApp, "", "proxy_password"), "old-clear-pass");
}

TEST_F(Store, AccountsFileAndSecrets) {
  RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
  RavNetInfo::WriteTwitterInfo("SnapquilVaxil");
  // The layout with no account: four lines for the current account (name, PIN, token, secret),
  // then the index of the last stored account, which is -1 for none. Four lines per account follow
  // when there are some.
  EXPECT_EQ(ReadFile(AccountsFile()), "\n\n\n\n-1\n");

  RavNetInfo::SetTwitterInfo("alice", "111", "tok-a", "sec-a", false);
  RavNetInfo::SetTwitterInfo("bob", "222", "tok-b", "sec-b", true);
  // Two accounts give a last index of 1, not a count of 2. Bob appears twice, once as the current
  // account and once in the list, and the token and secret lines are blank in both places.
  EXPECT_EQ(ReadFile(AccountsFile()), "bob\n222\n\n\n1\nalice\n111\n\n\nbob\n222\n\n\n");
  EXPECT_EQ(SecretToolLookup("SnapquilVaxil", "alice", "token"), "tok-a");
  EXPECT_EQ(SecretToolLookup("SnapquilVaxil", "bob", "token_secret"), "sec-b");

  // Update in place, an incomplete new account only becomes current, selection by index and name.
  RavNetInfo::SetTwitterInfo("alice", "333", "tok-a2", "sec-a2", false);
  // Carol has no PIN, so she is not added to the list, which stays at alice and bob.
  RavNetInfo::SetTwitterInfo("carol", "", "tok-c", "sec-c", false);
  EXPECT_EQ(RavNetInfo::gTwitterAcount, (std::vector<std::string>{"alice", "bob"}));
  // Alice keeps index 0 with her new PIN. The account lists run in parallel, so an update must not
  // shift an entry in one of them.
  EXPECT_EQ(RavNetInfo::gTwitterVerifier[0], "333");
  RavNetInfo::SetTwitterInfo(5);  // past the end: the first
  EXPECT_EQ(RavNetInfo::gTwitterTargetAcount, "alice");
  // An unknown name leaves the selection as it was.
  RavNetInfo::SetTwitterInfo("nobody", false);
  EXPECT_EQ(RavNetInfo::gTwitterTargetAcount, "alice");
  // Selecting an account also hands its name and tokens to TwitterOAuth, which the next three
  // checks read.
  RavNetInfo::SetTwitterInfo("bob", false);
  EXPECT_EQ(TwitterOAuth::gScreen_Name, "bob");
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token, "tok-b");
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token_Secret, "sec-b");

  // Read back: the tokens come from the keyring.
  RavNetInfo::ResetForTests();
  RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
  std::string name, pin, token, secret;
  RavNetInfo::GetTwitterInfo(name, pin, token, secret);
  EXPECT_EQ(name + "|" + pin + "|" + token + "|" + secret, "bob|222|tok-b|sec-b");
  // The tokens must come back in the order of the accounts, with alice's updated token rather than
  // her first one.
  EXPECT_EQ(RavNetInfo::gTwitterToken, (std::vector<std::string>{"tok-a2", "tok-b"}));

  // Removing the current account makes the first remaining one current and drops its secrets.
  RavNetInfo::DeleteTwitterInfo("bob");
  EXPECT_EQ(ReadFile(AccountsFile()), "alice\n333\n\n\n0\nalice\n333\n\n\n");
  EXPECT_EQ(SecretToolLookup("SnapquilVaxil", "bob", "token"), "");
  // With the last account gone the file is the same as one written before any account existed.
  RavNetInfo::DeleteTwitterInfo("alice");
  EXPECT_EQ(ReadFile(AccountsFile()), "\n\n\n\n-1\n");
  // The four strings still hold bob's values from the earlier call, so empty results show that
  // they are overwritten even when there is no account.
  RavNetInfo::GetTwitterInfo(name, pin, token, secret);
  EXPECT_EQ(name + pin + token + secret, "");
}

// The clear token and secret stand twice in such a file, in the current block and in the list. One
// read must blank both places, store them in the keyring and keep them in memory.
TEST_F(Store, OlderAccountsFileMovesItsTokensAtOnce) {
  fs::create_directories(InternetDir() + "/Twitter");
  WriteFile(AccountsFile(), "dave\n444\nclear-tok\nclear-sec\n0\ndave\n444\nclear-tok\nclear-sec\n");
  RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
  EXPECT_EQ(RavNetInfo::gTwitterTargetToken, "clear-tok");
  EXPECT_EQ(ReadFile(AccountsFile()), "dave\n444\n\n\n0\ndave\n444\n\n\n");
  EXPECT_EQ(SecretToolLookup("SnapquilVaxil", "dave", "token"), "clear-tok");
  EXPECT_EQ(SecretToolLookup("SnapquilVaxil", "dave", "token_secret"), "clear-sec");
}

TEST_F(Store, DamagedAccountsFilesReadSafely) {
  fs::create_directories(InternetDir() + "/Twitter");
  struct Case {
    std::string text;
    size_t accounts;
  };
  // The fifth line decides how many accounts are read. With 2147483647, reading ends with the
  // text: b and the cut-off c count, giving 2, and adding one to that index would not fit a signed
  // 32-bit integer. With -1 the entry for b is ignored. "zz" reads like 0, giving one account. A
  // name that is not valid UTF-8 still counts.
  const Case cases[] = {
      {"a\n1\n\n\n2147483647\nb\n2\n\n\nc\n", 2},  // announces far more than it holds
      {"a\n1\n\n\n-1\nb\n2\n\n\n", 0},
      {"a\n1\n\n\nzz\nb\n2\n\n\n", 1},
      {"", 0},
      {std::string("a\n1\n\n\n0\n\xC3\x28\n2\n\n\n"), 1},
  };
  for (const Case& c : cases) {
    WriteFile(AccountsFile(), c.text);
    RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
    EXPECT_EQ(RavNetInfo::gTwitterAcount.size(), c.accounts) << c.text;
    // Accounts and tokens are matched by index, so both lists must have the same length even for a
    // damaged file.
    EXPECT_EQ(RavNetInfo::gTwitterToken.size(), c.accounts);
  }
  WriteFile(AccountsFile(), "a\n1\n\n\n-1\n");
  RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
  // Filled beforehand, so that an output left untouched would show up as "x".
  std::string name = "x", pin = "x", token = "x", secret = "x";
  RavNetInfo::GetTwitterInfo(name, pin, token, secret);
  EXPECT_EQ(name + pin + token + secret, "");  // no stored account: no current one either
}

// Run by the next test in a process without any Secret Service.
TEST(StoreNoService, DISABLED_WriteWithoutService) {
  std::vector<std::string> log;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { log.push_back(s); });
  RavNetInfo::gHttpProxyUse = true;
  RavNetInfo::gHttpProxyAdress = "127.0.0.1";
  RavNetInfo::gHttpProxyPassword = "Proxy-Secret-9";
  RavNetInfo::WriteHttpProxy();
  RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
  RavNetInfo::SetTwitterInfo("erin", "555", "Token-Secret-7", "Token-Secret-8", true);
  // A second account whose secrets cannot be stored either; it must not add another log line.
  RavNetInfo::SetTwitterInfo("fred", "666", "Token-Secret-5", "Token-Secret-6", true);
  logSink.End();
  // Only the count and the first line are printed. The parent test matches "LOG[1]" together with
  // the message, which checks both at once.
  std::printf("LOG[%zu]%s\n", log.size(), log.empty() ? "" : log[0].c_str());
  std::printf("CURRENT[%s]\n", RavNetInfo::gTwitterTargetToken.c_str());
}

// The output of a DISABLED_ body of this program run in a process without any Secret Service,
// its HOME the given folder.
std::string RunWithoutService(const std::string& body, const std::string& home) {
  // Resolved here because inside the shell command /proc/self would be another process, not this
  // test program.
  std::string self = fs::read_symlink("/proc/self/exe").string();
  // With the bus address and DISPLAY removed and XDG_RUNTIME_DIR pointing at the scratch folder,
  // the child finds no session bus of the user. The paths are put in single quotes, so they must
  // not contain one. The child's exit status is not looked at: callers judge by the text it
  // prints, and stderr is dropped.
  return testsupport::ShellOutput("env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY HOME='" + home + "' XDG_CONFIG_HOME='" +
                                  home + "/.config' XDG_RUNTIME_DIR='" + home + "' '" + self +
                                  "' --gtest_also_run_disabled_tests --gtest_filter=StoreNoService." + body +
                                  " 2>/dev/null");
}

TEST(StoreNoService, NoSecretInAnyFileAndOneLogLine) {
  std::string home = testsupport::ScratchDir("web-noservice");
  std::string out = RunWithoutService("DISABLED_WriteWithoutService", home);
  EXPECT_NE(out.find("LOG[1]SecretStore: secrets cannot be stored (no Secret Service)"), std::string::npos) << out;
  // The account still works for this run.
  EXPECT_NE(out.find("CURRENT[Token-Secret-5]"), std::string::npos) << out;
  // This has to hold for the next check to mean something, since grep also prints nothing when
  // there are no files to search.
  EXPECT_TRUE(fs::exists(home + "/.config/Ravelo Utilities/Internet/Twitter/SnapquilVaxil.txt"));
  EXPECT_EQ(testsupport::ShellOutput("grep -rl -e Token-Secret -e Proxy-Secret '" + home + "'"), "");
}

// Run by the next test without a Secret Service: an older accounts file and proxy file with their
// secrets in clear, read, rewritten as closing Preferences and the proxy dialog do, then read
// again as the next run does.
TEST(StoreNoService, DISABLED_OlderFilesWithoutService) {
  std::vector<std::string> log;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { log.push_back(s); });
  // Reading and writing back at once must not blank the password, as the clear file is the only
  // place that holds it.
  RavNetInfo::ReadHttpProxy();
  RavNetInfo::WriteHttpProxy();
  RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
  RavNetInfo::WriteTwitterInfo("SnapquilVaxil");
  RavNetInfo::SetTwitterInfo(1);  // choosing the other account rewrites the file too
  RavNetInfo::SetTwitterInfo("gina", "777", "Token-Secret-3", "Token-Secret-4", true);  // a new sign-in
  // Both answers are taken before ResetForTests, while the new account's tokens are still held by
  // this run.
  const bool newKeptForThisRun = RavNetInfo::AccountSecretsKept("gina") == RavNetInfo::SecretsKept::ThisRunOnly;
  const bool olderInClear = RavNetInfo::AccountSecretsKept("dave") == RavNetInfo::SecretsKept::ClearFile;
  logSink.End();
  RavNetInfo::ResetForTests();
  RavNetInfo::ReadHttpProxy();
  RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
  // Index 0 is dave and index 1 is erin, so a token and a secret from two different older accounts
  // are shown. If the list came back shorter, at() would throw and the line would be missing from
  // the output.
  std::printf("NEXTRUN[%s|%s|%s|%s|%s]\n", RavNetInfo::gHttpProxyPassword.c_str(),
              RavNetInfo::gTwitterTargetAcount.c_str(), RavNetInfo::gTwitterTargetToken.c_str(),
              RavNetInfo::gTwitterToken.at(0).c_str(), RavNetInfo::gTwitterSecret.at(1).c_str());
  std::printf("KEPT[%d%d]\n", olderInClear, newKeptForThisRun);
  for (const std::string& line : log) std::printf("LOG %s\n", line.c_str());
}

TEST(StoreNoService, OlderSecretsStayInTheirFilesAndTheLogSaysSoOnce) {
  std::string home = testsupport::ScratchDir("web-noservice-older");
  const std::string internet = home + "/.config/Ravelo Utilities/Internet";
  fs::create_directories(internet + "/Twitter");
  WriteFile(internet + "/HttpProxy.txt", "true\nproxy.local\n3128\nbob\nOld-Proxy-Pass\n");
  // Dave is current and also first in the list; the last index 1 announces two accounts, dave and
  // erin.
  WriteFile(internet + "/Twitter/SnapquilVaxil.txt",
            "dave\n444\nOld-Tok-D\nOld-Sec-D\n1\ndave\n444\nOld-Tok-D\nOld-Sec-D\nerin\n555\nOld-Tok-E\nOld-Sec-E\n");
  const std::string out = RunWithoutService("DISABLED_OlderFilesWithoutService", home);
  // Nothing of the older files is lost for the next run; the new account alone was this run's.
  EXPECT_NE(out.find("NEXTRUN[Old-Proxy-Pass|gina||Old-Tok-D|Old-Sec-E]"), std::string::npos) << out;
  EXPECT_NE(out.find("KEPT[11]"), std::string::npos) << out;
  // Counts how often a text occurs in the child's output, which includes its log lines. The file
  // is rewritten several times, so a message given at each write would show up as more than one.
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("so the account tokens stay in the clear file " + internet + "/Twitter/SnapquilVaxil.txt"), 1u) << out;
  EXPECT_EQ(count("so the proxy password stays in the clear file " + internet + "/HttpProxy.txt"), 1u) << out;
  // The pattern fits only gina's new secrets. The older ones start with "Old-" and are expected to
  // remain in the file.
  EXPECT_EQ(testsupport::ShellOutput("grep -rl -e Token-Secret '" + home + "'"), "");
  EXPECT_EQ(ReadFile(internet + "/HttpProxy.txt"), "true\nproxy.local\n3128\nbob\nOld-Proxy-Pass\n");
}

}  // namespace
