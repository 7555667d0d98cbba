// The web requests against the HTTPS fake of the services: sign-in exchange, posting with and
// without a picture, favourites, the shortener, the proxy, time-outs and hostile replies.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/resources.h"
#include "platform/files.h"
#include "platform/localized.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "platform/picture_codecs.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/web/web_support.h"
#include "web/rav_net_info.h"
#include "web/tweet_support.h"
#include "web/twitter_oauth.h"
#include "web/web_transfer.h"

namespace {

namespace fs = std::filesystem;
using webtest::json;
using webtest::ReadFile;
using webtest::ServiceFake;

// XDG_CONFIG_HOME must be set, because a std::string cannot be built from the null that getenv
// would give. The sign-in test reads this file, and the hostile replies test checks that it does
// not exist.
std::string AccountsFile() {
  return std::string(std::getenv("XDG_CONFIG_HOME")) + "/Ravelo Utilities/Internet/Twitter/SnapquilVaxil.txt";
}

// Clips are added in the background, so both the pending adds and the running threads have to be
// gone before gData is read. Returns false when the wait runs out, which the callers assert where
// they count on clips.
bool AddsDone() {
  return testsupport::WaitFor([] { return !SnapquilModule::AddsPending() && platform::RunningThreadCount() == 0; });
}

platform::FolderItemPtr Item(const std::string& path) { return platform::FolderItem::FromPath(path); }

// A PNG with transparent parts, made by ImageMagick.
std::string MakePicture(const std::string& name, const std::string& how) {
  // The folder carries the picture's name, so pictures of different names do not share one. The
  // path is quoted for the shell, while the drawing instructions go in unquoted because they are
  // several arguments.
  std::string path = testsupport::ScratchDir("web-pic-" + name) + "/" + name;
  EXPECT_EQ(std::system(("convert " + how + " '" + path + "'").c_str()), 0) << "ImageMagick convert";
  return path;
}

// Each test starts without saved accounts or proxy settings and with its own fake service, built
// as a member before SetUp points the program at it.
class Requests : public ::testing::Test {
 protected:
  void SetUp() override {
    // Accounts and the proxy file both live below this folder. One left by an earlier test would
    // change who is signed in or which way the requests go.
    fs::remove_all(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Ravelo Utilities");
    webtest::UseFake(fake);
  }
  ServiceFake fake;
};

TEST_F(Requests, SignInStoresTheAccountOnlyWhenTheExchangeWorks) {
  // The request token, then the PIN page the fake shows after "Allow", then the exchange.
  TwitterOAuth::RequestToken();
  EXPECT_EQ(TwitterOAuth::gOAuthStatus, 0);
  EXPECT_EQ(TwitterOAuth::gOAuth_Request_Token, "req-0");
  EXPECT_EQ(TwitterOAuth::gOAuth_Request_Token_Secret, "reqsecret-0");
  // Plain curl fetches the page in the browser's place and accepts the fake through its own
  // authority file, so the PIN parser gets the page as the service sends it.
  std::string page = testsupport::ShellOutput("curl -s --cacert '" + webtest::CertDir() + "/ca.pem' '" + fake.Base() +
                                              "/oauth/pin?oauth_token=req-0'");
  ASSERT_EQ(TwitterOAuth::GetOAuthPin(page), "1234567");
  EXPECT_TRUE(TwitterOAuth::ExchangePin("1234567"));
  EXPECT_TRUE(TwitterOAuth::CredentialsComplete());
  EXPECT_EQ(TwitterOAuth::gScreen_Name, "alice");
  auto lines = webtest::Lines(ReadFile(AccountsFile()));
  // The file holds the account's name and PIN but neither token. The tokens are looked up in the
  // keyring just below, under the account's name.
  EXPECT_EQ(lines, (std::vector<std::string>{"alice", "1234567", "", "", "0", "alice", "1234567", "", ""}));
  EXPECT_EQ(webtest::SecretToolLookup("SnapquilVaxil", "alice", "token"), TwitterOAuth::gOAuth_Access_Token);
  EXPECT_EQ(webtest::SecretToolLookup("SnapquilVaxil", "alice", "token_secret"),
            TwitterOAuth::gOAuth_Access_Token_Secret);

  auto exchange = fake.RequestsTo("/oauth/access_token");
  ASSERT_EQ(exchange.size(), 1u);
  EXPECT_EQ(exchange[0]["params"]["oauth_verifier"], "1234567");
  // The exchange is a POST with an empty body.
  EXPECT_EQ(exchange[0]["headers"]["Content-Length"], "0");
  for (const json& r : fake.Requests()) {
    // Requests on which the fake gives no verdict have a null here and are passed over; where
    // there is a verdict, it must be good.
    if (!r["verified"].is_null()) {
      EXPECT_TRUE(r["verified"].get<bool>()) << r.dump();
    }
  }

  // A second sign-in whose reply is empty stores nothing and keeps alice current and active.
  const std::string before = ReadFile(AccountsFile());
  // Kept for comparison: the failed exchange below must leave this token in place, along with the
  // name, the PIN and the accounts file.
  const std::string aliceToken = TwitterOAuth::gOAuth_Access_Token;
  fake.SetConfig({{"access_token_reply", ""}});
  TwitterOAuth::RequestToken();
  EXPECT_FALSE(TwitterOAuth::ExchangePin("1234567"));
  EXPECT_EQ(TwitterOAuth::gScreen_Name, "alice");
  EXPECT_EQ(TwitterOAuth::gOAuth_Verifier, "1234567");
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token, aliceToken);
  EXPECT_TRUE(TwitterOAuth::CredentialsComplete());
  EXPECT_NE(TwitterOAuth::LastFailure().find("the service gave no access token"), std::string::npos)
      << TwitterOAuth::LastFailure();
  EXPECT_EQ(ReadFile(AccountsFile()), before);
  EXPECT_EQ(RavNetInfo::gTwitterTargetAcount, "alice");
  // The spent request token is not offered again.
  EXPECT_FALSE(TwitterOAuth::ExchangePin("1234567"));
  // One exchange from the first sign-in and one with the empty reply. The third attempt failed
  // without sending anything, because the request token had been spent.
  EXPECT_EQ(fake.RequestsTo("/oauth/access_token").size(), 2u);
}

TEST_F(Requests, HttpTextLoggedOnlyUnderTheSwitchAndWithoutSecrets) {
  webtest::SignedIn();
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}, {"shorten_reply", "{}"}});
  std::vector<std::string> log;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { log.push_back(s); });
  std::string link;
  TwitterOAuth::DoTweet("quiet", nullptr);
  EXPECT_TRUE(log.empty());
  // The switch is set before InitWeb runs, so the loud half of the test starts with logging on;
  // the quiet half above must have logged nothing.
  SnapquilModule::SetInstallationSetting("HTTPDebugLog", "1");
  SnapquilModule::InitWeb();
  webtest::SignedIn();
  TwitterOAuth::DoTweet("loud", nullptr);
  TwitterOAuth::RequestToken();
  TweetSupport::ShortenURL("http://example.org/", link);
  // The sink ends before the lines are read, so nothing can be appended to the vector during the
  // loop.
  logSink.End();
  EXPECT_FALSE(log.empty());
  for (const std::string& line : log) {
    // Names of signed parameters are searched for as well as secret values, so a logged query
    // string or authorisation header would be caught even if its values were masked.
    for (const char* secret : {"oauth_", "apiKey", "toksecret", ServiceFake::kConsumerSecret, "R_0123"}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

TEST_F(Requests, StatusArrivesUnchangedAndIsSigned) {
  webtest::SignedIn();
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}});
  // Each of &, =, + and % has a meaning of its own in a query, and the last two bytes are one
  // UTF-8 letter. A text encoded twice or not at all would arrive changed.
  const std::string text = "a&b=c+d%e \xC3\xBC";
  EXPECT_TRUE(TwitterOAuth::DoTweet(text, nullptr));
  auto updates = fake.RequestsTo("/statuses/update.xml");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]["params"]["status"], text);
  EXPECT_TRUE(updates[0]["verified"].get<bool>()) << updates[0]["why"];
  EXPECT_EQ(updates[0]["method"], "POST");
  EXPECT_EQ(updates[0]["headers"]["Content-Length"], "0");
  // OAuth signs the parameters in sorted order, so status follows the oauth_ ones, and the
  // signature is appended last. The text goes out as a%26b%3Dc%2Bd%25e%20%C3%BC.
  EXPECT_NE(updates[0]["query"].get<std::string>().find("&oauth_version=1.0&status=" + TwitterOAuth::PercentEncode(text) +
                                                       "&oauth_signature="),
            std::string::npos);

  // Refused (401), or nothing to send: no success.
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}, {"update_status", 401}});
  EXPECT_FALSE(TwitterOAuth::DoTweet("again", nullptr));
  // gOAuthStatus is the result of the transfer, not the HTTP status: the 401 arrived properly, so
  // it is 0 although DoTweet reports failure.
  EXPECT_EQ(TwitterOAuth::gOAuthStatus, 0);
  EXPECT_FALSE(TwitterOAuth::DoTweet("", nullptr));
  // The first post and the refused one. The empty text was turned down before a request was made.
  EXPECT_EQ(fake.RequestsTo("/statuses/update.xml").size(), 2u);
}

