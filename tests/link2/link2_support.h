#pragma once
// A scratch settings folder per test, the core and link state at their start values, an event pump,
// and Python's plistlib as the reader and writer of property lists.
#include <gtest/gtest.h>

#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/resources.h"
#include "link/link_objects.h"
#include "link/activation.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/test_support.h"
#include "ui/main/sync_win.h"

namespace link2test {

// No DNS-SD client of a test may reach a daemon of the machine unless run inside a namespace.
inline const bool kIsolated = [] {
  if (!std::getenv("SNAPQUIL_NETNS_TEST"))
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus", 1);
  return true;
}();

// The link plays its sounds; they are released before the application object goes.
struct ReleaseSoundsAtEnd : ::testing::Environment {
  void TearDown() override { SnapquilModule::ReleaseSounds(); }
};
inline const bool kSoundsReleased = [] {
  ::testing::AddGlobalTestEnvironment(new ReleaseSoundsAtEnd);
  return true;
}();

// The event pump (the cooperative threads run from it) is the one in tests/support.
using testsupport::Settle;
using testsupport::WaitFor;

inline std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs python3 with the script; the bytes go to its standard input, its standard output comes back.
inline std::string Python(const std::string& script, const std::string& input = "", QStringList args = {}) {
  QProcess p;
  QStringList all{"-c", QString::fromStdString(script)};
  all << args;
  p.start("/usr/bin/python3", all);
  p.waitForStarted();
  p.write(input.data(), static_cast<qint64>(input.size()));
  p.closeWriteChannel();
  p.waitForFinished(60000);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return p.readAllStandardOutput().toStdString();
}

// plistlib's reading of a frame (from byte 8 on) as sorted JSON; bytes as {"$len": n, "$b64": ...}.
inline std::string PlistlibJson(const std::string& frame) {
  return Python(R"(
import base64, json, plistlib, sys, datetime
def conv(v):
    if isinstance(v, bytes): return {"$len": len(v), "$b64": base64.b64encode(v).decode()}
    if isinstance(v, dict): return {k: conv(x) for k, x in v.items()}
    if isinstance(v, list): return [conv(x) for x in v]
    if isinstance(v, datetime.datetime): return {"$date": v.isoformat()}
    return v
d = sys.stdin.buffer.read()
print(json.dumps(conv(plistlib.loads(d[8:])), sort_keys=True), end="")
)", frame);
}

// A frame whose list is what plistlib writes for the Python expression (fmt "xml" or "binary").
inline std::string PlistlibFrame(const std::string& pyExpr, const std::string& fmt = "xml") {
  return Python(R"(
import base64, plistlib, struct, sys, datetime
obj = )" + pyExpr + R"(
body = plistlib.dumps(obj, fmt=plistlib.FMT_XML if sys.argv[1] == "xml" else plistlib.FMT_BINARY)
sys.stdout.buffer.write(b"\x00HTP" + struct.pack("<I", len(body)) + body)
)", "", {QString::fromStdString(fmt)});
}

class Link2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mHome = testsupport::ScratchDir(std::string("link2-") + info->test_suite_name() + "-" + info->name());
    mConfigHome.emplace("XDG_CONFIG_HOME", mHome);
    mMac.emplace("SNAPQUIL_MAC_ADDRESS", "02:42:AC:11:00:02");
    SnapquilModule::ResetState();
    SnapquilModule::gMyClientName = "Alpha";
    SnapquilModule::gMyClientService = "4D79436F-D707-7465-2861-8A7D82803971";
    SnapquilModule::gPassCode.clear();
    mLogSink.emplace([this](const std::string& line) { mLog.push_back(line); });
  }
  void TearDown() override {
    // A window the link opened (or a test did) saves into this test's folder before it goes.
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    testsupport::Settle(20);
    mLogSink.reset();
    std::filesystem::remove_all(mHome);
    mMac.reset();
    mConfigHome.reset();
  }
  std::string InfoText() const { return ReadFile(mHome + "/Ravelo Utilities/Snapquil/info.txt"); }
  bool Logged(const std::string& text) const {
    for (const auto& l : mLog)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::string mHome;
  std::optional<testsupport::ScopedEnv> mConfigHome, mMac;
  std::vector<std::string> mLog;
  std::optional<testsupport::ScopedLogSink> mLogSink;
};

}  // namespace link2test
