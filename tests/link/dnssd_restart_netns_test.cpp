// The link against an avahi-daemon that goes away and comes back, inside a network namespace made
// by dnssd_restart_test.sh; the daemon is stopped and started through scripts/env/netns.sh.
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "platform/log.h"
#include "tests/link/link_test_support.h"

namespace {

using namespace SnapquilModule;
using linktest::Browse;
using linktest::PortOf;
using linktest::ResolvedLine;
using linktest::RowOf;
using linktest::WaitFor;

constexpr const char* kDown = "DNS-SD: the daemon is not running; waiting for it";
constexpr const char* kUp = "DNS-SD: the daemon is running";

class LinkRestart : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(linktest::InNamespace() && std::getenv("SNAPQUIL_NETNS_RUN"))
        << "needs a network namespace: run by tests/link/dnssd_restart_test.sh";
    mLogSink.emplace([this](const std::string& line) { mLog.push_back(line); });
  }
  void TearDown() override {
    for (auto& p : mPublishers) {
      p->terminate();
      p->waitForFinished(5000);
    }
    linktest::ResetLink();
    mLogSink.reset();
  }

  // Stops or starts the host's avahi-daemon; the event loop runs meanwhile, as in the program.
  static bool Daemon(const char* action) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start("bash", {SNAPQUIL_SOURCE_DIR "/scripts/env/netns.sh", action});
    if (!WaitFor([&] { return p.state() == QProcess::NotRunning; }, 60000)) return false;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }

  bool Logged(const char* text) const { return std::find(mLog.begin(), mLog.end(), text) != mLog.end(); }

  void Publish(const std::string& name, int port) {
    auto p = std::make_unique<QProcess>();
    p->start("avahi-publish", {"-s", QString::fromStdString(name), kTypeSync, QString::number(port)});
    mPublishers.push_back(std::move(p));
  }

  static bool Announced(const char* type, const std::string& name, int* port = nullptr) {
    return WaitFor(
        [&] {
          std::string line = ResolvedLine(Browse(type), name);
          if (port) *port = PortOf(line);
          return !line.empty();
        },
        30000);
  }

  static std::string Fresh(const std::string& base) {
    return base + std::to_string(::getpid() % 100000) + std::to_string(++sCount);
  }
  static inline int sCount = 0;

  static bool AllRunning() {
    bool on = registComp && registComp->Running() && !gBrowser.empty();
    for (auto& b : gBrowser) on = on && b->Running();
    return on;
  }

  std::vector<std::string> mLog;
  std::optional<testsupport::ScopedLogSink> mLogSink;
  std::vector<std::unique_ptr<QProcess>> mPublishers;
};

// Paired in sync mode: the presence registration and the two browses, plus the sync registration.
void ActivatePaired() {
  gMode = 0;
  gServerName = "Phone";
  gServerService = "766178696cs" + std::to_string(::getpid());
  gClientService = "766178696cc" + std::to_string(::getpid());
  DoActivated(true);
  RegistSyncOpen();
}