TEST_F(Requests, PictureUploadWithEchoHeader) {
  webtest::SignedIn();
  const std::string png = MakePicture("a.png", "-size 40x30 xc:none -fill red -draw 'rectangle 5,5 20,20'");
  struct stat st {};
  std::string data = ReadFile(png);
  auto file = TweetSupport::SaveImageData(data, platform::DecodePicture(data), "SnapquilVaxil", "PNGf");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Name(), "SnapquilVaxil.png");
  ASSERT_EQ(stat(file->Parent()->NativePath().c_str(), &st), 0);
  // The mask drops the file type bits. The folder with the picture is open to its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}},
                  {"upload_reply", R"({"id":"x1","text":"hi","url":"http:\/\/p.example\/x"})"}});
  // The upload goes first. Its reply supplies the link that is added to the text, and then the
  // status is posted.
  EXPECT_TRUE(TwitterOAuth::DoTweet("hi", file));
  auto uploads = fake.RequestsTo("/2/upload.json");
  ASSERT_EQ(uploads.size(), 1u);
  const json& up = uploads[0];
  EXPECT_TRUE(up["verified"].get<bool>()) << up["why"] << " " << up["echo_header"];
  EXPECT_TRUE(up["key_ok"].get<bool>());
  EXPECT_EQ(up["form_order"], (json{"key", "media", "message"}));
  EXPECT_EQ(up["form"]["message"], "hi");
  EXPECT_EQ(up["form"]["media"]["filename"], "SnapquilVaxil.png");
  EXPECT_EQ(up["form"]["media"]["content_type"], "image/png");
  // A byte for byte comparison: a PNG clip is uploaded as it stands and not encoded again.
  EXPECT_EQ(std::system(("cmp -s '" + png + "' '" + up["form"]["media"]["file"].get<std::string>() + "'").c_str()), 0);
  std::string echo = up["echo_header"];
  // rfind with position 0 tests for a beginning, here the realm with the service's address
  // followed by the consumer key.
  EXPECT_TRUE(echo.rfind("OAuth realm=\"" + fake.Base() + "/\", oauth_consumer_key=\"", 0) == 0) << echo;
  // %25 is an encoded percent sign, which would appear if the already encoded signature were
  // encoded a second time.
  EXPECT_EQ(echo.find("%25"), std::string::npos) << "the signature is encoded once: " << echo;
  auto updates = fake.RequestsTo("/statuses/update.xml");
  ASSERT_EQ(updates.size(), 1u);
  // The text, a space and the link, whose \/ sequences from the JSON reply have become plain
  // slashes.
  EXPECT_EQ(updates[0]["params"]["status"], "hi http://p.example/x");

  // No message part for an empty message; an upload without a link posts nothing.
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}, {"upload_reply", R"({"errors":[{"code":401}]})"}});
  EXPECT_FALSE(TwitterOAuth::DoTweet("", file));
  uploads = fake.RequestsTo("/2/upload.json");
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[1]["form_order"], (json{"key", "media"}));
  // Still the single post from the first half: without a link from the upload, no status request
  // follows.
  EXPECT_EQ(fake.RequestsTo("/statuses/update.xml").size(), 1u);
}

