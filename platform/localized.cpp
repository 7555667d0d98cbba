/*
 * Looks texts up in one process-wide table, by language and then by key, and falls back to the
 * English text the caller passes. Files are loaded line by line through AddLocalizedString, so
 * file entries and single additions share the table and a later entry replaces an earlier one with
 * the same key.
 */
#include "platform/localized.h"

#include <QLocale>

#include <fstream>
#include <map>

namespace platform {
namespace {

using Table = std::map<std::string, std::map<std::string, std::string>>;  // language -> key -> text

Table& Strings() {
  static Table t;
  return t;
}

// One pass from left to right, so an escaped backslash is used up before the letter after it is
// looked at: \\n gives a backslash and an n, not a line break. Other escapes and a lone backslash
// at the end stay as written.
std::string Unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[i + 1];
      if (n == 'n' || n == 't' || n == '\\') {
        out += n == 'n' ? '\n' : n == 't' ? '\t' : '\\';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace

std::string UserLanguage() {
  std::string name = QLocale::system().name().toStdString();
  std::string lang = name.substr(0, name.find('_'));
  return lang.empty() || lang == "C" ? "en" : lang;
}

std::string SystemGetLocalizedString(const std::string& key, const std::string& english,
                                     const std::string& language) {
  const Table& t = Strings();
  auto lang = t.find(language.empty() ? UserLanguage() : language);
  if (lang == t.end()) return english;
  auto text = lang->second.find(key);
  return text == lang->second.end() ? english : text->second;
}

void AddLocalizedString(const std::string& language, const std::string& key, const std::string& text) {
  Strings()[language][key] = text;
}

void ClearLocalizedStrings() { Strings().clear(); }

bool LoadLocalizedStrings(const std::string& path, const std::string& language) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // The stream is binary, so a CRLF file leaves its \r on the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    AddLocalizedString(language, line.substr(0, tab), Unescape(line.substr(tab + 1)));
  }
  return true;
}

}  // namespace platform