TEST_F(LinkRestart, RegistrationsAndBrowsesComeBackAfterTheDaemonRestarts) {
  linktest::ResetLink();
  linktest::WindowOpen w;
  ASSERT_TRUE(WaitFor([] { return plugins::DNSServiceAvailable(); })) << "no avahi-daemon";
  ActivatePaired();
  ASSERT_TRUE(gRegistComp && gRegistSync);
  int compPort = 0, syncPort = 0;
  ASSERT_TRUE(Announced(kTypeComp, gServerService, &compPort));
  ASSERT_TRUE(Announced(kTypeSync, gClientService, &syncPort));
  std::string before = Fresh("before");
  Publish(before, 50555);
  ASSERT_TRUE(WaitFor([&] { return RowOf(gListS, before) >= 0 && RowOf(gListC, gServerService) >= 0; }, 30000));

  ASSERT_TRUE(Daemon("avahi-stop"));
  // The status line says why (until its erase timer clears it 800 ms later).
  EXPECT_TRUE(WaitFor([&] { return w->StatusST->Text() == "DNS-SD not running"; }));
  ASSERT_TRUE(WaitFor([] { return !plugins::DNSServiceAvailable(); }));
  EXPECT_TRUE(Logged(kDown));
  // What the daemon reported is gone with it.
  EXPECT_TRUE(WaitFor([&] { return RowOf(gListS, before) < 0 && RowOf(gListC, gServerService) < 0; }));
  // The program goes on without a daemon, and keeps what it asked for.
  linktest::Settle(1500);
  EXPECT_TRUE(AllRunning());
  EXPECT_TRUE(registSync && registSync->Running());
  // A registration made while the daemon is away waits for it.
  gMyKeyService = Fresh("0242ac110003") + "766178696c";
  RegistKeyOpen();
  EXPECT_TRUE(gRegistKey);

  ASSERT_TRUE(Daemon("avahi-start"));
  ASSERT_TRUE(WaitFor([] { return plugins::DNSServiceAvailable(); }, 30000));
  EXPECT_TRUE(Logged(kUp));
  int port = 0;
  EXPECT_TRUE(Announced(kTypeComp, gServerService, &port));
  EXPECT_EQ(port, compPort);
  EXPECT_TRUE(Announced(kTypeSync, gClientService, &port));
  EXPECT_EQ(port, syncPort);
  EXPECT_TRUE(Announced(kTypeRegist, gMyKeyService, &port));
  EXPECT_GE(port, 49152);
  // The browses run again: a new service and our own presence enter their tables.
  std::string after = Fresh("after");
  Publish(after, 50556);
  EXPECT_TRUE(WaitFor([&] { return RowOf(gListS, after) >= 0 && RowOf(gListC, gServerService) >= 0; }, 30000));
  EXPECT_EQ(RowOf(gListS, before), -1);
}

// Only as the first thing a process does: no DNS-SD client may exist before the daemon stops.
TEST_F(LinkRestart, DaemonStartedAfterTheProgram) {
  ASSERT_TRUE(std::getenv("SNAPQUIL_NETNS_LATE_DAEMON")) << "run alone by tests/link/dnssd_restart_test.sh";
  ASSERT_TRUE(Daemon("avahi-stop"));
  linktest::WindowOpen w;
  linktest::ResetLink(true);
  // The status line shows it until its erase timer clears it 800 ms later.
  EXPECT_TRUE(WaitFor([&] { return w->StatusST->Text() == "DNS-SD not running"; }, 3000));
  linktest::Settle(500);
  EXPECT_FALSE(plugins::DNSServiceAvailable());
  EXPECT_TRUE(Logged(kDown));
  ActivatePaired();
  EXPECT_TRUE(gRegistComp && gRegistSync);
  linktest::Settle(1500);
  EXPECT_TRUE(AllRunning());

  ASSERT_TRUE(Daemon("avahi-start"));
  ASSERT_TRUE(WaitFor([] { return plugins::DNSServiceAvailable(); }, 30000));
  EXPECT_TRUE(Logged(kUp));
  int port = 0;
  EXPECT_TRUE(Announced(kTypeComp, gServerService, &port));
  EXPECT_GE(port, 49152);
  EXPECT_TRUE(Announced(kTypeSync, gClientService));
  std::string late = Fresh("late");
  Publish(late, 50557);
  EXPECT_TRUE(WaitFor([&] { return RowOf(gListS, late) >= 0 && RowOf(gListC, gServerService) >= 0; }, 30000));
}

// Only as the first thing a process does: the client must start with no bus to reach. Its looks
// for the bus grow further apart; a bus that appears later is still found, and what was asked for
// meanwhile is announced.
TEST_F(LinkRestart, BusThatAppearsLateIsFound) {
  ASSERT_TRUE(std::getenv("SNAPQUIL_NETNS_LATE_BUS")) << "run alone by tests/link/dnssd_restart_test.sh";
  const std::string real = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  ASSERT_EQ(real.rfind("unix:path=", 0), 0u) << real;
  const std::string dir = testsupport::ScratchDir("late-bus");
  const std::string link = dir + "/bus";
  setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + link).c_str(), 1);
  linktest::ResetLink();
  ActivatePaired();
  linktest::Settle(7000);  // looks at 2 s and 6 s find nothing; the next waits longer
  EXPECT_FALSE(plugins::DNSServiceAvailable());
  ASSERT_EQ(::symlink(real.substr(10).c_str(), link.c_str()), 0);
  ASSERT_TRUE(WaitFor([] { return plugins::DNSServiceAvailable(); }, 90000));
  EXPECT_TRUE(Logged(kUp));
  EXPECT_TRUE(Announced(kTypeComp, gServerService));
  EXPECT_TRUE(Announced(kTypeSync, gClientService));
}

}  // namespace
