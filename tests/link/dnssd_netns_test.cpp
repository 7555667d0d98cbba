// DNS-SD against a real avahi-daemon, inside a network namespace made by dnssd_test.sh; the
// oracles are avahi-browse and an independent mDNS stack (python3-zeroconf).
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>

#include "tests/link/link_test_support.h"

namespace {

using namespace SnapquilModule;

using linktest::Browse;
using linktest::PortOf;
using linktest::ResolvedLine;

// Runs the link against a live daemon from both sides. One test registers through the link and
// looks with avahi-browse; the others publish from separate processes and look in gListS and
// gListC. The link state is global, so the fixture resets it before and after each test, and names
// and mode must be set before DoActivated(true) reads them. Results arrive asynchronously, so the
// tests poll with WaitFor under a time limit.
class LinkNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(linktest::InNamespace()) << "needs a network namespace: run by tests/link/dnssd_test.sh";
    linktest::ResetLink();
    ASSERT_TRUE(linktest::WaitFor([] { return plugins::DNSServiceAvailable(); })) << "no avahi-daemon";
  }
  void TearDown() override { linktest::ResetLink(); }
  // The growing counter keeps names distinct within a process, and the pid part separates runs.
  // With pid 1234567, a first call with "avahi" gives "avahi345671".
  static std::string Fresh(const std::string& base) { return base + std::to_string(::getpid() % 100000) + std::to_string(++sCount); }
  static inline int sCount = 0;
};

TEST_F(LinkNetns, OwnRegistrationsAreSeenAndWithdrawn) {
  gMyKeyService = Fresh("0242ac11000") + "766178696c";
  gClientService = Fresh("766178696cc");
  gServerService = Fresh("766178696cs");
  RegistKeyOpen();
  RegistSyncOpen();
  RegistCompOpen();
  ASSERT_TRUE(gRegistKey && gRegistSync && gRegistComp);
  struct Case {
    const char* type;
    std::string name;
  };
  // The names are copied here, so the withdrawal loop does not depend on the globals after the
  // closes.
  const Case cases[] = {{kTypeRegist, gMyKeyService}, {kTypeSync, gClientService}, {kTypeComp, gServerService}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // Declared outside the lambda so that the answer that ended the wait is still there for the
    // port checks.
    std::string line;
    ASSERT_TRUE(linktest::WaitFor([&] { return !(line = ResolvedLine(Browse(c.type), c.name)).empty(); }, 30000));
    // 49152 to 65535 is the dynamic port range, from which the link draws its ports.
    EXPECT_GE(PortOf(line), 49152);
    EXPECT_LE(PortOf(line), 65535);
  }
  RegistKeyClose();
  RegistSyncStop(true);
  RegistCompClose();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_TRUE(linktest::WaitFor([&] { return ResolvedLine(Browse(c.type), c.name).empty(); }, 30000));
  }
}

