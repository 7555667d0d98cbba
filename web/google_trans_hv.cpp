/*
 * Turns a text into a request address, loads it in the viewer and reads the translation out of the
 * page text that comes back. DoTranslation keeps what was asked and starts the load, with the
 * language pair taken from GoogleTranslateModule's globals at that moment. DocumentComplete then
 * fetches the page text, has TranslatedTextOf parse it and passes the result on through
 * Translated.
 */
#include "web/google_trans_hv.h"

#include "core/installation_settings.h"
#include "platform/log.h"
#include "plugins/json_mbs.h"
#include "plugins/text_mbs.h"
#include "web/google_translate.h"

namespace {

// Replaces one occurrence only; a text without the mark comes back unchanged.
std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  const std::size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

}  // namespace

std::string GoogleTransHV::RequestAddress(const std::string& text, const std::string& source, const std::string& target) {
  std::string address = SnapquilModule::TranslateJsonBase() +
                        "/ajax/services/language/translate?v=1.0&q=[[SrcStr]]&langpair=[[SrcLng]]%7C[[DstLng]]";
  // In this order: a text that holds "[[SrcLng]]" arrives encoded and is not taken for the mark.
  address = ReplaceFirst(address, "[[SrcStr]]", plugins::EncodingToURLMBS(text));
  address = ReplaceFirst(address, "[[SrcLng]]", plugins::EncodingToURLMBS(source));
  return ReplaceFirst(address, "[[DstLng]]", plugins::EncodingToURLMBS(target));
}

void GoogleTransHV::DoTranslation(const std::string& text, int32_t tagNum, int32_t type) {
  mOriginal = text;
  mTagNum = tagNum;
  mType = type;
  LoadURL(RequestAddress(text, GoogleTranslateModule::gLangOriginal, GoogleTranslateModule::gLangTranslation));
}

std::string GoogleTransHV::TranslatedTextOf(const std::string& reply) {
  // A reply past the JSON reader's size or value budget is not read.
  std::string error;
  auto root = plugins::JSONMBS::Parse(reply, &error);
  // Searching backwards from position 0 makes this a starts-with test. Other parse errors also
  // give "", but without a log line.
  if (!root && error.rfind(plugins::JSONMBS::kOverBudget, 0) == 0)
    platform::DebugLog("GoogleTransHV: the reply is not read (" + error + ")");
  if (!root || !root->IsObject()) return {};
  // The first "responseData" decides: {"responseData":{"translatedText":"Hallo"}} gives Hallo,
  // while a null "responseData" ends the search with "".
  for (auto member = root->ChildNode(); member; member = member->NextNode()) {
    if (member->Name() != "responseData") continue;
    auto first = member->IsObject() ? member->ChildNode() : nullptr;
    if (first && first->Name() == "translatedText" && first->IsString()) return first->ValueString();
    return {};
  }
  return {};
}

void GoogleTransHV::DocumentComplete(const std::string& url) {
  platform::HTMLViewer::DocumentComplete(url);
  // The reply's text arrives later; a viewer gone by then gets nothing.
  PageText([this](const std::string& text) {
    // Stored before Translated runs, so the owner's handler can already read mResult.
    mResult = TranslatedTextOf(text);
    Translated(mResult);
  });
}

void GoogleTransHV::Translated(const std::string& text) {
  if (OnTranslated) OnTranslated(text);
}
