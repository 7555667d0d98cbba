// The compose window as the user drives it (xdotool on a display with a window manager) against
// the HTTPS fakes of the service, the upload service and the shortener on 127.0.0.1; what the fakes
// received, the files on disk and the keyring are read back.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/installation_settings.h"
#include "platform/picture_codecs.h"
#include "tests/web_windows/web_fixture.h"
#include "platform/log.h"
#include "web/account_chooser.h"
#include "web/oauth_win.h"
#include "web/tweet_win.h"
#include "web/web_init.h"
#include "web/web_transfer.h"

namespace {

using testsupport::Settle;
using testsupport::ShellOutput;
using testsupport::WaitFor;
namespace wt = windowtest;

const char* kConsumerKey = "ck4Tq0Zr8Lw2Nv6Bx1Hm";
const char* kConsumerSecret = "cs9Fj3Kp7Qs1Wd5Gh8Lz2Xc6Vb4Nm0Ty3Ru7Ei5Oa";
const char* kUploadKey = "0123456789abcdef0123456789abcdef";

class ComposeTest : public webtest::WebWindowsTest {
 protected:
  void SetUp() override {
    webtest::WebWindowsTest::SetUp();
    if (HasFatalFailure()) return;
    state = env.Dir() + "/fake";
    std::filesystem::create_directories(state);
    Configure("{}");
    env.Spawn("/usr/bin/python3 " + testsupport::SourcePath("tests/web/fakes/service_fake.py") + " --state " + state +
                  " --cert " + env.CertFile() + " --key " + env.KeyFile(),
              env.Dir() + "/fake.log");
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(state + "/port"); }, 10000))
        << webtest::ReadFile(env.Dir() + "/fake.log");
    base = "https://127.0.0.1:" + webtest::ReadFile(state + "/port");
    for (const char* key : {"TwitterApiUrl", "TwitterSecureApiUrl", "TwitterWebUrl", "TwitPicApiUrl", "ShortenerBaseUrl"})
      SnapquilModule::SetInstallationSetting(key, base);
    SnapquilModule::SetInstallationSetting("ConsumerKey", kConsumerKey);
    SnapquilModule::SetInstallationSetting("ConsumerSecret", kConsumerSecret);
    SnapquilModule::SetInstallationSetting("TwitPicApiKey", kUploadKey);
    SnapquilModule::SetInstallationSetting("ShortenerLogin", "snapquiltest");
    SnapquilModule::SetInstallationSetting("ShortenerApiKey", "R_0123456789abcdef0123456789abcdef");
    SnapquilModule::SetInstallationSetting("CAFile", env.CAFile());
    SnapquilModule::SetInstallationSetting("HTTPTimeout", "3");
  }
  void TearDown() override {
    // A compose window a test leaves open would be the next test's, with this one's settings.
    if (TweetWin* w = TweetWin::Existing()) {
      w->Close();
      WaitFor([] { return TweetWin::Existing() == nullptr; }, 5000);
    }
    webtest::WebWindowsTest::TearDown();
    SnapquilModule::ResetInstallationSettings();
  }

  // The fake's behaviour (read again on every request); the credentials always match ours.
  void Configure(const std::string& json) {
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    o["consumer_key"] = kConsumerKey;
    o["consumer_secret"] = kConsumerSecret;
    o["upload_key"] = kUploadKey;
    o["access_tokens"] = QJsonObject{{"tok-alice", "sec-alice"}};
    webtest::WriteFile(state + "/config.json", QJsonDocument(o).toJson().toStdString());
  }
  // Alice signed in before: her account stored, her tokens in the keyring (moved there at the read).
  void SignedInBefore() {
    webtest::WriteFile(AccountsFile(), "alice\n1111\ntok-alice\nsec-alice\n0\nalice\n1111\ntok-alice\nsec-alice\n");
  }
  void Start() { SnapquilModule::InitWeb(); }

  // The requests the fakes got, in order, those to one path when given.
  std::vector<QJsonObject> Requests(const std::string& path = "") const {
    std::vector<QJsonObject> out;
    for (const std::string& line : webtest::Lines(state + "/requests.jsonl")) {
      QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
      if (path.empty() || o["path"].toString().toStdString() == path) out.push_back(o);
    }
    return out;
  }
  static std::string Param(const QJsonObject& request, const char* name) {
    return request["params"].toObject()[name].toString().toStdString();
  }

  TweetWin& Compose(const std::string& text, const platform::PicturePtr& picture = nullptr,
                    const std::string& data = "", const std::string& type = "") {
    TweetWin& w = TweetWin::Get();
    wt::ShowAndWait(w);
    w.SetTweetData(text, picture, data, type);
    Settle(200);
    return w;
  }
  void ClickPost(TweetWin& w) { Click(w, 325 + 40, 215 + 10); }

  std::string state, base;
};

