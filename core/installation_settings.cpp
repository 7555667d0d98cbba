/*
 * Answers key lookups from a map in memory, filled from a text file by the first lookup or set.
 * The read is marked done before it starts, so a failed one leaves the fallbacks in force until a
 * reset. The path and existence queries locate the file anew and leave the map alone.
 */
#include "core/installation_settings.h"

#include <map>

#include "core/resources.h"
#include "platform/files.h"
#include "platform/streams.h"

namespace SnapquilModule {

namespace {

std::map<std::string, std::string> gValues;
bool gRead = false;

platform::FolderItemPtr SettingsFile() {
  platform::FolderItemPtr folder = ResourcesFolder();
  return folder ? folder->Child("Installation.txt") : nullptr;
}

void ReadOnce() {
  if (gRead) return;
  gRead = true;
  try {
    platform::FolderItemPtr file = SettingsFile();
    if (!file || !file->IsRegularFile()) return;
    auto in = platform::TextInputStream::Open(file);
    while (in && !in->EndOfFile()) {
      std::string line = in->ReadLine();
      if (line.empty() || line[0] == '#') continue;
      auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      // The first of duplicate keys wins. Only the first "=" splits, and spaces stay: "A=b=c"
      // gives key "A" and value "b=c".
      gValues.try_emplace(line.substr(0, eq), line.substr(eq + 1));
    }
  } catch (const std::exception&) {
    // A missing or unreadable file leaves the fallbacks.
  }
}

}  // namespace

std::string InstallationSetting(const std::string& key, const std::string& fallback) {
  ReadOnce();
  auto it = gValues.find(key);
  // An empty value counts as not given, so a line "Key=" yields the fallback.
  return it == gValues.end() || it->second.empty() ? fallback : it->second;
}

std::string InstallationSettingsPath() {
  platform::FolderItemPtr file = SettingsFile();
  return file ? file->NativePath() : "Resources/Installation.txt";
}

bool InstallationSettingsFileExists() {
  platform::FolderItemPtr file = SettingsFile();
  return file && file->IsRegularFile();
}

void SetInstallationSetting(const std::string& key, const std::string& value) {
  ReadOnce();
  // Assignment replaces the file's value, which try_emplace would keep.
  gValues[key] = value;
}

void ResetInstallationSettings() {
  gValues.clear();
  gRead = false;
}

namespace {
std::string BaseAddress(const std::string& key, const std::string& fallback) {
  std::string base = InstallationSetting(key, fallback);
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}
}  // namespace

std::string TranslatePageBase() { return BaseAddress("TranslatePageUrl", "https://translate.google.com"); }
std::string TranslateJsonBase() { return BaseAddress("TranslateJsonUrl", "https://ajax.googleapis.com"); }

}  // namespace SnapquilModule