TEST_F(Requests, UploadFiles) {
  // A GIF clip goes as a PNG encoded from its picture.
  const std::string gif = MakePicture("b.gif", "-size 12x8 xc:blue");
  auto picture = platform::DecodePicture(ReadFile(gif));
  ASSERT_TRUE(picture);
  auto file = TweetSupport::SaveImageData(ReadFile(gif), picture, "SnapquilVaxil", "GIFf");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Name(), "SnapquilVaxil.png");
  // ImageMagick looks at the content, so a GIF that had merely been given the new extension would
  // show up here.
  EXPECT_EQ(testsupport::ShellOutput("identify -format '%m %wx%h' '" + file->NativePath() + "'"), "PNG 12x8");
  // Two JPEG clips in a row share one file; the second replaces the first.
  auto j1 = TweetSupport::SaveImageData("first", nullptr, "SnapquilVaxil", "JPEG");
  auto j2 = TweetSupport::SaveImageData("second", nullptr, "SnapquilVaxil", "JPEG");
  ASSERT_TRUE(j1 && j2);
  EXPECT_EQ(j1->NativePath(), j2->NativePath());
  // The bytes come back unchanged although no picture was passed, so this path writes the clip's
  // data without decoding it.
  EXPECT_EQ(ReadFile(j2->NativePath()), "second");
  // A write that fails attaches nothing (here a folder stands where the file would go).
  fs::create_directories(file->Parent()->NativePath() + "/SnapquilVaxil.tif");
  // A folder with the target's name makes the write fail, and the null result keeps the caller
  // from attaching a file.
  EXPECT_FALSE(TweetSupport::SaveImageData("tiff bytes", nullptr, "SnapquilVaxil", "TIFF"));
}

TEST_F(Requests, FavouritesBecomeClipsFirstOnTop) {
  webtest::SignedIn();
  // The contents are escaped as in an Atom feed: tags, a named entity and a numeric one. They must
  // come out with one level of escaping removed, so the second becomes "two & " followed by the
  // character U+3042.
  const std::string contents[] = {
      "&lt;a href=&quot;http://t.example/1&quot;&gt;one&lt;/a&gt; caf&eacute;",
      "two &amp; &#12354;",
      "&lt;b&gt;three&lt;/b&gt;",
  };
  std::string feed = "<?xml version=\"1.0\"?>\r\n<feed><title>favs</title>";
  // The title in each entry and the feed's own title must not become clips, which is why exactly
  // three are expected below.
  for (const std::string& c : contents) feed += "<entry><title>t</title><content type=\"html\">" + c + "</content></entry>\r\n";
  feed += "</feed>";
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}, {"favorites_feed", feed}});
  SnapquilModule::gClipCheck = true;
  TwitterOAuth::DoFavorites();
  // DoFavorites can return before its clips have joined the history, so gData is not read until
  // the adds are through.
  ASSERT_TRUE(AddsDone());
  ASSERT_EQ(SnapquilModule::gData.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    std::string path = testsupport::ScratchDir("web-fav") + "/c.txt";
    webtest::WriteFile(path, contents[i]);
    // Python's own unescaping serves as the independent reference. The text reaches it through a
    // file, so nothing in it has to be quoted for the shell or for Python.
    std::string expected = webtest::Python("import html,sys\nsys.stdout.buffer.write(html.unescape(open('" + path +
                                           "',encoding='utf-8').read()).encode())\n");
    // get_if gives null for a clip that holds no text, and the ASSERT ends the test before the
    // pointer is used.
    const auto* text = std::get_if<std::string>(&SnapquilModule::gData[i]->mData);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, expected);
  }
  auto favs = fake.RequestsTo("/1/favorites.atom");
  ASSERT_EQ(favs.size(), 1u);
  EXPECT_TRUE(favs[0]["verified"].get<bool>());

  // "Clip (always)" off: nothing joins the history.
  SnapquilModule::ResetState();
  SnapquilModule::gClipCheck = false;
  TwitterOAuth::DoFavorites();
  // The result does not matter here. The wait gives a wrongly started add time to arrive before
  // the history is checked.
  AddsDone();
  EXPECT_TRUE(SnapquilModule::gData.empty());
}