TEST_F(ComposeTest, PostingWithNoAccountSignsInOnTheServicePageAndSendsTheWaitingText) {
  Start();
  TweetWin& w = Compose("a&b=c+d%e ü");
  ClickPost(w);

  // The sign-in window opens on the service's authorisation page for the request token.
  ASSERT_TRUE(WaitFor([&] { return !Requests("/oauth/authorize").empty(); }, 20000)) << "no authorisation page";
  const std::string requestToken = Param(Requests("/oauth/authorize")[0], "oauth_token");
  EXPECT_EQ(requestToken.rfind("req-", 0), 0u) << requestToken;
  OAuthWin* sign = OAuthWin::Existing();
  ASSERT_NE(sign, nullptr);
  EXPECT_NE(ShellOutput("xdotool search --onlyvisible --name 'OAuth認証'"), "") << "the sign-in window is not shown";
  Settle(1500);
  EXPECT_NE(sign->hv->URL().find("/oauth/authorize?oauth_token=" + requestToken), std::string::npos)
      << sign->hv->URL();

  // The user allows access (the page's link, by keyboard); the PIN page follows and the window goes.
  Click(*sign, 400, 300);
  wt::Xdo("key Tab");
  wt::Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return TweetWin::Existing() == nullptr; }, 20000)) << "the compose window stayed";
  EXPECT_EQ(OAuthWin::Existing(), nullptr);
  EXPECT_EQ(beeps, 0);

  const auto access = Requests("/oauth/access_token");
  ASSERT_EQ(access.size(), 1u);
  EXPECT_EQ(Param(access[0], "oauth_verifier"), "1234567");
  EXPECT_TRUE(access[0]["verified"].toBool()) << access[0]["why"].toString().toStdString();

  const std::vector<std::string> lines = webtest::Lines(AccountsFile());
  EXPECT_EQ(lines, (std::vector<std::string>{"alice", "1234567", "", "", "0", "alice", "1234567", "", ""}));
  const std::string token = env.SecretTool("app SnapquilVaxil account alice kind token");
  EXPECT_EQ(token.rfind("acc-", 0), 0u) << token;
  EXPECT_EQ(env.SecretTool("app SnapquilVaxil account alice kind token_secret").rfind("accsecret-", 0), 0u);

  const auto updates = Requests("/statuses/update.xml");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Param(updates[0], "status"), "a&b=c+d%e ü");
  EXPECT_EQ(Param(updates[0], "oauth_token"), token);
  EXPECT_TRUE(updates[0]["verified"].toBool()) << updates[0]["why"].toString().toStdString();
}

TEST_F(ComposeTest, AnEmptyAccessTokenReplyKeepsTheEarlierAccount) {
  SignedInBefore();
  Configure(R"({"access_token_reply": ""})");
  Start();
  TweetWin& w = Compose("later");
  const std::string before = webtest::ReadFile(AccountsFile());
  platform::PopupMenu& pm = *w.twcc->AccountPM;
  pm.SetListIndex(2);  // "Add new account"
  ASSERT_TRUE(WaitFor([&] { return !Requests("/oauth/authorize").empty(); }, 20000));
  OAuthWin* sign = OAuthWin::Existing();
  ASSERT_NE(sign, nullptr);
  Settle(1500);
  Click(*sign, 400, 300);
  wt::Xdo("key Tab");
  wt::Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return !Requests("/oauth/access_token").empty(); }, 20000));
  // The poll ends and Alice is the active account again; nothing was stored.
  ASSERT_TRUE(WaitFor([&] { return w.twcc->MenuCheckTimer->Mode() == platform::Timer::ModeOff; }, 5000));
  EXPECT_EQ(TwitterOAuth::gScreen_Name, "alice");
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token, "tok-alice");
  EXPECT_EQ(webtest::ReadFile(AccountsFile()), before);
  EXPECT_EQ(pm.Text(), "alice");
  // The sign-in window stays with the outcome; the PIN page loaded again is not taken twice.
  ASSERT_EQ(OAuthWin::Existing(), sign);
  EXPECT_NE(sign->StaticText1->Text().find("failed"), std::string::npos);
  const size_t pages = Requests("/oauth/pin").size();
  sign->hv->LoadURL(sign->hv->URL());
  ASSERT_TRUE(WaitFor([&] { return Requests("/oauth/pin").size() > pages; }, 10000));
  Settle(1500);
  EXPECT_EQ(Requests("/oauth/access_token").size(), 1u);
}

