// A sign-in started from the preferences whose request token is slow to come: the user cancels the
// preferences, opens them again and closes them. Closing the first window ends its request at once,
// and nothing of that window is used when the service answers later (no sign-in window opens for
// it; the sanitizer pass sees any use of the window once it is taken apart).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/message_dialog.h"
#include "platform/timer.h"
#include "statusitem/prefer_win.h"
#include "tests/web/web_support.h"
#include "web/account_chooser.h"
#include "web/oauth_win.h"
#include "web/web_transfer.h"

namespace {

namespace fs = std::filesystem;

class PreferencesSignIn : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Ravelo Utilities");
    webtest::UseFake(fake);
    SnapquilModule::SetInstallationSetting("HTTPTimeout", "60");
    SnapquilModule::InitWeb();
    platform::MessageDialog::SetTestResponder(
        [](const platform::MessageDialog&) { return platform::MessageDialog::CancelChosen; });
  }
  void TearDown() override {
    if (OAuthWin* w = OAuthWin::Existing()) w->Close();
    platform::MessageDialog::SetTestResponder({});
    WebTransfer::ResetForTests();
  }
  webtest::ServiceFake fake;
};

TEST_F(PreferencesSignIn, ClosingThePreferencesEndsTheirRequestAndLeavesTheWindowAlone) {
  // The request token comes once the test lets the service answer.
  fake.SetConfig({{"hold", {{"/oauth/request_token", "answer"}}}});
  const std::string answer = fake.State() + "/answer";

  PreferWin* first = &PreferWin::Get();
  // The chooser with its popup, as a host that shows it makes it.
  first->twcc->CreateControls();
  bool busyBeforeClose = false, secondOpened = false, endedBeforeTheAnswer = false, answered = false;

  // The service answers well after the first window's release would have taken it apart.
  platform::Timer answerLater([&] {
    endedBeforeTheAnswer = !WebTransfer::Busy(first);
    std::ofstream(answer) << "";
    answered = true;
  });
  answerLater.SetPeriod(1000);
  platform::Timer closeSecond([] {
    if (PreferWin* w = PreferWin::Existing()) w->CancelBtn->Push();
  });
  closeSecond.SetPeriod(50);
  // While the sign-in waits: Cancel, the preferences again, and Cancel there.
  platform::Timer closeAndReopen([&] {
    busyBeforeClose = WebTransfer::Busy(first);
    first->CancelBtn->Push();
    PreferWin& second = PreferWin::Get();
    secondOpened = &second != first;
    closeSecond.SetMode(platform::Timer::ModeSingle);
    second.ShowModal();
    answerLater.SetMode(platform::Timer::ModeSingle);
  });
  closeAndReopen.SetPeriod(100);
  // "Add new account" in the chooser's popup.
  platform::Timer choose([&] {
    closeAndReopen.SetMode(platform::Timer::ModeSingle);
    platform::PopupMenu& menu = *first->twcc->AccountPM;
    for (int row = 0; row < menu.ListCount(); ++row)
      if (menu.RowTag(row) == TwitterAccountCC::kTagAdd) menu.SetListIndex(row);
  });
  choose.SetPeriod(0);
  choose.SetMode(platform::Timer::ModeSingle);
  first->ShowModal();

  ASSERT_TRUE(testsupport::WaitFor([&] { return answered; }));
  EXPECT_TRUE(busyBeforeClose) << "the sign-in's request was not under way";
  EXPECT_TRUE(secondOpened);
  EXPECT_TRUE(endedBeforeTheAnswer) << "closing the preferences left their request running";
  // The sign-in's handler has returned with the first window's modal loop: no sign-in follows for
  // the closed window.
  EXPECT_FALSE(WebTransfer::Busy(first));
  EXPECT_EQ(OAuthWin::Existing(), nullptr) << "a sign-in window opened for the closed preferences";
}

}  // namespace
