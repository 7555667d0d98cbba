#pragma once
// Settings supplied with the installation (service addresses, the web services' credentials):
// lines "Key=Value" in the file "Installation.txt" of the resources folder, read on first use.
// They are never written by the program and never logged. The web services' keys (addresses,
// credentials, the CA file and the HTTP time-outs) are listed in web/web_init.cpp.
#include <string>

namespace SnapquilModule {

// The value of a key, or the fallback when the installation gives none.
std::string InstallationSetting(const std::string& key, const std::string& fallback = "");
// The settings file's full path, and whether a file is there.
std::string InstallationSettingsPath();
bool InstallationSettingsFileExists();
// Tests: sets a value in place of the file's (and of the file itself, once it is read).
void SetInstallationSetting(const std::string& key, const std::string& value);
// Forgets what was read and set, so the file is read again.
void ResetInstallationSettings();

// The translation page's base address ("TranslatePageUrl": scheme and host; the languages and the
// text follow in the address's fragment) and the translation JSON service's ("TranslateJsonUrl"),
// each without a "/" at the end; the public services' addresses unless the installation names
// others.
std::string TranslatePageBase();
std::string TranslateJsonBase();

}  // namespace SnapquilModule
