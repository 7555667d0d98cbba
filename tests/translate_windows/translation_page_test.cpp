// The translation window on a display with a window manager, on the stand-in translation page of
// a local server: the page reports the languages and the text it read from its address, and paints
// itself in the target's colour, read back from the X server.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/installation_settings.h"
#include "platform/localized.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "tests/translate_windows/translate_env.h"
#include "web/google_translate.h"
#include "web/rav_net_info.h"

namespace {

namespace gtm = GoogleTranslateModule;
using testsupport::Settle;
using testsupport::WaitFor;
using translatetest::HexOf;
using translatetest::PythonQuote;

class TranslationPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.ok) << env.why;
    SnapquilModule::SetInstallationSetting("TranslatePageUrl", env.Base());
    platform::ClearLocalizedStrings();
    gtm::ResetForTests();
    gtm::Init();
  }
  void TearDown() override {
    if (GoogleTransWin* w = GoogleTransWin::Existing()) w->Close();
    Settle(100);
    SnapquilModule::ResetInstallationSettings();
    RavNetInfo::ResetForTests();
  }

  static platform::MenuItemPtr Item(const std::string& caption) {
    std::function<platform::MenuItemPtr(const platform::MenuItem&)> find = [&](const platform::MenuItem& m) -> platform::MenuItemPtr {
      for (int i = 0; i < m.Count(); ++i) {
        if (m.Item(i)->Text == caption) return m.Item(i);
        if (auto hit = find(*m.Item(i))) return hit;
      }
      return nullptr;
    };
    return find(*gtm::gLangMenu);
  }

  // Translates the text in the window, as the clip commands do, and gives the page's report of
  // the hash it was loaded with (empty when none comes).
  std::vector<std::string> Translate(const std::string& text, const std::string& hash) {
    GoogleTransWin& w = GoogleTransWin::Get();
    w.DoTranslate(text, 3, 1);
    if (!w.Visible()) windowtest::ShowAndWait(w);
    std::vector<std::string> report;
    WaitFor([&] {
      for (const auto& r : env.Lines("report"))
        if (!r.empty() && r[0] == hash) report = r;
      return !report.empty();
    }, 30000);
    return report;
  }

  // Waits until the page shows that colour in the window's empty area.
  bool PageColoured(const std::string& colour) {
    GoogleTransWin& w = GoogleTransWin::Get();
    return WaitFor([&] { return windowtest::WindowPixel(w, 700, 400) == colour; }, 10000);
  }

  translatetest::TranslateEnv env;
};

TEST_F(TranslationPage, EachEntryOpensThePageOnTheTextInItsLanguages) {
  struct Case {
    std::string caption, text, source, target, colour;
  };
  const std::vector<Case> cases = {
      {"JAPANESE > ENGLISH", "a/b #c \xC3\xBC", "ja", "en", "#00C800"},
      {"CHINESE_SIMPLIFIED", "Hello world & more", "auto", "zh-CN", "#C80000"},
      {"CHEROKEE", "100% sure?", "auto", "chr", "#0000C8"},
      {"FILIPINO", "one", "auto", "tl", "#C8C800"},
      {"TAGALOG", "two", "auto", "tl", "#C8C800"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    auto item = Item(c.caption);
    ASSERT_TRUE(item);
    ASSERT_TRUE(gtm::DoTransLang(item));
    const std::string hash = "#" + c.source + "/" + c.target + "/" + PythonQuote(c.text);
    const std::vector<std::string> report = Translate(c.text, hash);
    ASSERT_EQ(report.size(), 5u) << "no report of " << hash;
    EXPECT_EQ(report[1], "3") << "the fragment is not three parts";
    EXPECT_EQ(report[2], c.source);
    EXPECT_EQ(report[3], c.target);
    EXPECT_EQ(report[4], HexOf(c.text)) << "the text reached the page changed";
    EXPECT_TRUE(PageColoured(c.colour)) << "the page did not draw in the window";

    GoogleTransWin& w = GoogleTransWin::Get();
    EXPECT_EQ(w.Title(), "Translation");
    EXPECT_EQ(w.mOriginal, c.text);
    EXPECT_EQ(w.mTagNum, 3);
    EXPECT_EQ(w.mType, 1);
  }
}

// The proxy of the web settings, wanting a name and a password (tinyproxy), carries the page: its
// host name resolves nowhere else.
TEST_F(TranslationPage, ComesThroughTheProxyOfTheWebSettings) {
  testsupport::AuthProxy proxy(env.dir + "/proxy", "snapuser", "s3cret-Pass", env.port);
  ASSERT_TRUE(proxy.Up()) << proxy.Log();
  RavNetInfo::gHttpProxyUse = true;
  RavNetInfo::gHttpProxyAdress = "127.0.0.1";
  RavNetInfo::gHttpProxyPort = proxy.Port();
  RavNetInfo::gHttpProxyName = "snapuser";
  RavNetInfo::gHttpProxyPassword = "s3cret-Pass";
  SnapquilModule::SetInstallationSetting("TranslatePageUrl", "http://translate.snapquil.invalid");
  auto item = Item("JAPANESE > ENGLISH");
  ASSERT_TRUE(item);
  ASSERT_TRUE(gtm::DoTransLang(item));
  const std::vector<std::string> report = Translate("proxied", "#ja/en/proxied");
  ASSERT_EQ(report.size(), 5u) << "no report; the proxy's log:\n" << proxy.Log();
  EXPECT_EQ(report[4], HexOf("proxied"));
  EXPECT_TRUE(PageColoured("#00C800")) << "the page did not draw in the window";
  EXPECT_NE(proxy.Log().find("GET http://translate.snapquil.invalid/ HTTP/1.1"), std::string::npos) << proxy.Log();
}

TEST_F(TranslationPage, OddCodesAndTextsKeepTheAddressInThreeParts) {
  struct Case {
    std::string source, target, text;
    bool validText;
  };
  const std::vector<Case> cases = {
      {"ja#x/../", "en", "t/#?&=%", true},
      // An empty text still loads the page: the fragment ends with "/".
      {"", "e/n#", "", true},
      {"ja", "?x=1&y", "line\nbreak\ttab", true},
      {"\xFF", "en", "bad \xC3\x28 bytes", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source + "|" + c.target + "|" + c.text);
    gtm::gLangOriginal = c.source;
    gtm::gLangTranslation = c.target;
    const std::string hash = "#" + (c.source.empty() ? std::string("auto") : PythonQuote(c.source)) + "/" +
                             PythonQuote(c.target) + "/" + PythonQuote(c.text);
    const std::vector<std::string> report = Translate(c.text, hash);
    ASSERT_EQ(report.size(), 5u) << "no report of " << hash;
    EXPECT_EQ(report[1], "3");
    if (c.validText) {
      EXPECT_EQ(report[2], c.source.empty() ? "auto" : c.source);
      EXPECT_EQ(report[3], c.target);
      EXPECT_EQ(report[4], HexOf(c.text));
    }
  }
}

}  // namespace
