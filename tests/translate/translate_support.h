/*
 * Gives the translation tests their common ground: byte-exact file helpers, a routine that
 * flattens a menu into comparable strings, and a fixture that redirects the configuration and home
 * folders. The module keeps its state in globals, so SetUp redirects the folders first, then
 * resets the module, and starts collecting log lines last. A test then writes a preset file if it
 * needs one, runs the module and compares presets, menu entries and log.
 */
#pragma once
// A scratch configuration folder per test, the translation module at its start state, the log read
// back, and the preset file by path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/localized.h"
#include "platform/log.h"
#include "platform/menu.h"
#include "tests/support/test_support.h"
#include "web/google_translate.h"

namespace translatetest {

// A file that cannot be opened reads as an empty string, so callers that care about absence have
// to check for it separately.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes the parent folders first, because a stream opened in a missing folder would fail without a
// word.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A menu's entries as "caption|tag" ("-" for a separator, "caption|tag[n]" for a submenu of n).
inline std::vector<std::string> Entries(const platform::MenuItem& menu) {
  std::vector<std::string> out;
  for (int i = 0; i < menu.Count(); ++i) {
    auto item = menu.Item(i);
    if (item->IsSeparator()) {
      out.push_back("-");
    } else {
      out.push_back(item->Text + "|" + item->Tag + (item->Count() ? "[" + std::to_string(item->Count()) + "]" : ""));
    }
  }
  return out;
}

class TranslateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::ScratchDir("translate-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    config = std::make_unique<testsupport::ScopedEnv>("XDG_CONFIG_HOME", dir + "/config");
    home = std::make_unique<testsupport::ScopedEnv>("HOME", dir + "/home");
    std::filesystem::create_directories(dir + "/config");
    GoogleTranslateModule::ResetForTests();
    platform::ClearLocalizedStrings();
    mLogSink.emplace([this](const std::string& line) { log.push_back(line); });
  }
  // The sink's callback appends to the log member, so it is taken down while that still exists.
  void TearDown() override {
    mLogSink.reset();
    platform::ClearLocalizedStrings();
  }

  std::string GoogleDir() const { return dir + "/config/Ravelo Utilities/Google"; }
  std::string PresetFile() const { return GoogleDir() + "/TranslatePreset.txt"; }
  // The presets as "source>target".
  static std::vector<std::string> Presets() {
    std::vector<std::string> out;
    // at() throws if the target list is shorter than the source list, so lists out of step do not
    // pass unnoticed.
    for (std::size_t i = 0; i < GoogleTranslateModule::gLangCodeSrcPreset.size(); ++i)
      out.push_back(GoogleTranslateModule::gLangCodeSrcPreset[i] + ">" + GoogleTranslateModule::gLangCodeTransPreset.at(i));
    return out;
  }
  // Log lines that hold the text.
  int Logged(const std::string& text) const {
    int n = 0;
    // The comparison adds 1 or 0, so a line that holds the text twice counts once.
    for (const std::string& line : log) n += line.find(text) != std::string::npos;
    return n;
  }

  std::string dir;
  std::unique_ptr<testsupport::ScopedEnv> config, home;
  std::vector<std::string> log;
  std::optional<testsupport::ScopedLogSink> mLogSink;
};

}  // namespace translatetest