TEST_F(Requests, FavouritesCappedAndFailedTransferClearsTokens) {
  webtest::SignedIn();
  std::string feed;
  // 250 entries are offered, and the number of clips must stop at kMaxFavorites.
  for (int i = 0; i < 250; ++i) feed += "<entry><content type=\"html\">n" + std::to_string(i) + "</content></entry>";
  TwitterOAuth::ConvTwitterATM2HTML(feed);
  ASSERT_TRUE(AddsDone());
  EXPECT_EQ(SnapquilModule::gData.size(), static_cast<size_t>(TwitterOAuth::kMaxFavorites));

  // Nothing is expected to listen on port 1, so the connection fails at once with libcurl's code
  // 7.
  SnapquilModule::SetInstallationSetting("TwitterApiUrl", "https://127.0.0.1:1");
  SnapquilModule::InitWeb();
  webtest::SignedIn();
  TwitterOAuth::DoFavorites();
  EXPECT_EQ(TwitterOAuth::gOAuthStatus, 7);
  // A failed transfer clears the token and the PIN but keeps the name. A request refused before it
  // is sent, as in the https test at the end, keeps the token too.
  EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token, "");
  EXPECT_EQ(TwitterOAuth::gOAuth_Verifier, "");
  EXPECT_EQ(TwitterOAuth::gScreen_Name, "alice");
}

TEST_F(Requests, Shortener) {
  // The reply has a line break inside the object, a blank after the colon and escaped slashes, so
  // the parser cannot rely on compact JSON.
  fake.SetConfig({{"shorten_reply", "{\"status_code\":200,\"data\":{\r\n\"url\": \"http:\\/\\/s.example\\/a\", \"hash\":\"a\"}}"}});
  std::string link;
  EXPECT_EQ(TweetSupport::ShortenURL("http://example.org/a long?x=1&y=2", link), 0);
  EXPECT_EQ(link, "http://s.example/a");
  auto forms = fake.RequestsTo("/v3/shorten");
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_EQ(forms[0]["method"], "POST");
  EXPECT_EQ(forms[0]["form"]["longUrl"], "http://example.org/a long?x=1&y=2");
  EXPECT_EQ(forms[0]["form"]["login"], "snapquiltest");
  EXPECT_EQ(forms[0]["form"]["apiKey"], "R_0123456789abcdef0123456789abcdef");

  SnapquilModule::SetInstallationSetting("ShortenerBaseUrl", "https://127.0.0.1:1");
  EXPECT_EQ(TweetSupport::ShortenURL("http://example.org/", link), 7);
  // The variable still held the link from the first call, so this shows that a failure empties it.
  EXPECT_EQ(link, "");
}

TEST_F(Requests, TimeOutAndForeignCertificate) {
  webtest::SignedIn();
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}, {"hang", {"/statuses/update.xml"}}});
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(TwitterOAuth::DoTweet("waits", nullptr));
  // 28 is libcurl's code for a time-out. The low-speed limit gives the same one in the tests
  // below.
  EXPECT_EQ(TwitterOAuth::gOAuthStatus, 28);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

  // A service whose certificate comes from another authority gets nothing.
  ServiceFake foreign("other_");
  webtest::UseFake(foreign);
  webtest::SignedIn();
  foreign.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}});
  EXPECT_FALSE(TwitterOAuth::DoTweet("secret text", nullptr));
  EXPECT_EQ(TwitterOAuth::gOAuthStatus, 60);
  // Code 60 means that the certificate was not accepted. That happens during the handshake, before
  // the request with the text and its signature would be sent.
  EXPECT_TRUE(foreign.Requests().empty());
}

