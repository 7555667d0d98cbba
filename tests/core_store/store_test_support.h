#pragma once
// A scratch data folder per test, the core state at its start values, and byte builders for clip
// files laid out by hand (big-endian integers, counted strings).
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/clip_catalogue.h"
#include "core/core_state.h"
#include "core/resources.h"
#include "platform/files.h"
#include "platform/log.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"

namespace storetest {

inline std::string BE32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
  return s;
}
inline std::string Str(const std::string& bytes) { return BE32(static_cast<uint32_t>(bytes.size())) + bytes; }

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// Runs python3 with arguments; gives its standard output, fails the test on exit != 0.
inline std::string Python(const QStringList& args) {
  QProcess p;
  p.start("/usr/bin/python3", args);
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

// The lines tests/support/clip_file.py prints for a clip file: "version count", then per clip,
// newest first, "type code value" (the text as Python's repr, or "picture:<bytes>").
inline std::vector<std::string> ClipFileLines(const std::string& path) {
  const std::string reader = std::string(SNAPQUIL_SOURCE_DIR) + "/tests/support/clip_file.py";
  return Lines(Python({QString::fromStdString(reader), QString::fromStdString(path)}));
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mHome = testsupport::ScratchDir(std::string("store-") + info->test_suite_name() + "-" + info->name());
    mConfigHome.emplace("XDG_CONFIG_HOME", mHome);
    mDir = mHome + "/Ravelo Utilities/Snapquil";
    SnapquilModule::ResetState();
    ClipDataModule::ResetState();
    SnapquilModule::SetResourcesFolderOverride(
        platform::FolderItem::FromPath(std::string(SNAPQUIL_BINARY_DIR) + "/Resources"));
    mLogSink.emplace([this](const std::string& line) { mLog.push_back(line); });
  }
  void TearDown() override {
    mLogSink.reset();
    SnapquilModule::SetResourcesFolderOverride(nullptr);
    std::filesystem::remove_all(mHome);
  }
  std::string Path(const std::string& name) const { return mDir + "/" + name; }
  void MakeDir() { std::filesystem::create_directories(mDir); }
  bool Logged(const std::string& text) const {
    for (const auto& l : mLog)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::string mHome, mDir;
  std::optional<testsupport::ScopedEnv> mConfigHome;
  std::vector<std::string> mLog;
  std::optional<testsupport::ScopedLogSink> mLogSink;
};

}  // namespace storetest
