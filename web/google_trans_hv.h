#pragma once
// A viewer that asks the translation JSON service for a translation of a text and hands the
// result to its owner: DoTranslation loads the request, and every document that completes loading
// raises Translated once, with the translated text or "" when the reply holds none. Its web engine
// starts at the first DoTranslation, not before.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/html_viewer.h"

class GoogleTransHV : public platform::HTMLViewer {
 public:
  // Loads the JSON request for the text in the languages gLangOriginal and gLangTranslation name.
  void DoTranslation(const std::string& text, int32_t tagNum, int32_t type);
  // The request's address for a text and a language pair (the codes and the text percent-encoded).
  static std::string RequestAddress(const std::string& text, const std::string& source, const std::string& target);
  // The translation a reply holds: the string "translatedText" when it is the first member of the
  // top-level member "responseData"; "" for any other reply.
  static std::string TranslatedTextOf(const std::string& reply);

  std::string mResult;    // the translation of the last completed load ("" when none was found)
  int32_t mTagNum = 0;    // the clip index passed to the last DoTranslation
  std::string mOriginal;  // the text passed to it
  int32_t mType = 0;      // where it was asked: 1 the preview

  std::function<void(const std::string& text)> OnTranslated;

 protected:
  void DocumentComplete(const std::string& url) override;
  virtual void Translated(const std::string& text);
};
