// The web view on a display with a window manager: pages of a local HTTPS server whose authority
// the scratch HOME's certificate store trusts.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/installation_settings.h"
#include "platform/controls.h"
#include "platform/html_viewer.h"
#include "platform/log.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "tests/web_windows/web_env.h"
#include "web/google_translate.h"

namespace {

using testsupport::Settle;
using testsupport::WaitFor;

std::string ReadLink(const char* path) {
  char buf[4096];
  const ssize_t n = readlink(path, buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Which of the web engine's library and a GL driver (Mesa's software one and its LLVM) this
// process has mapped, by name.
std::string EngineAndGLMapped() {
  const std::string maps = ReadAll("/proc/self/maps");
  std::string found;
  for (const char* name : {"libQt6WebEngineCore", "swrast_dri", "libLLVM"})
    if (maps.find(name) != std::string::npos) found += std::string(found.empty() ? "" : " ") + name;
  return found;
}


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

// Run by the next test in a fresh process: an earlier test of the same process may have shown a
// page already.
TEST_F(HTMLViewerTest, DISABLED_TheEngineAndGLComeWithTheFirstPage) {
  // The test program's own application object and a shown window with a viewer in it.
  EXPECT_EQ(EngineAndGLMapped(), "") << "before any page";
  hv->LoadURL(Address("/page.html"));
  ASSERT_TRUE(WaitFor([&] { return completed.size() == 1; }, 30000)) << "no DocumentComplete";
  EXPECT_NE(EngineAndGLMapped().find("libQt6WebEngineCore"), std::string::npos);
  EXPECT_NE(TextOf().find("1234567"), std::string::npos);
}

// The output of one DISABLED_ body of this program run in a process of its own, with its exit
// status; the body has passed and the process ended with 0.
std::string RunAlone(const std::string& test) {
  const std::string out = testsupport::ShellOutput("'" + ReadLink("/proc/self/exe") +
                                                   "' --gtest_also_run_disabled_tests --gtest_filter=" + test +
                                                   " 2>&1; echo \"exit=$?\"");
  EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
  return out;
}

TEST(HTMLViewerFirstPage, TheEngineAndGLComeWithTheFirstPageAndNotBefore) {
  RunAlone("HTMLViewerTest.DISABLED_TheEngineAndGLComeWithTheFirstPage");
}

// The page's requests go through the HTTP proxy the settings name: tinyproxy, wanting a name and a
// password, hands them on to a plain page server. The page's host name resolves nowhere, so the
// page shows only by way of the proxy; the page server logs the proxy's Via header.
TEST_F(HTMLViewerTest, PagesGoThroughTheProxyOfTheSettings) {
  const int upstream = webtest::WebEnv::FreePort();
  ASSERT_TRUE(env.StartServer("/usr/bin/python3 " + testsupport::SourcePath("tests/web_windows/page_server.py") + " " +
                                  std::to_string(upstream),
                              "upstream"));
  struct Case {
    const char* what;
    bool use;
    bool address;
    const char* user;
    const char* password;
    bool shown;
  };
  const Case cases[] = {
      {"the proxy's name and password", true, true, "snapuser", "s3cret-Pass", true},
      {"a wrong password", true, true, "snapuser", "wrong", false},
      {"no name or password", true, true, "", "", false},
      {"switched on without an address", true, false, "snapuser", "s3cret-Pass", false},
      {"switched off", false, true, "snapuser", "s3cret-Pass", false},
  };
  std::vector<std::string> lines;
  testsupport::ScopedLogSink logSink([&](const std::string& line) { lines.push_back(line); });
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A proxy of its own for each case: the engine keeps credentials that worked per proxy.
    testsupport::AuthProxy proxy(env.Dir() + "/proxy" + std::to_string(++n), "snapuser", "s3cret-Pass", upstream);
    ASSERT_TRUE(proxy.Up()) << proxy.Log();
    const int port = proxy.Port();
    platform::SetWebViewProxySource([&c, port] {
      return platform::WebViewProxy{c.use, c.address ? "127.0.0.1" : "", port, c.user, c.password};
    });
    const std::size_t served = ReadAll(env.LogOf("upstream")).size();
    completed.clear();
    lines.clear();
    hv->LoadURL("http://pages.snapquil.invalid/page.html");
    if (c.shown) {
      ASSERT_TRUE(WaitFor([&] { return completed.size() == 1; }, 30000)) << proxy.Log();
      EXPECT_NE(TextOf().find("1234567"), std::string::npos);
      const std::string request = ReadAll(env.LogOf("upstream")).substr(served);
      EXPECT_NE(request.find("request http://pages.snapquil.invalid:80/page.html via 1.1 "), std::string::npos) << request;
      EXPECT_NE(request.find("(tinyproxy/"), std::string::npos) << request;
    } else {
      Settle(3000);
      EXPECT_EQ(TextOf().find("1234567"), std::string::npos) << "the page is shown";
      EXPECT_EQ(ReadAll(env.LogOf("upstream")).substr(served).find("request"), std::string::npos) << "the page was served";
    }
    if (c.use && !c.address) {
      EXPECT_EQ(proxy.Log().find("Request (file descriptor"), std::string::npos) << "the proxy was asked";
      bool named = false;
      for (const std::string& l : lines) named = named || l.find("the proxy is switched on but has no address") != std::string::npos;
      EXPECT_TRUE(named) << "no log line names the reason";
    }
  }
  logSink.End();
  platform::SetWebViewProxySource(nullptr);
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

// Run by the next test in a process of its own, which ends as the program ends: the translation
// window used on a page and closed, then the application object goes.
TEST(TranslationWindowAtQuit, DISABLED_UsedAndClosed) {
  webtest::WebEnv env;
  ASSERT_TRUE(env.Ok()) << env.Why();
  const int port = webtest::WebEnv::FreePort();
  ASSERT_TRUE(env.StartServer("/usr/bin/python3 " + testsupport::SourcePath("tests/web_windows/page_server.py") + " " +
                                  std::to_string(port) + " " + env.CertFile() + " " + env.KeyFile(),
                              "pages"));
  SnapquilModule::SetInstallationSetting("TranslatePageUrl", "https://127.0.0.1:" + std::to_string(port));
  GoogleTransWin& w = GoogleTransWin::Get();
  bool loaded = false;
  w.hv->OnDocumentComplete = [&](const std::string&) { loaded = true; };
  w.DoTranslate("hello", 0, 0);
  windowtest::ShowAndWait(w);
  ASSERT_TRUE(WaitFor([&] { return loaded; }, 30000)) << "the translation page did not load";
  w.hv->OnDocumentComplete = nullptr;
  w.Close();
}

// The web engine's pages go before their profile: the engine says nothing of pages left behind.
TEST(TranslationWindowAtQuit, QuitsWithoutPagesLeftBehind) {
  const std::string out = RunAlone("TranslationWindowAtQuit.DISABLED_UsedAndClosed");
  EXPECT_EQ(out.find("still not deleted"), std::string::npos) << out;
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