// The user closes the sign-in window of a new account: the account in use stays active and
// selected, the chooser's poll ends with the window, and the next post goes under that account.
TEST_F(ComposeTest, ACancelledSignInKeepsTheAccountInUse) {
  SignedInBefore();
  Start();
  TweetWin& w = Compose("still alice");
  const std::string before = webtest::ReadFile(AccountsFile());
  platform::PopupMenu& pm = *w.twcc->AccountPM;
  pm.SetListIndex(2);  // "Add new account"
  ASSERT_TRUE(WaitFor([&] { return !Requests("/oauth/authorize").empty() && OAuthWin::Existing(); }, 20000));
  Settle(1000);
  EXPECT_EQ(w.twcc->MenuCheckTimer->Mode(), platform::Timer::ModeMultiple);
  ASSERT_EQ(std::system(("wmctrl -i -c " + std::to_string(wt::WindowId(*OAuthWin::Existing()))).c_str()), 0)
      << "wmctrl is missing";
  ASSERT_TRUE(WaitFor([&] { return w.twcc->MenuCheckTimer->Mode() == platform::Timer::ModeOff; }, 3000))
      << "the poll goes on without its window";
  EXPECT_EQ(OAuthWin::Existing(), nullptr);
  EXPECT_EQ(TwitterOAuth::gScreen_Name, "alice");
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token, "tok-alice");
  EXPECT_EQ(pm.Text(), "alice");
  EXPECT_EQ(webtest::ReadFile(AccountsFile()), before);

  ClickPost(w);
  ASSERT_TRUE(WaitFor([&] { return TweetWin::Existing() == nullptr; }, 15000)) << "beeps: " << beeps;
  const auto updates = Requests("/statuses/update.xml");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Param(updates[0], "oauth_token"), "tok-alice");
  EXPECT_TRUE(Requests("/oauth/access_token").empty());
  EXPECT_TRUE(messages.empty());
}

