// Link logic that needs no DNS-SD daemon: tables, resolve and browse reports, status names,
// address texts, draws, activation and mode changes.
#include <gtest/gtest.h>

#include <set>

#include "link/link_status.h"
#include "platform/exceptions.h"
#include "tests/link/link_test_support.h"

namespace {

using namespace SnapquilModule;
using linktest::CheckArmed;

// Keep every client in this program away from any real daemon unless run inside a namespace.
const bool kIsolated = [] {
  if (!linktest::InNamespace()) setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus", 1);
  return true;
}();

class LinkState : public ::testing::Test {
 protected:
  void SetUp() override { linktest::ResetLink(); }
  void TearDown() override { linktest::ResetLink(); }

  // A resolve result as the daemon would deliver it.
  static void Resolved(const std::string& kind, const std::string& name, const std::string& host, int port,
                       int error = 0) {
    SnapquilLookup l;
    l.reason = kind;
    l.name = name;
    l.ServiceResolve(0, 0, error, name + "._x._tcp.local", host, port, "");
    // Resolves of the pair's names stay open for further hosts; the rest end with their result.
    EXPECT_EQ(l.done, error != 0 || (name != gClientService && name != gServerService)) << name;
  }
  static void Gone(const std::string& kind, const std::string& name) {
    SnapquilBrowser b;
    b.reason = kind;
    b.ServiceBrowse(0, 0, 0, name, kTypeSync, "local");
  }
  static std::vector<std::string> Rows(const BonjourListClass& t) {
    std::vector<std::string> out;
    for (int i = 0; i < t.ListCount(); ++i) out.push_back(t.mName[i] + "|" + t.mIP[i] + "|" + t.mHost[i] + "|" + t.mFound[i]);
    return out;
  }
};

TEST_F(LinkState, TableRowsMoveTogether) {
  BonjourListClass t;
  EXPECT_EQ(t.LastIndex(), -1);
  t.AddRow("a");
  EXPECT_EQ(t.ListCount(), 1);
  EXPECT_EQ(t.LastIndex(), 0);
  EXPECT_EQ(t.mIP[0], "");
  t.mIP[0] = "1.2.3.4:5";
  t.AddRow("b");
  t.mHost[1] = "hb";
  t.RemoveRow(0);
  EXPECT_EQ(Rows(t), std::vector<std::string>{"b||hb|"});
  EXPECT_THROW(t.RemoveRow(1), platform::OutOfBoundsException);
  t.DeleteAllRows();
  EXPECT_EQ(t.ListCount(), 0);
  EXPECT_EQ(t.LastIndex(), -1);
}

TEST_F(LinkState, ResolveReportsFillTheTableOfTheirKindOnce) {
  Resolved(kKindSync, "svc", "10.0.0.7", 50123);
  EXPECT_TRUE(CheckArmed());
  Resolved(kKindSync, "svc", "10.0.0.7", 50123);  // again, e.g. on a second interface
  Resolved(kKindSync, "svc", "10.0.0.7", 50124);  // another port: a further row
  Resolved(kKindSync, "bad", "", 0, plugins::kDNSServiceErr_Timeout);  // a failed resolve adds nothing
  Resolved(kKindComp, "other", "10.0.0.8", 60000);
  Resolved("no such kind", "x", "10.0.0.9", 1);
  EXPECT_EQ(Rows(*gListS), (std::vector<std::string>{"svc|10.0.0.7:50123|10.0.0.7|Snapquil SYNC",
                                                      "svc|10.0.0.7:50124|10.0.0.7|Snapquil SYNC"}));
  EXPECT_EQ(Rows(*gListC), std::vector<std::string>{"other|10.0.0.8:60000|10.0.0.8|Snapquil COMP"});
  EXPECT_EQ(gListR->ListCount(), 0);

  // A host whose address is not known gives ":port", and the row is kept all the same.
  Resolved(kKindRegist, "r", "unknown-host.local", 49152);
  EXPECT_EQ(Rows(*gListR), std::vector<std::string>{"r|:49152|unknown-host.local|Snapquil REGIST"});

  StopCheckTimer();
  Gone(kKindSync, "svc");
  EXPECT_TRUE(CheckArmed());
  EXPECT_EQ(gListS->ListCount(), 0);
  StopCheckTimer();
  Gone(kKindComp, "nobody");  // nothing to remove still arms the check
  EXPECT_TRUE(CheckArmed());
  EXPECT_EQ(gListC->ListCount(), 1);
}

TEST_F(LinkState, GoneRemovesEveryRowOfTheNameAndKeepsTheOrderOfTheRest) {
  Resolved(kKindSync, "a", "10.0.0.1", 50001);
  Resolved(kKindSync, "b", "10.0.0.2", 50002);
  Resolved(kKindSync, "a", "10.0.0.1", 50003);
  Resolved(kKindSync, "c", "10.0.0.3", 50004);
  Resolved(kKindSync, "a", "10.0.0.4", 50001);
  Gone(kKindSync, "a");
  EXPECT_EQ(Rows(*gListS), (std::vector<std::string>{"b|10.0.0.2:50002|10.0.0.2|Snapquil SYNC",
                                                      "c|10.0.0.3:50004|10.0.0.3|Snapquil SYNC"}));
}

TEST_F(LinkState, TablesAreCapped) {
  for (int i = 0; i < BonjourListClass::kMaxRows + 20; ++i) Resolved(kKindRegist, "n" + std::to_string(i), "10.1.0.1", 50000 + i);
  EXPECT_EQ(gListR->ListCount(), BonjourListClass::kMaxRows);
}

TEST_F(LinkState, ServiceListByKind) {
  EXPECT_EQ(GetServiceList("Snapquil REGIST"), gListR);
  EXPECT_EQ(GetServiceList("Snapquil SYNC"), gListS);
  EXPECT_EQ(GetServiceList("Snapquil COMP"), gListC);
  for (const char* other : {"", "snapquil sync", "Snapquil SYNC ", "SYNC"}) EXPECT_EQ(GetServiceList(other), nullptr) << other;
}

TEST_F(LinkState, ErrorNames) {
  const std::pair<int, const char*> cases[] = {
      {100, "OpenDriverError"},     {101, "Error...=101"},       {102, "LostConnection"},
      {103, "NameResolutionError"}, {104, "Error...=104"},       {105, "AddressInUseError"},
      {106, "InvalidStateError"},   {107, "InvalidPortError"},   {108, "OutOfMemoryError"},
      {0, "Error...=0"},            {-7, "Error...=-7"},         {109, "Error...=109"},
  };
  {
    linktest::WindowOpen w;
    for (auto [code, name] : cases) {
      SetErrData(code);
      EXPECT_EQ(w->StatusST->Text(), name) << code;
    }
  }
  // With the window closed a status text goes nowhere.
  SetStatus("Connecting...");
  linktest::WindowOpen w;
  EXPECT_EQ(w->StatusST->Text(), "status");
}

TEST_F(LinkState, AddressAndPortOfARow) {
  struct Case {
    const char* text;
    const char* address;
    int32_t port;
  };
  const Case cases[] = {
      {"192.168.1.20:50123", "192.168.1.20", 50123},
      {":50123", "", 50123},
      {"10.0.1.5", "10.0.1.5", 0},
      {"10.0.1.5:50123:7", "10.0.1.5", 50123},
      {"10.0.1.5:50123xyz", "10.0.1.5", 50123},
      {"10.0.1.5:abc", "10.0.1.5", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AddressPart(c.text), c.address) << c.text;
    EXPECT_EQ(PortPart(c.text), c.port) << c.text;
  }
}

TEST_F(LinkState, PortsAndPassCodesAreInRangeAndNotTiedToTheClock) {
  std::set<int32_t> codes, ports;
  for (int i = 0; i < 40; ++i) {
    int32_t code = BonjourModule::MakePassCode();
    int32_t port = BonjourModule::MakeRegistPortNum();
    EXPECT_GE(code, 1000);
    EXPECT_LE(code, 9999);
    EXPECT_GE(port, 49152);
    EXPECT_LE(port, 65535);
    codes.insert(code);
    ports.insert(port);
  }
  // Forty draws within one second: a clock-seeded generator would give one value.
  EXPECT_GT(codes.size(), 10u);
  EXPECT_GT(ports.size(), 10u);
}

TEST_F(LinkState, ServiceNames) {
  EXPECT_TRUE(plugins::IsValidServiceName("766178696c0242ac110002"));
  EXPECT_TRUE(plugins::IsValidServiceName(std::string(63, 'a')));
  EXPECT_TRUE(plugins::IsValidServiceName("Küche"));
  EXPECT_FALSE(plugins::IsValidServiceName(""));
  EXPECT_FALSE(plugins::IsValidServiceName(std::string(64, 'a')));
  EXPECT_FALSE(plugins::IsValidServiceName("line\nbreak"));
  EXPECT_FALSE(plugins::IsValidServiceName("bad\xff"));
  EXPECT_FALSE(plugins::IsValidServiceName("cut\xc3"));

  // A peer-given name that is no instance name is not registered.
  gMode = 0;
  gServerName = "Phone";
  gServerService = std::string(70, 'x');
  RegistCompOpen();
  EXPECT_FALSE(gRegistComp);
}

TEST_F(LinkState, StartWithABusyPortWithdrawsAndShowsNoCode) {
  auto holder = std::make_shared<platform::TCPSocket>();
  holder->Port = BonjourModule::MakeRegistPortNum();
  ASSERT_TRUE(holder->Listen());
  gRegistKey = true;
  gPassCode = "";
  StopCheckTimer();
  RegistKeyStart(":" + std::to_string(holder->Port));
  EXPECT_FALSE(gRegistKeyListen);
  EXPECT_FALSE(gRegistKey);
  EXPECT_EQ(gPassCode, "");
  EXPECT_TRUE(CheckArmed());

  // A free port: listening, and a new four-digit code whose animation starts from step 0.
  linktest::WindowOpen w;
  RegistKeyStart("127.0.0.1:" + std::to_string(BonjourModule::MakeRegistPortNum()));
  EXPECT_TRUE(gRegistKeyListen);
  EXPECT_TRUE(gTCPKey->IsListening());
  EXPECT_EQ(gPassCode.size(), 4u);
  EXPECT_EQ(gCount, 0);
  EXPECT_EQ(w->StatusST->Text(), "Listenning...");
  RegistKeyStop(true);
  EXPECT_FALSE(gTCPKey->IsListening());
  EXPECT_FALSE(gRegistKeyListen);
}

TEST_F(LinkState, ActivationUpAndDownInBothModes) {
  struct Case {
    int mode;
    bool paired;
    std::set<std::string> browsed;
  };
  const Case cases[] = {
      {0, false, {kTypeRegist}},
      {1, false, {kTypeRegist}},
      {0, true, {kTypeComp, kTypeSync}},
      {1, true, {kTypeComp, kTypeSync}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.paired);
    linktest::ResetLink();
    gMode = c.mode;
    if (c.paired) {
      gServerName = gClientName = "Phone";
      gServerService = gClientService = "766178696c0242ac110002";
    }
    linktest::WindowOpen w;
    DoActivated(true);
    DoActivated(true);  // a second activation starts no second browse of a type
    std::multiset<std::string> types;
    for (auto& b : gBrowser) types.insert(b->mType);
    EXPECT_EQ(std::set<std::string>(types.begin(), types.end()), c.browsed);
    EXPECT_EQ(types.size(), c.browsed.size());
    EXPECT_TRUE(CheckArmed());
    EXPECT_EQ(w->ServerNameST->Text(), c.paired ? "Phone" : "");
    EXPECT_EQ(gRegistComp, c.paired && c.mode == 0);  // presence is registered at once in Sync mode

    // Down: everything that the link started is undone.
    gRegistSync = gRegistKey = true;
    gTCPSync->Port = BonjourModule::MakeRegistPortNum();
    ASSERT_TRUE(gTCPSync->Listen());
    gRegistSyncListen = true;
    Resolved(kKindComp, "peer", "10.0.0.2", 50000);
    DoLedOnOff(true);
    ASSERT_TRUE(w->mLedOnOff);
    DoActivated(false);
    EXPECT_TRUE(gBrowser.empty());
    EXPECT_TRUE(gLookup.empty());
    EXPECT_EQ(gListC->ListCount(), 0);
    EXPECT_FALSE(gRegistComp || gRegistSync || gRegistKey || gRegistSyncListen || gRegistKeyListen);
    EXPECT_FALSE(gTCPSync->IsListening());
    EXPECT_FALSE(CheckArmed());
    EXPECT_FALSE(w->mLedOnOff);
  }
}

TEST_F(LinkState, ModeChangeGoesDownAndComesUpLater) {
  DoActivated(true);
  ASSERT_EQ(gBrowser.size(), 1u);
  ChangeMode();
  EXPECT_EQ(gMode, 1);
  EXPECT_TRUE(gBrowser.empty());
  ASSERT_TRUE(linktest::WaitFor([] { return !gBrowser.empty(); }, 10000));
  EXPECT_EQ(gBrowser[0]->mType, kTypeRegist);

  // With the link off the new mode stays down.
  DoActivatedClick(false);
  EXPECT_FALSE(gActivated);
  EXPECT_TRUE(gBrowser.empty());
  ChangeMode();
  EXPECT_EQ(gMode, 0);
  linktest::Settle(2500);
  EXPECT_TRUE(gBrowser.empty());

  // Switched off while an activation is still pending (the window's Open asks for one): it stays off.
  gActivated = true;
  StartActivation(true);
  DoActivatedClick(false);
  linktest::Settle(2000);
  EXPECT_TRUE(gBrowser.empty());
  EXPECT_FALSE(gActivated);
}

TEST_F(LinkState, PendingActivationRunsOnceWithTheLastFlag) {
  StartActivation(true);
  StartActivation(false);
  StartActivation(true);
  linktest::Settle(2500);
  EXPECT_EQ(gBrowser.size(), 1u);
  EXPECT_EQ(gActivationTimer->Mode(), platform::Timer::ModeOff);
}

TEST_F(LinkState, SyncConnectedByModeRule) {
  gMode = 1;
  gClientName = "Phone";
  gClientService = "766178696c0242ac110002";
  gRegistSyncListen = true;
  EXPECT_FALSE(IsSyncConnect());  // listening, presence not seen
  Resolved(kKindComp, gClientService, "10.0.0.2", 50000);
  EXPECT_TRUE(IsSyncConnect());
  gRegistSyncListen = false;
  EXPECT_FALSE(IsSyncConnect());  // presence seen, nothing listens
  gMode = 0;
  EXPECT_FALSE(IsSyncConnect());
  gMode = 2;
  EXPECT_FALSE(IsSyncConnect());
}

}  // namespace