// A service that sends the headers of its reply and then nothing: the event loop (a 10 ms probe
// timer) goes on while the transfer waits, a second request meanwhile is refused with a message,
// and the owner's Cancel, its closing or the low-speed limit ends the transfer, from the main
// context or a cooperative thread.
TEST_F(Requests, AStalledTransferLetsTheProgramGoOnAndEnds) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::string> messages;
  platform::MessageDialog::SetTestResponder([&](const platform::MessageDialog& d) {
    messages.push_back(d.Message);
    return platform::MessageDialog::ActionChosen;
  });
  struct Case {
    const char* name;
    bool close;         // the owner closes (else its Cancel)
    bool inThread;      // posted from a cooperative thread
    int lowSpeedTime;   // 0: the owner ends it once the request is there
  };
  const Case cases[] = {
      {"Cancel", false, false, 0},
      {"closing", true, false, 0},
      {"Cancel in a thread", false, true, 0},
      {"low speed", false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapquilModule::SetInstallationSetting("HTTPTimeout", "60");
    // The total time-out stays at 60 seconds and the low-speed limit does too, except in the case
    // about it. Whatever ends a case early is then the cause under test.
    SnapquilModule::SetInstallationSetting("HTTPLowSpeedTime", c.lowSpeedTime ? std::to_string(c.lowSpeedTime) : "60");
    SnapquilModule::InitWeb();
    webtest::SignedIn();
    fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}, {"stall", {"/statuses/update.xml"}}});
    messages.clear();
    platform::Window owner, other;
    // posted and secondStarted start as true although false is expected, so the checks fail if the
    // code that sets them never runs.
    bool closed = false, cancelled = false, posted = true, done = false, secondStarted = true;

    std::vector<Clock::time_point> ticks;
    platform::Timer probe([&] { ticks.push_back(Clock::now()); });
    probe.SetPeriod(10);
    probe.SetMode(platform::Timer::ModeMultiple);
    // The fake keeps its requests across the cases, so a new one is recognised by the count rising
    // above this.
    const size_t before = fake.RequestsTo("/statuses/update.xml").size();
    // Once the update request has reached the service (which then stalls) and the probe has ticked
    // ten times since: a second request, and the owner's Cancel or closing.
    bool ended = false;
    std::optional<size_t> ticksAtRequest;
    Clock::time_point endedAt{}, doneAt{};
    platform::Timer end([&] {
      // The timer repeats while the transfer winds down, and this keeps the second request and the
      // cancel from happening twice.
      if (ended) return;
      if (!ticksAtRequest && fake.RequestsTo("/statuses/update.xml").size() > before) ticksAtRequest = ticks.size();
      // If the request is first seen at tick 7, nothing happens before tick 17. Those ten ticks
      // show that the loop runs while the service is silent.
      if (!ticksAtRequest || ticks.size() < *ticksAtRequest + 10) return;
      ended = true;
      endedAt = Clock::now();
      // A second run for another window while the first is under way. It must not start, and the
      // refusal shown is the message collected by the responder.
      WebTransfer::Running second(&other);
      secondStarted = second.Started();
      // In the low-speed case the owner does nothing and the transfer has to end by itself.
      if (c.lowSpeedTime) return;
      // Closing is reported through the flag that the run's callback returns, while the other way
      // is a direct Cancel for the owner.
      if (c.close) closed = true;
      else WebTransfer::Cancel(&owner);
    });
    end.SetPeriod(10);
    end.SetMode(platform::Timer::ModeMultiple);

    const auto start = Clock::now();
    auto post = [&] {
      // The run must exist before DoTweet starts, because the cancel names its owner and the
      // transfer belongs to it. Cancelled is read while the run is still alive.
      WebTransfer::Running run(&owner, [&] { return closed; });
      posted = TwitterOAuth::DoTweet("stalls", nullptr);
      cancelled = run.Cancelled();
      doneAt = Clock::now();
      done = true;
    };
    std::shared_ptr<platform::FunctionThread> thread;
    if (c.inThread) {
      thread = std::make_shared<platform::FunctionThread>(post);
      thread->Start();
      ASSERT_TRUE(testsupport::WaitFor([&] { return done; }, 20000));
    } else {
      // On the main context this call returns when the transfer has ended. The two timers can fire
      // in the meantime just because the waiting transfer keeps the event loop going.
      post();
    }
    probe.SetMode(platform::Timer::ModeOff);
    end.SetMode(platform::Timer::ModeOff);
    ASSERT_TRUE(ended) << (ticksAtRequest ? "the event loop stopped while the transfer stalled"
                                          : "the update request never reached the service");

    EXPECT_FALSE(posted);
    // One request more and no second try after the end.
    EXPECT_EQ(fake.RequestsTo("/statuses/update.xml").size(), before + 1);
    EXPECT_FALSE(secondStarted);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], WebTransfer::kAnotherRequest());
    if (c.lowSpeedTime) {
      EXPECT_EQ(TwitterOAuth::gOAuthStatus, 28);
      EXPECT_FALSE(cancelled);
      EXPECT_LT(doneAt - start, std::chrono::seconds(15)) << "the low-speed limit did not end it";
    } else {
      // 42 is libcurl's code for a transfer stopped from its own callback, which tells the user's
      // cancel apart from the time-out's 28.
      EXPECT_EQ(TwitterOAuth::gOAuthStatus, 42);
      EXPECT_TRUE(cancelled);
      EXPECT_EQ(TwitterOAuth::LastFailure(), "") << "the user's own cancel is told nothing";
      EXPECT_LT(doneAt - endedAt, std::chrono::seconds(3)) << "the cancel did not end it at once";
    }
    // The event loop went on meanwhile (its figures are the benchmark's).
    ASSERT_GT(ticks.size(), 10u);
    Clock::duration longest{};
    // The largest gap between two neighbouring ticks. With a 10 ms timer, a gap of a second would
    // mean that the event loop had stood still.
    for (size_t i = 1; i < ticks.size(); ++i) longest = std::max(longest, ticks[i] - ticks[i - 1]);
    EXPECT_LT(longest, std::chrono::seconds(1));
    // Ends the stalling, so that the next case starts from a fake that answers normally.
    fake.SetConfig({});
  }
  platform::MessageDialog::SetTestResponder({});
}