// Without a keyring: an older accounts file's tokens stay in it (the accounts window says so once,
// and the log once), posting goes on under them, and a new sign-in is kept for this run only, which
// the user is told. The next run still has the older account.
TEST_F(ComposeTest, WithoutAKeyringNoAccountIsLostAndTheUserIsTold) {
  testsupport::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
  platform::SecretStore::ResetForTests();
  std::vector<std::string> log;
  testsupport::ScopedLogSink logSink([&](const std::string& line) { log.push_back(line); });
  SignedInBefore();
  Configure(R"({"screen_name": "bob"})");
  Start();
  TweetWin& w = Compose("alice in clear");
  EXPECT_EQ(messages, (std::vector<std::string>{kSecretsInClearFile(AccountsFile())}));
  ClickPost(w);
  ASSERT_TRUE(WaitFor([&] { return TweetWin::Existing() == nullptr; }, 15000)) << "beeps: " << beeps;
  ASSERT_EQ(Requests("/statuses/update.xml").size(), 1u);
  EXPECT_EQ(Param(Requests("/statuses/update.xml")[0], "oauth_token"), "tok-alice");

  // A new sign-in for bob, from a compose window opened again (the note is not said twice).
  TweetWin& again = Compose("bob");
  ASSERT_EQ(messages.size(), 1u);
  again.twcc->AccountPM->SetListIndex(2);
  ASSERT_TRUE(WaitFor([&] { return !Requests("/oauth/authorize").empty() && OAuthWin::Existing(); }, 20000));
  Settle(1500);
  Click(*OAuthWin::Existing(), 400, 300);
  wt::Xdo("key Tab");
  wt::Xdo("key Return");
  ASSERT_TRUE(WaitFor([&] { return messages.size() == 2; }, 20000)) << "no word of the account kept for this run";
  EXPECT_EQ(messages[1], kSecretsForThisRunOnly("bob"));
  EXPECT_EQ(TwitterOAuth::gScreen_Name, "bob");
  logSink.End();

  const std::string file = webtest::ReadFile(AccountsFile());
  EXPECT_NE(file.find("tok-alice\nsec-alice\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("acc-"), std::string::npos) << file;
  size_t told = 0;
  for (const std::string& line : log) told += line.find("account tokens stay in the clear file") != std::string::npos;
  EXPECT_EQ(told, 1u);

  // The next run: alice's tokens are there still.
  RavNetInfo::ResetForTests();
  Start();
  const auto at = std::find(RavNetInfo::gTwitterAcount.begin(), RavNetInfo::gTwitterAcount.end(), "alice");
  ASSERT_NE(at, RavNetInfo::gTwitterAcount.end());
  EXPECT_EQ(RavNetInfo::gTwitterToken[static_cast<size_t>(at - RavNetInfo::gTwitterAcount.begin())], "tok-alice");
}

// A post the service does not take: the window beeps, keeps its text and says what failed.
struct FailedUpdate {
  const char* name;
  const char* config;
  const char* told;      // in the message box
  bool picture = false;  // a picture goes first; without its link nothing is posted
};
void PrintTo(const FailedUpdate& f, std::ostream* os) { *os << f.name; }
class FailedPostTest : public ComposeTest, public ::testing::WithParamInterface<FailedUpdate> {};

TEST_P(FailedPostTest, BeepsAndKeepsTheText) {
  SignedInBefore();
  Configure(GetParam().config);
  Start();
  auto picture = GetParam().picture ? platform::Picture::New(20, 20) : nullptr;
  TweetWin& w = Compose("keep me", picture, "", picture ? "BMPf" : "");
  ClickPost(w);
  ASSERT_TRUE(WaitFor([&] { return beeps > 0; }, 15000)) << "no beep";
  Settle(300);
  ASSERT_EQ(TweetWin::Existing(), &w);
  EXPECT_EQ(w.message->Text(), "keep me");
  EXPECT_EQ(w.mPicFilePic, picture);
  EXPECT_EQ(w.mPicFile != nullptr, picture != nullptr);
  EXPECT_EQ(Requests("/statuses/update.xml").size(), picture ? 0u : 1u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find(GetParam().told), std::string::npos) << messages[0];
}

INSTANTIATE_TEST_SUITE_P(
    Updates, FailedPostTest,
    ::testing::Values(FailedUpdate{"Unauthorised", R"({"update_status": 401})", "The post was not sent: the service answered HTTP 401"},
                      FailedUpdate{"Hanging", R"({"hang": ["/statuses/update.xml"]})", "the transfer failed (error 28"},
                      FailedUpdate{"UploadWithoutLink", R"({"upload_reply": "{\"text\":\"x\"}"})",
                                   "The picture was not uploaded: the picture service gave no link", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A service that sends the headers of its reply and then nothing, to each request the window
// makes: the post, the sign-in a post starts without an account, the shortening. The program goes
// on meanwhile (a 10 ms probe timer keeps ticking) and the post button reads Cancel. The user ends
// the request at once with that button or with the window's close box and is told nothing; a
// real failure (the low-speed limit) is told.
enum class Request { Post, SignIn, Shorten };
enum class End { CancelButton, CloseBox, Failure };
struct StalledCase {
  const char* name;
  Request request;
  End end;
  const char* told;  // the beginning of the one message after a failure
};
void PrintTo(const StalledCase& c, std::ostream* os) { *os << c.name; }
class StalledRequestTest : public ComposeTest, public ::testing::WithParamInterface<StalledCase> {};

TEST_P(StalledRequestTest, TheProgramGoesOnAndOnlyAFailureIsTold) {
  using Clock = std::chrono::steady_clock;
  const StalledCase& c = GetParam();
  const std::string path = c.request == Request::Post     ? "/statuses/update.xml"
                           : c.request == Request::SignIn ? "/oauth/request_token"
                                                          : "/v3/shorten";
  if (c.request != Request::SignIn) SignedInBefore();
  Configure(R"({"stall": [")" + path + R"("]})");
  SnapquilModule::SetInstallationSetting("HTTPTimeout", "120");
  SnapquilModule::SetInstallationSetting("HTTPLowSpeedTime", c.end == End::Failure ? "1" : "120");
  Start();
  const std::string text = c.request == Request::Shorten ? "see http://example.com/long now" : "stalls";
  TweetWin& w = Compose(text);
  const platform::Window* owner = &w;
  const std::string idle = env.Dir() + "/idle.png", busy = env.Dir() + "/busy.png";
  wt::CaptureWindow(w, 325, 215, 80, 20, idle);

  std::vector<Clock::time_point> ticks;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });
  probe.start(10);
  // Once the request has waited on the service for 30 ticks, the user looks at the window and
  // ends the request (or lets the failure come).
  std::string caption;
  size_t arrived = 0;
  bool acted = false;
  Clock::time_point arrivedAt{}, actedAt{};
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (acted) return;
    if (!arrived) {
      if (Requests(path).empty()) return;
      arrived = ticks.size();
      arrivedAt = Clock::now();
    }
    if (ticks.size() < arrived + 30) return;
    acted = true;
    caption = w.post->Caption();
    wt::CaptureWindow(w, 325, 215, 80, 20, busy);
    actedAt = Clock::now();
    if (c.end == End::CloseBox) {
      EXPECT_EQ(std::system(("wmctrl -i -c " + std::to_string(wt::WindowId(w))).c_str()), 0) << "wmctrl is missing";
    } else if (c.end == End::CancelButton) {
      ClickPost(w);
    }
  });
  watch.start(20);
  if (c.request == Request::Shorten) {
    // The user selects the link and takes "Shortest URL"; the popup's choice returns once the
    // request has ended.
    w.message->SetSelStart(4);
    w.message->SetSelLength(23);
    w.PostOptionPM->SetListIndex(0);
  } else {
    ClickPost(w);
  }
  ASSERT_TRUE(WaitFor([&] { return acted && !WebTransfer::Busy(owner); }, 30000)) << "the request did not end";
  const auto endedAt = Clock::now();
  watch.stop();
  probe.stop();

  EXPECT_EQ(Requests(path).size(), 1u);
  EXPECT_EQ(caption, "Cancel");
  EXPECT_GT(wt::DifferingPixels(idle, busy), 0) << "the button does not read otherwise while the request runs";
  if (*c.told) {
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind(c.told, 0), 0u) << messages[0];
  } else {
    EXPECT_TRUE(messages.empty()) << "the user's own cancel is told: " << (messages.empty() ? "" : messages[0]);
    EXPECT_LT(endedAt - actedAt, std::chrono::seconds(2)) << "the request did not end at once";
  }
  // The event loop went on all the while (its figures are the benchmark's).
  std::vector<Clock::time_point> during;
  for (auto t : ticks)
    if (t > arrivedAt && t < endedAt) during.push_back(t);
  ASSERT_GT(during.size(), 20u);
  Clock::duration longest{};
  for (size_t i = 1; i < during.size(); ++i) longest = std::max(longest, during[i] - during[i - 1]);
  EXPECT_LT(longest, std::chrono::milliseconds(500));
  if (c.end == End::CloseBox) {
    ASSERT_TRUE(WaitFor([] { return TweetWin::Existing() == nullptr; }, 5000));
  } else {
    // The window stays with its text; the button reads Post again. A post that did not go out
    // beeps, as any failed post does.
    ASSERT_EQ(TweetWin::Existing(), &w);
    EXPECT_EQ(w.message->Text(), text);
    EXPECT_EQ(w.post->Caption(), "Post");
    EXPECT_EQ(beeps, c.request == Request::Post ? 1 : 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stalled, StalledRequestTest,
    ::testing::Values(
        StalledCase{"PostCancelled", Request::Post, End::CancelButton, ""},
        StalledCase{"PostClosed", Request::Post, End::CloseBox, ""},
        StalledCase{"PostFailed", Request::Post, End::Failure, "The post was not sent: the transfer failed (error 28: "},
        StalledCase{"SignInCancelled", Request::SignIn, End::CancelButton, ""},
        StalledCase{"SignInClosed", Request::SignIn, End::CloseBox, ""},
        StalledCase{"SignInFailed", Request::SignIn, End::Failure,
                    "The sign-in could not start: the transfer failed (error 28: "},
        StalledCase{"ShortenCancelled", Request::Shorten, End::CancelButton, ""},
        StalledCase{"ShortenClosed", Request::Shorten, End::CloseBox, ""},
        StalledCase{"ShortenFailed", Request::Shorten, End::Failure, "Error: 28"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposeTest, NothingToSendBeepsAndStays) {
  SignedInBefore();
  Start();
  TweetWin& w = Compose("");
  ClickPost(w);
  ASSERT_TRUE(WaitFor([&] { return beeps > 0; }, 5000));
  EXPECT_EQ(TweetWin::Existing(), &w);
  EXPECT_TRUE(Requests().empty());
}

// Picture clips: made by ImageMagick, as the clip store would hold them (bytes and decoded picture).
class PictureTest : public ComposeTest {
 protected:
  platform::PicturePtr Fixture(const std::string& magick, const std::string& file, std::string& bytes) {
    const std::string path = env.Dir() + "/" + file;
    EXPECT_EQ(std::system(("convert " + magick + " '" + path + "'").c_str()), 0) << "ImageMagick";
    bytes = webtest::ReadFile(path);
    return platform::DecodePicture(bytes);
  }
};

TEST_F(PictureTest, APngClipWithTransparencyShowsThePatternAndGoesUpAsItIs) {
  SignedInBefore();
  Configure(R"({"upload_reply": "{\"text\":\"hi\",\"url\":\"http:\\/\\/p.example\\/x\"}"})");
  Start();
  std::string png;
  // 200 x 100: the left half transparent, the right half opaque red.
  auto picture = Fixture("-size 200x100 xc:none -fill red -draw 'rectangle 100,0 199,99'", "clip.png", png);
  ASSERT_TRUE(picture);
  TweetWin& w = Compose("hi", picture, png, "PNGf");
  EXPECT_EQ(w.count->Text(), "112");
  Settle(300);
  // Shrunk to 150 x 75 and centred: the pattern shows through the transparent half.
  const std::string clear = wt::WindowPixel(w, 265 + 30, 30 + 75);
  EXPECT_TRUE(clear == "#F7F7F7" || clear == "#E6E6E6") << clear;
  EXPECT_EQ(wt::WindowPixel(w, 265 + 120, 30 + 75), "#FF0000");
  const std::string above = wt::WindowPixel(w, 265 + 120, 30 + 20);
  EXPECT_TRUE(above == "#F7F7F7" || above == "#E6E6E6") << "above the picture: " << above;

  // The upload file: the clip's bytes as they are, in a folder of this user alone.
  ASSERT_TRUE(w.mPicFile);
  EXPECT_EQ(w.mPicFile->Name(), "SnapquilVaxil.png");
  EXPECT_EQ(webtest::ReadFile(w.mPicFile->NativePath()), png);
  struct stat st {};
  ASSERT_EQ(stat(w.mPicFile->Parent()->NativePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ClickPost(w);
  ASSERT_TRUE(WaitFor([&] { return TweetWin::Existing() == nullptr; }, 15000)) << "beeps: " << beeps;
  const auto uploads = Requests("/2/upload.json");
  ASSERT_EQ(uploads.size(), 1u);
  const QJsonObject form = uploads[0]["form"].toObject();
  EXPECT_EQ(uploads[0]["form_order"].toArray(), (QJsonArray{"key", "media", "message"}));
  EXPECT_TRUE(uploads[0]["key_ok"].toBool());
  EXPECT_TRUE(uploads[0]["verified"].toBool()) << uploads[0]["why"].toString().toStdString();
  EXPECT_EQ(form["message"].toString(), "hi");
  const QJsonObject media = form["media"].toObject();
  EXPECT_EQ(media["filename"].toString(), "SnapquilVaxil.png");
  EXPECT_EQ(ShellOutput("cmp '" + media["file"].toString().toStdString() + "' '" + env.Dir() + "/clip.png' && echo same"),
            "same\n");
  const auto updates = Requests("/statuses/update.xml");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(Param(updates[0], "status"), "hi http://p.example/x");
}

TEST_F(PictureTest, AGifClipGoesAsPngAndRemovingThePictureGivesTheCounterItsLimit) {
  Start();
  std::string gif;
  auto picture = Fixture("-size 40x30 xc:blue -fill yellow -draw 'rectangle 0,0 9,9'", "clip.gif", gif);
  ASSERT_TRUE(picture);
  TweetWin& w = Compose("", picture, gif, "GIFf");
  ASSERT_TRUE(w.mPicFile);
  EXPECT_EQ(w.mPicFile->Name(), "SnapquilVaxil.png");
  EXPECT_EQ(webtest::ReadFile(w.mPicFile->NativePath()).substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(ShellOutput("compare -metric AE '" + w.mPicFile->NativePath() + "' '" + env.Dir() + "/clip.gif' null: 2>&1"),
            "0");
  EXPECT_EQ(w.count->Text(), "114");
  EXPECT_TRUE(w.piccv->Visible());

  // Remove picture: the text box takes the width again and the counter its limit.
  w.PostOptionPM->SetListIndex(3);
  Settle(200);
  EXPECT_EQ(w.mPicFile, nullptr);
  EXPECT_FALSE(w.piccv->Visible());
  EXPECT_EQ(w.message->Width(), 415);
  EXPECT_EQ(w.count->Text(), "140");
  EXPECT_EQ(w.PostOptionPM->ListIndex(), -1);
}

TEST_F(PictureTest, AChosenFileIsAttachedWhereItLies) {
  Start();
  std::string png;
  Fixture("-size 100x80 xc:green", "chosen.png", png);
  webtest::WriteFile(env.Dir() + "/notes.txt", "no picture here");
  TweetWin& w = Compose("text");
  // The user picks "Add picture..." and types the file's path into the open-file dialog.
  auto choose = [&](const std::string& path) {
    QTimer::singleShot(1000, [path] {
      wt::Xdo("search --sync --onlyvisible --name '^Open$' windowactivate --sync");
      wt::Xdo("type --delay 10 '" + path + "'");
      wt::Xdo("key Return");
    });
    w.PostOptionPM->SetListIndex(2);
    Settle(300);
  };
  choose(env.Dir() + "/notes.txt");
  EXPECT_EQ(w.mPicFile, nullptr) << "a file that is no picture";
  choose(env.Dir() + "/chosen.png");
  ASSERT_TRUE(w.mPicFile);
  EXPECT_EQ(w.mPicFile->NativePath(), env.Dir() + "/chosen.png");
  EXPECT_EQ(w.count->Text(), "110");
  // 100 x 80 fits: drawn at its size, centred at (25, 35).
  EXPECT_EQ(wt::WindowPixel(w, 265 + 25, 30 + 35), "#008000");
  EXPECT_NE(wt::WindowPixel(w, 265 + 23, 30 + 33), "#008000");
}

TEST_F(ComposeTest, APostGoesThroughTheProxyWhileTheBoxIsTicked) {
  const int proxyPort = webtest::WebEnv::FreePort();
  const std::string log = env.Dir() + "/tinyproxy.log";
  webtest::WriteFile(env.Dir() + "/tinyproxy.conf",
                     "Port " + std::to_string(proxyPort) + "\nListen 127.0.0.1\nTimeout 30\nLogFile \"" + log +
                         "\"\nLogLevel Connect\nMaxClients 10\nAllow 127.0.0.1\nConnectPort " +
                         base.substr(base.rfind(':') + 1) + "\n");
  env.Spawn("tinyproxy -d -c '" + env.Dir() + "/tinyproxy.conf'", env.Dir() + "/tinyproxy.out");
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(log); }, 10000)) << webtest::ReadFile(env.Dir() + "/tinyproxy.out");
  Settle(300);
  auto connects = [&] {
    const std::string text = webtest::ReadFile(log);
    size_t n = 0;
    for (size_t at = text.find("CONNECT 127.0.0.1"); at != std::string::npos; at = text.find("CONNECT 127.0.0.1", at + 1)) ++n;
    return n;
  };

  SignedInBefore();
  webtest::WriteFile(ProxyFile(), "true\n127.0.0.1\n" + std::to_string(proxyPort) + "\n\n\n");
  Start();
  TweetWin& w = Compose("via the proxy");
  EXPECT_TRUE(w.twcc->ProxyCB->Value());
  ClickPost(w);
  ASSERT_TRUE(WaitFor([&] { return TweetWin::Existing() == nullptr; }, 15000)) << "beeps: " << beeps;
  EXPECT_EQ(connects(), 1u) << webtest::ReadFile(log);

  // Unticked, the next post goes straight to the service.
  TweetWin& again = Compose("direct");
  Click(again, 8 + 5 + 8, 212 + 5 + 10);
  ASSERT_TRUE(WaitFor([&] { return !RavNetInfo::gHttpProxyUse; }, 5000));
  ClickPost(again);
  ASSERT_TRUE(WaitFor([&] { return TweetWin::Existing() == nullptr; }, 15000)) << "beeps: " << beeps;
  EXPECT_EQ(connects(), 1u);
  const auto updates = Requests("/statuses/update.xml");
  ASSERT_EQ(updates.size(), 2u);
  EXPECT_EQ(Param(updates[1], "status"), "direct");
}

TEST_F(ComposeTest, ShorteningReplacesTheSelectionWhichStaysSelected) {
  Configure(R"({"shorten_reply": "{\"status_code\":200,\n \"data\":{\"url\": \"http:\\/\\/s.example\\/a\",\n \"hash\":\"a\"}}"})");
  Start();
  TweetWin& w = Compose("see http://example.com/long?a=1&b=2 now");
  // The user selects the link with the keyboard.
  Click(w, 100, 100);
  wt::Xdo("key ctrl+Home");
  wt::Xdo("key --repeat 4 Right");
  wt::Xdo("key --repeat 31 shift+Right");
  Settle(200);
  ASSERT_EQ(w.message->SelText(), "http://example.com/long?a=1&b=2");
  w.PostOptionPM->SetListIndex(0);  // "Shortest URL"
  WaitFor([&] { return w.message->Text() != "see http://example.com/long?a=1&b=2 now"; });
  EXPECT_EQ(w.message->Text(), "see http://s.example/a now");
  const auto asked = Requests("/v3/shorten");
  ASSERT_EQ(asked.size(), 1u);
  const QJsonObject form = asked[0]["form"].toObject();
  EXPECT_EQ(form["longUrl"].toString(), "http://example.com/long?a=1&b=2");
  EXPECT_EQ(form["login"].toString(), "snapquiltest");
  EXPECT_EQ(asked[0]["method"].toString(), "POST");
  // Still selected: what the user types next replaces the short link.
  wt::Xdo("type X");
  ASSERT_TRUE(WaitFor([&] { return w.message->Text() == "see X now"; }, 3000)) << w.message->Text();
  EXPECT_EQ(beeps, 0);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ComposeTest, ShorteningWithoutASelectionOrAServiceLeavesTheText) {
  Start();
  TweetWin& w = Compose("http://example.com/x");
  w.PostOptionPM->SetListIndex(0);
  WaitFor([&] { return beeps > 0; });
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(messages, (std::vector<std::string>{"Please select the part of shortened URL..."}));
  EXPECT_TRUE(Requests().empty());

  // Nothing listens where the shortener should be.
  SnapquilModule::SetInstallationSetting("ShortenerBaseUrl", "https://127.0.0.1:" + std::to_string(webtest::WebEnv::FreePort()));
  w.message->SetSelStart(0);
  w.message->SetSelLength(20);
  w.PostOptionPM->SetListIndex(0);
  WaitFor([&] { return messages.size() > 1; });
  EXPECT_EQ(messages.back(), "Error: 7");
  EXPECT_EQ(w.message->Text(), "http://example.com/x");
}

// The counter: characters, not bytes, against 140, or 114 with a picture; red below 0.
struct CountCase {
  const char* name;
  std::string text;
  bool picture;
  const char* shown;
  platform::Color color;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }
class CounterTest : public ComposeTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CounterTest, ShowsWhatIsLeft) {
  Start();
  const CountCase& c = GetParam();
  auto picture = c.picture ? platform::Picture::New(20, 20) : nullptr;
  TweetWin& w = Compose(c.text, picture, "", c.picture ? "BMPf" : "");
  EXPECT_EQ(w.count->Text(), c.shown);
  EXPECT_EQ(w.count->TextColor(), c.color);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CounterTest,
    ::testing::Values(CountCase{"Empty", "", false, "140", 0x000000},
                      CountCase{"CodePoints", "\xC3\xBC\xF0\x9F\x98\x80\xE3\x81\x82", false, "137", 0x000000},
                      CountCase{"PictureLimit", std::string(114, 'a'), true, "0", 0x000000},
                      CountCase{"PictureOver", std::string(115, 'a'), true, "-1", 0xFF0000},
                      CountCase{"TextOver", std::string(141, 'a'), false, "-1", 0xFF0000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
