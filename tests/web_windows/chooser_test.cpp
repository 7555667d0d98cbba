// The account chooser and the proxy dialog in the compose window, driven with xdotool on a display
// with a window manager; the settings files and the keyring read back as they are on disk.
#include <gtest/gtest.h>

#include <QTimer>

#include <string>
#include <vector>

#include "tests/web_windows/web_fixture.h"
#include "web/oauth_win.h"
#include "web/proxy_win.h"
#include "web/tweet_win.h"

namespace {

using testsupport::Settle;
using testsupport::WaitFor;
namespace wt = windowtest;

class ChooserTest : public webtest::WebWindowsTest {
 protected:
  TweetWin& OpenCompose() {
    TweetWin& w = TweetWin::Get();
    wt::ShowAndWait(w);
    return w;
  }
  // The popup's rows, a separator shown as "-", each with its tag.
  static std::vector<std::string> Rows(platform::PopupMenu& pm) {
    std::vector<std::string> rows;
    for (int i = 0; i < pm.ListCount(); ++i) rows.push_back(pm.List(i).empty() ? "-" : pm.List(i) + "|" + pm.RowTag(i));
    return rows;
  }
};

// An older accounts file with its tokens in clear; the third account is named like a command row.
const char* kOlderAccounts =
    "bob\n2222\ntok-b\nsec-b\n2\n"
    "alice\n1111\ntok-a\nsec-a\n"
    "bob\n2222\ntok-b\nsec-b\n"
    "Add new account\n3333\ntok-c\nsec-c\n";

TEST_F(ChooserTest, RowsAreKnownByTagAndChoosingOneMakesItCurrent) {
  webtest::WriteFile(AccountsFile(), kOlderAccounts);
  RavNetInfo::ReadTwitterInfo("SnapquilVaxil");
  RavNetInfo::GetTwitterInfo(TwitterOAuth::gScreen_Name, TwitterOAuth::gOAuth_Verifier,
                             TwitterOAuth::gOAuth_Access_Token, TwitterOAuth::gOAuth_Access_Token_Secret);
  // Read once, the clear tokens have moved to the keyring.
  const std::vector<std::string> lines = webtest::Lines(AccountsFile());
  ASSERT_EQ(lines.size(), 17u);
  for (int i : {2, 3, 7, 8, 11, 12, 15, 16}) EXPECT_EQ(lines[i], "") << "line " << i + 1;
  EXPECT_EQ(webtest::ReadFile(AccountsFile()).find("tok-"), std::string::npos);

  TweetWin& w = OpenCompose();
  platform::PopupMenu& pm = *w.twcc->AccountPM;
  EXPECT_EQ(Rows(pm), (std::vector<std::string>{"alice|0", "bob|1", "Add new account|2", "-", "Add new account|add",
                                                 "-", "Remove this account|remove"}));
  EXPECT_EQ(pm.ListIndex(), 1);
  EXPECT_EQ(TwitterOAuth::gScreen_Name, "bob");
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token, "tok-b");
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token_Secret, "sec-b");

  // The user opens the popup and takes the row below: the account of that name, no sign-in.
  Click(w, 8 + 75 + 80, 212 + 4 + 10);
  Settle(600);
  wt::Xdo("key Down");
  wt::Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return TwitterOAuth::gScreen_Name == "Add new account"; }, 5000));
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token, "tok-c");
  EXPECT_EQ(OAuthWin::Existing(), nullptr);
  EXPECT_EQ(webtest::Lines(AccountsFile()).at(0), "Add new account");

  // Removing it makes the first account current, selected and active.
  pm.SetListIndex(6);
  Settle(200);
  EXPECT_EQ(Rows(pm), (std::vector<std::string>{"alice|0", "bob|1", "-", "Add new account|add", "-",
                                                 "Remove this account|remove"}));
  EXPECT_EQ(pm.ListIndex(), 0);
  EXPECT_EQ(TwitterOAuth::gScreen_Name, "alice");
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token, "tok-a");
  const std::vector<std::string> after = webtest::Lines(AccountsFile());
  ASSERT_EQ(after.size(), 13u);
  EXPECT_EQ(after[0], "alice");
  EXPECT_EQ(after[4], "1");
  EXPECT_EQ(env.SecretTool("app SnapquilVaxil account 'Add new account' kind token"), "");
}

TEST_F(ChooserTest, ProxyDialogKeepsThePasswordInTheKeyringAndTheBoxFollowsTheSwitch) {
  // An older proxy file with the password in clear; the user name stays as it is.
  webtest::WriteFile(ProxyFile(), "false\n\n0\nproxyuser\nhunter2\n");
  RavNetInfo::ReadHttpProxy();
  TweetWin& w = OpenCompose();
  EXPECT_FALSE(w.twcc->ProxyCB->Value());

  // Ticking the box opens the dialog; the user types an address and a port and presses OK.
  bool driven = false;
  QTimer::singleShot(1000, [&] {
    ProxyWin* d = ProxyWin::Existing();
    if (!d) return;
    wt::Xdo("search --sync --onlyvisible --name '^Proxy$' windowactivate --sync");
    Click(*d, 86 + 150, 14 + 11);
    wt::Xdo("type --delay 20 127.0.0.1");
    Click(*d, 86 + 150, 46 + 11);
    wt::Xdo("key ctrl+a");
    wt::Xdo("type --delay 20 8888tail");
    Click(*d, 306 + 40, 84 + 10);
    driven = true;
  });
  Click(w, 8 + 5 + 8, 212 + 5 + 10);
  ASSERT_TRUE(WaitFor([&] { return driven && !ProxyWin::Existing(); }, 15000)) << "the dialog was not closed";
  EXPECT_EQ(webtest::Lines(ProxyFile()), (std::vector<std::string>{"true", "127.0.0.1", "8888", "proxyuser", ""}));
  EXPECT_TRUE(w.twcc->ProxyCB->Value());
  EXPECT_TRUE(RavNetInfo::gHttpProxyUse);
  EXPECT_EQ(testsupport::ShellOutput("grep -rl hunter2 '" + env.Dir() + "/config' '" + env.Home() + "'"), "");
  EXPECT_EQ(env.SecretTool("app HttpProxy account '' kind proxy_password"), "hunter2");

  // Unticked, the proxy is off for this run; the file still says it is on.
  Click(w, 8 + 5 + 8, 212 + 5 + 10);
  ASSERT_TRUE(WaitFor([&] { return !RavNetInfo::gHttpProxyUse; }, 5000));
  EXPECT_EQ(webtest::Lines(ProxyFile()).at(0), "true");

  // The next run reads it on again: a new window shows the box ticked without asking.
  w.Close();
  Settle(200);
  RavNetInfo::ResetForTests();
  RavNetInfo::ReadHttpProxy();
  TweetWin& again = OpenCompose();
  EXPECT_TRUE(again.twcc->ProxyCB->Value());
  EXPECT_EQ(ProxyWin::Existing(), nullptr);
  EXPECT_TRUE(RavNetInfo::gHttpProxyUse);
}

}  // namespace
