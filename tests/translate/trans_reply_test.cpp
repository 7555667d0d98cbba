// What the translation viewer takes from a reply of the translation JSON service: the string
// "translatedText" only where it is the first member of the top-level "responseData".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/google_trans_hv.h"

namespace {

TEST(TransReply, OnlyAFirstTranslatedTextOfTheFirstResponseDataCounts) {
  struct Case {
    const char* reply;
    std::string result;
  };
  const std::vector<Case> cases = {
      {R"({"responseData": {"translatedText": "Bonjour"}, "responseStatus": 200})", "Bonjour"},
      {R"({"responseStatus": 200, "responseData": {"translatedText": "caf\u00e9 \"x\" \ud83d\ude00", "x": 1}})",
       "caf\xC3\xA9 \"x\" \xF0\x9F\x98\x80"},
      {R"({"responseData": {"translatedText": ""}})", ""},
      {R"({"responseData": {"detectedSourceLanguage": "en", "translatedText": "Bonjour"}})", ""},
      {R"({"responseData": {"translatedText": 42}})", ""},
      {R"({"responseData": {"translatedText": null}})", ""},
      {R"({"responseData": null, "responseStatus": 403})", ""},
      {R"({"responseData": ["translatedText", "Bonjour"]})", ""},
      {R"({"other": {"translatedText": "Bonjour"}})", ""},
      {R"({"outer": {"responseData": {"translatedText": "Bonjour"}}})", ""},
      // The first "responseData" decides.
      {R"({"responseData": {"x": 1}, "responseData": {"translatedText": "Bonjour"}})", ""},
      {R"({"responseData": {"translatedText": "one"}, "responseData": {"translatedText": "two"}})", "one"},
      {R"([{"responseData": {"translatedText": "Bonjour"}}])", ""},
      {R"({"responseData": {"translatedText": "Bonjour"})", ""},
      {"<html><body>Bonjour</body></html>", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GoogleTransHV::TranslatedTextOf(c.reply), c.result) << c.reply;

  // A reply past the JSON reader's budget (its size, its values) is not read.
  const std::string head = R"({"responseData": {"translatedText": "Bonjour"}, "pad": )";
  std::string many = "[0";
  for (int i = 0; i < 150000; ++i) many += ",0";
  for (const std::string& tail : {"\"" + std::string(2 << 20, 'x') + "\"}", many + "]}"})
    EXPECT_EQ(GoogleTransHV::TranslatedTextOf(head + tail), "") << tail.size();
  EXPECT_EQ(GoogleTransHV::TranslatedTextOf(head + "[0,0]}"), "Bonjour");
}

TEST(TransReply, TheRequestCarriesTheTextAndTheCodesEncoded) {
  struct Case {
    std::string text, source, target, query;
  };
  const std::vector<Case> cases = {
      // A mark in the text is not taken for the one of the address.
      {"a&b=c [[SrcLng]]", "", "ja", "v=1.0&q=a%26b%3Dc%20%5B%5BSrcLng%5D%5D&langpair=%7Cja"},
      {"x", "ja", "zh-TW", "v=1.0&q=x&langpair=ja%7Czh-TW"},
      {"", "j&a", "e n", "v=1.0&q=&langpair=j%26a%7Ce%20n"},
  };
  for (const Case& c : cases) {
    const std::string address = GoogleTransHV::RequestAddress(c.text, c.source, c.target);
    EXPECT_EQ(address.substr(address.find("/ajax/")), "/ajax/services/language/translate?" + c.query) << c.text;
  }
}

}  // namespace
