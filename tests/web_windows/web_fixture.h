#pragma once
// What the web windows' tests share: the surroundings, the settings files by path, beeps and
// message boxes recorded, clicks on windows through xdotool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/message_dialog.h"
#include "platform/secret_store.h"
#include "platform/window.h"
#include "tests/support/test_support.h"
#include "tests/support/window_support.h"
#include "tests/web_windows/web_env.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"

namespace webtest {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The lines of a text file (a last line break ends the last line).
inline std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = ReadFile(path), line;
  std::istringstream in(text);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class WebWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(env.Ok()) << env.Why();
    platform::SecretStore::ResetForTests();
    RavNetInfo::ResetForTests();
    TwitterOAuth::ResetForTests();
    platform::SetBeepRecorder([this] { ++beeps; });
    platform::MessageDialog::SetTestResponder([this](const platform::MessageDialog& d) {
      messages.push_back(d.Message);
      return platform::MessageDialog::ActionChosen;
    });
  }
  void TearDown() override {
    platform::SetBeepRecorder({});
    platform::MessageDialog::SetTestResponder({});
  }

  std::string InternetDir() const { return env.ConfigHome() + "/Ravelo Utilities/Internet"; }
  std::string AccountsFile() const { return InternetDir() + "/Twitter/SnapquilVaxil.txt"; }
  std::string ProxyFile() const { return InternetDir() + "/HttpProxy.txt"; }

  // A click of the left button at a point of the window's client area, as the user makes it.
  static void Click(const platform::Window& w, int x, int y) {
    windowtest::MoveTo(w, x, y);
    windowtest::Press();
    windowtest::Release();
  }

  WebEnv env;
  int beeps = 0;
  std::vector<std::string> messages;
};

}  // namespace webtest