// Each signed request the user can cancel, ended by the owner's Cancel once the service has it, or
// by a real failure (the low-speed limit): a cancel leaves nothing to tell, a failure says what
// failed and why, in the texts of the localised table.
TEST_F(Requests, TheUsersCancelIsToldNothingAFailureIsTold) {
  const std::string png = MakePicture("c.png", "-size 4x4 xc:white");
  struct Case {
    const char* name;
    const char* stalled;
    // Runs one kind of request and returns LastFailure right after it, which allows the same
    // checks for all five kinds.
    std::function<std::string()> request;  // what the user is told
    const char* told;                      // after the failure, the beginning of it
  };
  const Case cases[] = {
      {"post", "/statuses/update.xml", [] { TwitterOAuth::DoTweet("stalls", nullptr); return TwitterOAuth::LastFailure(); },
       "The post was not sent: the transfer failed (error 28: "},
      {"picture", "/2/upload.json", [&] { TwitterOAuth::DoTweet("stalls", Item(png)); return TwitterOAuth::LastFailure(); },
       "The picture was not uploaded: the transfer failed (error 28: "},
      {"request token", "/oauth/request_token", [] { TwitterOAuth::RequestToken(); return TwitterOAuth::LastFailure(); },
       "The sign-in could not start: the transfer failed (error 28: "},
      {"access token", "/oauth/access_token",
       [] {
         // Set by hand so that the exchange is sent without a sign-in before it; without a request
         // token ExchangePin would have nothing to exchange.
         TwitterOAuth::gOAuth_Request_Token = "req-0";
         TwitterOAuth::ExchangePin("1234567");
         return TwitterOAuth::LastFailure();
       },
       "The sign-in did not complete: the transfer failed (error 28: "},
      {"favourites", "/1/favorites.atom", [] { TwitterOAuth::DoFavorites(); return TwitterOAuth::LastFailure(); },
       "The favorites were not imported: the transfer failed (error 28: "},
  };
  for (const Case& c : cases) {
    // The same request is ended in both ways: by the owner with the limits at 60 seconds, then by
    // a low-speed limit of one second with nobody cancelling.
    for (bool cancel : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (cancel ? ", cancelled" : ", failed"));
      SnapquilModule::SetInstallationSetting("HTTPTimeout", "60");
      SnapquilModule::SetInstallationSetting("HTTPLowSpeedTime", cancel ? "60" : "1");
      SnapquilModule::InitWeb();
      webtest::SignedIn();
      fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}},
                      {"upload_reply", R"({"text":"x","url":"http:\/\/p.example\/x"})"},
                      {"stall", {c.stalled}}});
      platform::Window owner;
      const size_t before = fake.RequestsTo(c.stalled).size();
      platform::Timer watch([&] {
        // Waits until the service has the request, so that a transfer under way is cancelled and
        // not one still to start. In the failing round the timer does nothing.
        if (cancel && fake.RequestsTo(c.stalled).size() > before) WebTransfer::Cancel(&owner);
      });
      watch.SetPeriod(20);
      watch.SetMode(platform::Timer::ModeMultiple);
      std::string told;
      int32_t code = 0;
      {
        WebTransfer::Running run(&owner);
        told = c.request();
        code = TwitterOAuth::gOAuthStatus;
        EXPECT_EQ(run.Cancelled(), cancel);
      }
      watch.SetMode(platform::Timer::ModeOff);
      EXPECT_EQ(fake.RequestsTo(c.stalled).size(), before + 1);
      if (cancel) {
        EXPECT_EQ(told, "");
      } else {
        EXPECT_EQ(code, 28);
        // Compares just the beginning, because libcurl's own wording follows the error code and
        // may differ.
        EXPECT_EQ(told.rfind(c.told, 0), 0u) << told;
        EXPECT_NE(told.find("Check the network connection and the proxy, then try again."), std::string::npos) << told;
      }
    }
  }

  // The same failure in another language: the table's texts, each filled in where it marks.
  const std::string language = platform::UserLanguage();
  platform::AddLocalizedString(language, "TwitterOAuth.kPostNotSent", "[post <XXXXX>]");
  platform::AddLocalizedString(language, "WebTransfer.kTransferFailed", "[failed <XXXXX> / <XXXXX>]");
  SnapquilModule::SetInstallationSetting("HTTPLowSpeedTime", "1");
  SnapquilModule::InitWeb();
  webtest::SignedIn();
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}, {"stall", {"/statuses/update.xml"}}});
  TwitterOAuth::DoTweet("stalls", nullptr);
  // The failure text was built during DoTweet, so the table can be emptied before the checks and
  // later tests get the usual texts again.
  platform::ClearLocalizedStrings();
  // The transfer's text is filled into the post's text, giving "[post [failed 28 / reason]]". The
  // two closing brackets checked next show that both patterns were used to their end.
  EXPECT_EQ(TwitterOAuth::LastFailure().rfind("[post [failed 28 / ", 0), 0u) << TwitterOAuth::LastFailure();
  EXPECT_EQ(TwitterOAuth::LastFailure().substr(TwitterOAuth::LastFailure().size() - 2), "]]");
}

// With the installation settings missing, a signed request is not sent and the user learns where
// the settings file goes; a file that names a plain-HTTP address gets the https refusal.
TEST_F(Requests, MissingInstallationSettingsNameTheFilesFullPath) {
  const std::string resources = testsupport::ScratchDir("web-resources");
  const std::string file = resources + "/Installation.txt";
  // Sets the resources folder for this test and takes it back in the destructor, so the override
  // also ends when the test leaves early.
  struct Resources {
    explicit Resources(const std::string& dir) { SnapquilModule::SetResourcesFolderOverride(Item(dir)); }
    ~Resources() { SnapquilModule::SetResourcesFolderOverride(nullptr); }
  } inUse(resources);
  struct Case {
    const char* name;
    const char* contents;  // nullptr: no file
    // Parts that the message must contain, in no fixed order. They include the file's full path
    // where the user has to create or edit the file.
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"no file", nullptr, {"The installation settings are missing", "\"" + file + "\"", "\"TwitterApiUrl\""}},
      {"a file without the address", "ConsumerKey=abc\n",
       {"\"TwitterApiUrl\" is missing from \"" + file + "\"", "TwitterApiUrl="}},
      {"a plain-HTTP address", "TwitterApiUrl=http://127.0.0.1:1\n", {"\"TwitterApiUrl\" is no https address"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    if (c.contents) webtest::WriteFile(file, c.contents);
    // Drops the settings given by the fixture's set-up and by the previous case, so InitWeb has to
    // look at the file as it is now.
    SnapquilModule::ResetInstallationSettings();
    SnapquilModule::InitWeb();
    TwitterOAuth::RequestToken();
    for (const std::string& part : c.told)
      EXPECT_NE(TwitterOAuth::LastFailure().find(part), std::string::npos) << TwitterOAuth::LastFailure();
    // A file that exists must get the message about its contents and not the one for a missing
    // file.
    if (c.contents) {
      EXPECT_EQ(TwitterOAuth::LastFailure().find("settings are missing"), std::string::npos) << TwitterOAuth::LastFailure();
    }
  }
  EXPECT_TRUE(fake.Requests().empty());
}

TEST_F(Requests, HostileRepliesPostAndStoreNothing) {
  webtest::SignedIn();
  const std::string png = MakePicture("h.png", "-size 4x4 xc:white");
  auto file = Item(png);
  struct Case {
    json config;
  };
  const json base = {{"access_tokens", {{"tok-1", "toksecret-1"}}}};
  // In order: a 50 MB body, JSON cut off before the link, an escape cut off in the middle, a text
  // that is no JSON, and broken UTF-8. None yields a link that could be posted.
  const std::vector<json> hostile = {
      {{"huge", {{"/2/upload.json", 50 << 20}}}},
      {{"upload_reply", "{\"text\":\"hi\",\"url\":"}},
      {{"upload_reply", "{\"text\":\"\\u30"}},
      {{"upload_reply", "no markers at all"}},
      {{"raw", {{"/2/upload.json", "7b2274657874223a22c328222c2275726c223a2278227d"}}}},  // invalid UTF-8
  };
  for (const json& h : hostile) {
    json cfg = base;
    // update adds the hostile entry beside the access tokens, so the signature is still accepted
    // and the reply alone causes the failure.
    cfg.update(h);
    fake.SetConfig(cfg);
    EXPECT_FALSE(TwitterOAuth::DoTweet("hi", file)) << h.dump();
  }
  EXPECT_TRUE(fake.RequestsTo("/statuses/update.xml").empty());

  // A 50 MB feed and a feed without markers make no clips; the access-token exchange with a huge
  // reply stores nothing.
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}, {"huge", {{"/1/favorites.atom", 50 << 20}}}});
  TwitterOAuth::DoFavorites();
  // 23 is libcurl's code for received data that was not taken, so the oversized feed is broken off
  // while it arrives.
  EXPECT_EQ(TwitterOAuth::gOAuthStatus, 23);
  SnapquilModule::gClipCheck = true;
  TwitterOAuth::ConvTwitterATM2HTML("<entry><content type=\"html\">&lt;b");
  AddsDone();
  ASSERT_EQ(SnapquilModule::gData.size(), 1u);  // one entry, read to the end
  // The entry has no closing tags, so its content runs to the end of the input: "&lt;b" becomes
  // "<b".
  EXPECT_EQ(std::get<std::string>(SnapquilModule::gData[0]->mData), "<b");
  fake.SetConfig({{"huge", {{"/oauth/access_token", 50 << 20}}}});
  EXPECT_FALSE(TwitterOAuth::ExchangePin("1234567"));
  EXPECT_FALSE(fs::exists(AccountsFile()));
}

}  // namespace

