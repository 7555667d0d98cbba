// The web view on a display with a window manager: pages of a local HTTPS server whose authority
// the scratch HOME's certificate store trusts.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/controls.h"
#include "platform/html_viewer.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "tests/web_windows/web_env.h"

namespace {

using testsupport::Settle;
using testsupport::WaitFor;

class HTMLViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.Ok()) << env.Why();
    port = webtest::WebEnv::FreePort();
    ASSERT_TRUE(env.StartServer("/usr/bin/python3 " + testsupport::SourcePath("tests/web_windows/page_server.py") +
                                    " " + std::to_string(port) + " " + env.CertFile() + " " + env.KeyFile(),
                                "pages"));
    window = std::make_unique<platform::Window>();
    window->SetBounds(100, 100, 500, 300);
    hv = &window->Add<platform::HTMLViewer>("hv", 0, 0, 500, 300);
    hv->OnDocumentComplete = [this](const std::string& url) { completed.push_back(url); };
    windowtest::ShowAndWait(*window);
  }
  std::string Address(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port) + path; }
  // The page text once it arrives ("<none>" when it never does).
  std::string TextOf() {
    std::string text = "<none>";
    bool got = false;
    hv->PageText([&](const std::string& t) {
      text = t;
      got = true;
    });
    WaitFor([&] { return got; }, 10000);
    return text;
  }

  webtest::WebEnv env;
  int port = 0;
  std::unique_ptr<platform::Window> window;
  platform::HTMLViewer* hv = nullptr;
  std::vector<std::string> completed;
};

TEST_F(HTMLViewerTest, GivesTheMarkupOfAPageAndTheTextOfAJsonReply) {
  EXPECT_EQ(TextOf(), "") << "nothing loaded yet";

  hv->LoadURL(Address("/page.html"));
  ASSERT_TRUE(WaitFor([&] { return completed.size() == 1; }, 30000)) << "no DocumentComplete";
  EXPECT_EQ(completed[0], Address("/page.html"));
  EXPECT_EQ(hv->URL(), Address("/page.html"));
  EXPECT_NE(TextOf().find("<div id=\"oauth_pin\"> 1234567 </div>"), std::string::npos);

  hv->LoadURL(Address("/data.json"));
  ASSERT_TRUE(WaitFor([&] { return completed.size() == 2; }, 30000));
  // The reply's own characters, escapes and all, not a rendering of them.
  EXPECT_EQ(TextOf(), R"({"text":"h\u00e9 <b>","url":"http:\/\/p.example\/x"})");
}

TEST_F(HTMLViewerTest, GoesNowhereButTheWeb) {
  hv->LoadURL("file:///etc/hostname");
  hv->LoadURL("javascript:alert(1)");
  Settle(1500);
  EXPECT_TRUE(completed.empty());
  EXPECT_EQ(hv->URL(), "");

  // A page that sends itself to a local file stays where it is.
  hv->LoadURL(Address("/away.html"));
  ASSERT_TRUE(WaitFor([&] { return !completed.empty(); }, 30000));
  Settle(1500);
  EXPECT_EQ(hv->URL(), Address("/away.html"));
  EXPECT_NE(TextOf().find("still here"), std::string::npos);
}

TEST_F(HTMLViewerTest, APageOfAnUntrustedAuthorityIsNotShown) {
  std::string cert, key;
  ASSERT_TRUE(env.MakeUntrustedCert(cert, key));
  const int other = webtest::WebEnv::FreePort();
  ASSERT_TRUE(env.StartServer("/usr/bin/python3 " + testsupport::SourcePath("tests/web_windows/page_server.py") +
                                  " " + std::to_string(other) + " " + cert + " " + key,
                              "untrusted"));
  hv->LoadURL("https://127.0.0.1:" + std::to_string(other) + "/page.html");
  Settle(5000);
  EXPECT_TRUE(completed.empty()) << "the page counts as loaded";
  EXPECT_EQ(TextOf().find("1234567"), std::string::npos) << "the page itself is shown";
}

TEST_F(HTMLViewerTest, TextForAViewerThatIsGoneIsDropped) {
  hv->LoadURL(Address("/page.html"));
  ASSERT_TRUE(WaitFor([&] { return completed.size() == 1; }, 30000));
  bool called = false;
  hv->PageText([&](const std::string&) { called = true; });
  window.reset();
  Settle(1500);
  EXPECT_FALSE(called);
}

}  // namespace