TEST_F(LinkNetns, ForeignServicesEnterAndLeaveTheirTables) {
  std::string byAvahi = Fresh("avahi");
  std::string byZeroconf = Fresh("zeroconf");
  QProcess avahi;
  avahi.start("avahi-publish", {"-s", QString::fromStdString(byAvahi), kTypeSync, "50555"});
  QProcess zc;
  // The script holds its registration while it blocks reading stdin; closing the write channel
  // later lets it unregister and exit.
  zc.start("/usr/bin/python3",
           {"-c",
            "import socket,sys,time\n"
            "from zeroconf import Zeroconf, ServiceInfo, IPVersion\n"
            "z=Zeroconf(interfaces=['127.0.0.1'], ip_version=IPVersion.V4Only)\n"
            "i=ServiceInfo('_snapquil-c2._tcp.local.', sys.argv[1]+'._snapquil-c2._tcp.local.',"
            " addresses=[socket.inet_aton('127.0.0.1')], port=50666, server='zchost.local.')\n"
            "z.register_service(i)\nprint('up', flush=True)\nsys.stdin.read()\n"
            "z.unregister_service(i)\nz.close()\n",
            QString::fromStdString(byZeroconf)});
  // Mode 0 with a server name and service counts as paired, so activation browses the sync and
  // comp types and registers its own presence.
  gMode = 0;
  gServerName = "Phone";
  gServerService = Fresh("766178696cs");
  DoActivated(true);
  auto rowOf = [](const std::shared_ptr<BonjourListClass>& t, const std::string& name) -> int {
    for (int i = 0; i < t->ListCount(); ++i)
      if (t->mName[i] == name) return i;
    return -1;
  };
  ASSERT_TRUE(linktest::WaitFor([&] { return rowOf(gListS, byAvahi) >= 0; }, 30000));
  // Looked up again after the wait and used before the next one, because removals shift row
  // indexes.
  int i = rowOf(gListS, byAvahi);
  EXPECT_EQ(PortPart(gListS->mIP[i]), 50555);
  EXPECT_FALSE(AddressPart(gListS->mIP[i]).empty());
  EXPECT_EQ(gListS->mFound[i], kKindSync);
  EXPECT_FALSE(gListS->mHost[i].empty());
  ASSERT_TRUE(linktest::WaitFor([&] { return rowOf(gListC, byZeroconf) >= 0; }, 30000)) << zc.readAllStandardError().toStdString();
  int j = rowOf(gListC, byZeroconf);
  EXPECT_EQ(gListC->mIP[j], "127.0.0.1:50666");
  // Registered as "zchost.local." but stored without the trailing dot.
  EXPECT_EQ(gListC->mHost[j], "zchost.local");
  EXPECT_EQ(gListC->mFound[j], kKindComp);
  // Our own presence shows up too: the program finds its own registrations this way.
  ASSERT_TRUE(linktest::WaitFor([&] { return rowOf(gListC, gServerService) >= 0; }, 30000));
  // Every resolve is freed after its result, but for the pair's names: those stay watched for a
  // second host that announces the same name.
  EXPECT_TRUE(linktest::WaitFor([&] {
    // Fails while an ordinary lookup is still open, or if the pair's own has ended: done must be
    // true for byAvahi and false for gServerService. gClientService is empty here, so one name
    // suffices.
    for (auto& l : gLookup)
      if (l->done == (l->name == gServerService)) return false;
    return true;
  }));

  // Disarmed first, so that the CheckArmed test below reflects what happens after this point.
  StopCheckTimer();
  avahi.terminate();
  avahi.waitForFinished(5000);
  zc.closeWriteChannel();
  zc.waitForFinished(10000);
  EXPECT_TRUE(linktest::WaitFor([&] { return rowOf(gListS, byAvahi) < 0 && rowOf(gListC, byZeroconf) < 0; }, 30000));
  EXPECT_TRUE(linktest::CheckArmed());
  DoActivated(false);
  EXPECT_TRUE(gBrowser.empty());
}

// Two hosts that announce one name (neither gives way) both show as rows of that name, however
// their records push each other out of the daemon's cache; one that withdraws loses its row.
TEST_F(LinkNetns, TwoHostsClaimingThePairsNameGetARowEach) {
  gMode = 0;
  gServerName = "Phone";
  gServerService = Fresh("766178696cd");
  QProcess zc;
  // Two Zeroconf instances claim the same name; cooperating_responders skips the uniqueness check
  // that would otherwise reject the second. The first line on stdin withdraws claimb, the second
  // closes claima.
  zc.start("/usr/bin/python3",
           {"-c",
            "import socket,sys\n"
            "from zeroconf import Zeroconf, ServiceInfo, IPVersion\n"
            "t='_snapquil-s2._tcp.local.'\n"
            "def claim(host, port):\n"
            "  z=Zeroconf(interfaces=['127.0.0.1'], ip_version=IPVersion.V4Only)\n"
            "  i=ServiceInfo(t, sys.argv[1]+'.'+t, addresses=[socket.inet_aton('127.0.0.1')], port=port, server=host)\n"
            "  z.register_service(i, cooperating_responders=True)\n"
            "  return z, i\n"
            "a=claim('claima.local.', 50701)\nb=claim('claimb.local.', 50702)\n"
            "sys.stdin.readline()\nb[0].unregister_service(b[1])\nb[0].close()\n"
            "sys.stdin.readline()\na[0].close()\n",
            QString::fromStdString(gServerService)});
  DoActivated(true);
  // A set ignores row order, which depends on whichever claim resolves first.
  auto hosts = [] {
    std::set<std::string> out;
    for (int i = 0; i < gListS->ListCount(); ++i)
      if (gListS->mName[i] == gServerService) out.insert(gListS->mHost[i] + " " + gListS->mIP[i]);
    return out;
  };
  const std::set<std::string> both = {"claima.local 127.0.0.1:50701", "claimb.local 127.0.0.1:50702"};
  EXPECT_TRUE(linktest::WaitFor([&] { return hosts() == both; }, 30000)) << zc.readAllStandardError().toStdString();
  zc.write("\n");
  // Exact equality also demands that claima's row survives. The limit includes kClaimGraceMs so
  // that a removal delayed by that long still passes.
  EXPECT_TRUE(linktest::WaitFor([&] { return hosts() == std::set<std::string>{"claima.local 127.0.0.1:50701"}; },
                                30000 + kClaimGraceMs));
  zc.write("\n");
  zc.closeWriteChannel();
  zc.waitForFinished(10000);
  DoActivated(false);
}

}  // namespace