namespace {

// Binding to port 0 makes the kernel choose a free port, and getsockname then tells which. The
// socket is closed again so that the proxy can bind to the number.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  // The port is stored in network byte order and has to be turned round before it is used as a
  // number.
  return ntohs(a.sin_port);
}

// tinyproxy on 127.0.0.1 with its log in a scratch folder; with a user name it asks for that
// user's password (Basic authentication).
class Tinyproxy {
 public:
  // The port is chosen in the initialiser list because the configuration written below needs it.
  // With an empty user name no BasicAuth line is written and the proxy asks for no password.
  explicit Tinyproxy(const std::string& user = "", const std::string& password = "") : mPort(FreePort()) {
    std::string dir = testsupport::ScratchDir("web-tinyproxy");
    mLog = dir + "/tinyproxy.log";
    webtest::WriteFile(dir + "/tinyproxy.conf", "Port " + std::to_string(mPort) +
                                                    "\nListen 127.0.0.1\nTimeout 30\nLogFile \"" + mLog +
                                                    "\"\nLogLevel Info\nMaxClients 20\nAllow 127.0.0.1\n" +
                                                    (user.empty() ? "" : "BasicAuth " + user + " " + password + "\n"));
    const std::string conf = dir + "/tinyproxy.conf";
    // -d keeps tinyproxy in the foreground, so it does not detach from the child that the
    // destructor stops.
    mPid = testsupport::SpawnChild("tinyproxy -d -c '" + conf + "'", dir + "/tinyproxy.out");
    // The log file appearing is taken as the sign that the proxy is up. Its path is also what
    // Connects reads.
    EXPECT_TRUE(testsupport::WaitFor([&] { return fs::exists(mLog); }, 20000)) << "tinyproxy did not start";
  }
  ~Tinyproxy() { testsupport::StopChild(mPid); }
  int Port() const { return mPort; }
  int Connects(int port) const {
    int n = 0;
    for (const std::string& line : webtest::Lines(ReadFile(mLog))) {
      // HTTPS through a proxy begins with a CONNECT line naming host and port. The blank after the
      // port keeps 4433 from matching 44330, and each hit adds 1.
      n += line.find("CONNECT 127.0.0.1:" + std::to_string(port) + " ") != std::string::npos;
    }
    return n;
  }

 private:
  int mPort;
  pid_t mPid = -1;
  std::string mLog;
};

// The proxy's log tells which way a post went: the count of CONNECT lines rises for a post through
// the proxy and stays for a direct one, while the fake receives both.
TEST_F(Requests, ProxyOnOffAndAfterARestart) {
  Tinyproxy proxy;
  webtest::SignedIn();
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}});
  RavNetInfo::gHttpProxyUse = true;
  RavNetInfo::gHttpProxyAdress = "127.0.0.1";
  RavNetInfo::gHttpProxyPort = proxy.Port();
  RavNetInfo::WriteHttpProxy();
  EXPECT_EQ(webtest::Lines(ReadFile(std::string(std::getenv("XDG_CONFIG_HOME")) +
                                    "/Ravelo Utilities/Internet/HttpProxy.txt")),
            (std::vector<std::string>{"true", "127.0.0.1", std::to_string(proxy.Port()), "", ""}));
  EXPECT_TRUE(TwitterOAuth::DoTweet("through the proxy", nullptr));
  EXPECT_EQ(proxy.Connects(fake.Port()), 1);

  RavNetInfo::gHttpProxyUse = false;  // the box unticked: direct, the file unchanged
  EXPECT_TRUE(TwitterOAuth::DoTweet("direct", nullptr));
  // Still 1, so the second post did not pass the proxy; the fake's count of 2 shows that it
  // arrived all the same.
  EXPECT_EQ(proxy.Connects(fake.Port()), 1);
  EXPECT_EQ(fake.RequestsTo("/statuses/update.xml").size(), 2u);

  RavNetInfo::ResetForTests();  // a new run reads the file again
  SnapquilModule::InitWeb();
  webtest::SignedIn();
  // Unticking the box changed the value in memory without writing the file, so the new run finds
  // the proxy switched on as saved.
  EXPECT_TRUE(RavNetInfo::gHttpProxyUse);
  EXPECT_TRUE(TwitterOAuth::DoTweet("proxy again", nullptr));
  EXPECT_EQ(proxy.Connects(fake.Port()), 2);
}

