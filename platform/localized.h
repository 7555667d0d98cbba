#pragma once
// Localised texts: a table keyed "Module.kName" per language, with the English text as the
// fallback. The table starts empty; translations are added at start (or read from a file).
#include <string>

namespace platform {

// The translation of key in language, or english when there is none. An empty language means
// the user's language (the first part of the system locale's name, "ja" for "ja_JP").
std::string SystemGetLocalizedString(const std::string& key, const std::string& english,
                                     const std::string& language = "");

// The user's language as above ("en" when the system names none).
std::string UserLanguage();

void AddLocalizedString(const std::string& language, const std::string& key, const std::string& text);
void ClearLocalizedStrings();

// Reads "key<TAB>text" lines (UTF-8; "\n" and "\t" in the text stand for a line break and a tab)
// into the table of language. Lines without a tab are skipped. False when the file cannot be read.
bool LoadLocalizedStrings(const std::string& path, const std::string& language);

}  // namespace platform