// An authenticating proxy gets the user name of the proxy file and the password of the keyring; a
// proxy switched on that cannot be used refuses the request with a message, as a wrong password
// fails it: nothing goes direct.
TEST_F(Requests, AProxyThatAsksForAPasswordAndOneThatCannotBeUsed) {
  Tinyproxy proxy("bob", "pr0xy-Pa55");
  fake.SetConfig({{"access_tokens", {{"tok-1", "toksecret-1"}}}});
  RavNetInfo::gHttpProxyUse = true;
  RavNetInfo::gHttpProxyAdress = "127.0.0.1";
  RavNetInfo::gHttpProxyPort = proxy.Port();
  RavNetInfo::gHttpProxyName = "bob";
  RavNetInfo::gHttpProxyPassword = "pr0xy-Pa55";
  RavNetInfo::WriteHttpProxy();
  RavNetInfo::ResetForTests();  // a new run: the name from the file, the password from the keyring
  SnapquilModule::InitWeb();
  webtest::SignedIn();
  // The values in memory were dropped by the reset, so this one has come back from storage. An
  // ASSERT, because the post below depends on it.
  ASSERT_EQ(RavNetInfo::gHttpProxyPassword, "pr0xy-Pa55");
  EXPECT_TRUE(TwitterOAuth::DoTweet("through an authenticating proxy", nullptr)) << TwitterOAuth::LastFailure();
  EXPECT_EQ(proxy.Connects(fake.Port()), 1);

  // Changes the password in memory alone, which is enough for the next request to use it.
  RavNetInfo::gHttpProxyPassword = "wrong";
  EXPECT_FALSE(TwitterOAuth::DoTweet("refused by the proxy", nullptr));
  EXPECT_NE(TwitterOAuth::LastFailure().find("The post was not sent: the transfer failed"), std::string::npos)
      << TwitterOAuth::LastFailure();

  struct Case {
    std::string address;
    int32_t port;
    std::string refusal;
  };
  // An address of blanks counts as none, and 70000 lies above 65535, the highest TCP port.
  const Case cases[] = {
      {"", 8080, RavNetInfo::kProxyWithoutAddress()},
      {"  ", 8080, RavNetInfo::kProxyWithoutAddress()},
      {"127.0.0.1", 70000, RavNetInfo::kProxyPortOutOfRange(70000)},
  };
  for (const Case& c : cases) {
    RavNetInfo::gHttpProxyAdress = c.address;
    RavNetInfo::gHttpProxyPort = c.port;
    EXPECT_FALSE(TwitterOAuth::DoTweet("not sent", nullptr));
    EXPECT_EQ(TwitterOAuth::LastFailure(), "The post was not sent: " + c.refusal);
    TwitterOAuth::RequestToken();
    EXPECT_EQ(TwitterOAuth::LastFailure(), "The sign-in could not start: " + c.refusal);
    std::string link, failure;
    // The shortener has no LastFailure of its own here: it returns a non-zero code and puts the
    // bare refusal into the third argument, without the introduction the other requests add.
    EXPECT_NE(TweetSupport::ShortenURL("http://example.org/", link, &failure), 0);
    EXPECT_EQ(failure, c.refusal);
  }
  // Had a refused request been sent directly, the count would be higher.
  EXPECT_EQ(fake.Requests().size(), 1u);  // the first post alone reached the service
}

// A signed request to an address that is no https address is not sent; the message names the
// installation setting.
TEST_F(Requests, SignedRequestsGoToHttpsAddressesOnly) {
  const std::string png = MakePicture("s.png", "-size 4x4 xc:white");
  // Pairs an installation setting with a request that depends on it. Posting a picture appears
  // twice because it needs two addresses, and either one being plain HTTP must stop it.
  struct Case {
    const char* setting;
    std::function<void()> request;
  };
  const Case cases[] = {
      {"TwitterApiUrl", [] { TwitterOAuth::RequestToken(); }},
      {"TwitterApiUrl", [] { TwitterOAuth::DoFavorites(); }},
      {"TwitterWebUrl", [] { TwitterOAuth::DoTweet("in clear?", nullptr); }},
      {"TwitPicApiUrl", [&] { TwitterOAuth::DoTweet("picture", Item(png)); }},
      {"TwitterSecureApiUrl", [&] { TwitterOAuth::DoTweet("picture", Item(png)); }},
  };
  for (const Case& c : cases) {
    // Restores the https addresses first, so that a single setting is plain HTTP in each round and
    // the message can be traced to it.
    webtest::UseFake(fake);
    SnapquilModule::SetInstallationSetting(c.setting, "http://127.0.0.1:" + std::to_string(fake.Port()));
    SnapquilModule::InitWeb();
    webtest::SignedIn();
    c.request();
    EXPECT_NE(TwitterOAuth::LastFailure().find(TwitterOAuth::kNotHttps(c.setting)), std::string::npos)
        << c.setting << ": " << TwitterOAuth::LastFailure();
    // The request was turned down before it left, so the token stays, unlike after the failed
    // transfer in the favourites test.
    EXPECT_EQ(TwitterOAuth::gOAuth_Access_Token, "tok-1") << "a refused request says nothing of the account";
  }
  EXPECT_TRUE(fake.Requests().empty());
}

}  // namespace
