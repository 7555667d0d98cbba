// Which host the link trusts as the partner, and what a full service table gives up for it.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "link/link_check.h"
#include "link/partner_pin.h"
#include "link/sync_channel.h"
#include "platform/date.h"
#include "platform/log.h"
#include "platform/message_dialog.h"
#include "sync/pairing_message.h"
#include "tests/link/link_test_support.h"

namespace {

using namespace SnapquilModule;

const bool kIsolated = [] {
  if (!linktest::InNamespace()) setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-test-bus", 1);
  return true;
}();

constexpr const char* kPair = "766178696c02000000cafe";

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
void ClearRows(const std::shared_ptr<BonjourListClass>& t) {
  while (t->ListCount() > 0) t->RemoveRow(0);
}

class Partner : public ::testing::Test {
 protected:
  void SetUp() override {
    linktest::ResetLink();
    mLogSink.emplace([this](const std::string& line) { mLog.push_back(line); });
    platform::MessageDialog::SetTestResponder([this](const platform::MessageDialog& d) {
      mTold.push_back(d.Message + "\n" + d.Explanation);
      return platform::MessageDialog::CancelChosen;
    });
  }
  // The pins are kept in the data folder: a scratch one per test.
  testsupport::ScopedEnv mConfig{"XDG_CONFIG_HOME", testsupport::ScratchDir("partner")};
  const std::string mPins = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Ravelo Utilities/Snapquil/PartnerPins.txt";
  void TearDown() override {
    mLogSink.reset();
    platform::MessageDialog::SetTestResponder({});
    linktest::ResetLink();
  }

  static void Row(const std::shared_ptr<BonjourListClass>& t, const std::string& name, const std::string& host,
                  const std::string& ip, const char* kind) {
    t->AddRow(name);
    t->mIP.back() = ip;
    t->mHost.back() = host;
    t->mFound.back() = kind;
  }
  static void DropRowsOf(const std::shared_ptr<BonjourListClass>& t, const std::string& host) {
    for (int i = t->ListCount() - 1; i >= 0; --i)
      if (t->mHost[i] == host) t->RemoveRow(i);
  }
  int Logged(const std::string& part) const {
    return static_cast<int>(
        std::count_if(mLog.begin(), mLog.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  static void Paired(int mode) {
    gMode = mode;
    gActivated = true;
    (mode == 0 ? gServerName : gClientName) = "Partner";
    (mode == 0 ? gServerService : gClientService) = kPair;
    gRegistComp = gRegistSync = true;  // registered already: the pass only looks at the tables
  }

  // What the user was told of a partner refused (other notices may come with the test's daemon).
  std::vector<std::string> ToldOfPartner() const {
    std::vector<std::string> out;
    std::copy_if(mTold.begin(), mTold.end(), std::back_inserter(out),
                 [](const std::string& t) { return t.find("does not connect") != std::string::npos; });
    return out;
  }

  std::vector<std::string> mLog, mTold;
  std::optional<testsupport::ScopedLogSink> mLogSink;
};

TEST_F(Partner, ChoiceByHostsAndPin) {
  const PartnerRow a1{"peer.local", "10.0.0.2:50001"}, a2{"PEER.local.", "10.0.1.2:50001"};
  const PartnerRow b{"rogue.local", "10.0.0.3:50001"}, blank{"", ":50001"};
  struct Case {
    std::vector<PartnerRow> rows;
    PartnerPin pin;
    PartnerChoice::Outcome outcome;
    std::vector<std::string> ips;
    std::string pinned = "";  // refused as not the pinned host
  };
  const Case cases[] = {
      {{}, {}, PartnerChoice::kNotSeen, {}},
      {{}, {"peer.local", ""}, PartnerChoice::kNotSeen, {}},
      // One host with two addresses; host names compare without case and final dot.
      {{a1, a2}, {}, PartnerChoice::kChosen, {a1.ip, a2.ip}},
      {{a1, a2}, {"peer.local.", ""}, PartnerChoice::kChosen, {a1.ip, a2.ip}},
      {{b}, {}, PartnerChoice::kChosen, {b.ip}},  // nothing pinned yet: as before
      {{b}, {"peer.local", "10.0.0.3"}, PartnerChoice::kRefused, {}, "peer.local"},
      {{a1, b}, {}, PartnerChoice::kRefused, {}},
      {{b, a1}, {"peer.local", ""}, PartnerChoice::kRefused, {}},
      {{a1, blank}, {}, PartnerChoice::kRefused, {}},
      // Pinned by the address pairing saw, until the host is known.
      {{a2, a1}, {"", "10.0.0.2"}, PartnerChoice::kChosen, {a2.ip, a1.ip}},
      {{b}, {"", "10.0.0.2"}, PartnerChoice::kRefused, {}, "10.0.0.2"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    PartnerChoice c = ChoosePartner(cases[i].rows, cases[i].pin);
    EXPECT_EQ(c.outcome, cases[i].outcome) << "case " << i;
    EXPECT_EQ(c.ips, cases[i].ips) << "case " << i;
    EXPECT_EQ(c.reason.empty(), c.outcome != PartnerChoice::kRefused) << "case " << i;
    EXPECT_EQ(c.pinned, cases[i].pinned) << "case " << i;
  }
  EXPECT_NE(ChoosePartner({a1, b}, {}).reason.find("rogue.local"), std::string::npos);
}

// Sync mode connects to the pair's sync service only while one host announces it, and after
// pairing only to the host the pairing reached.
TEST_F(Partner, SyncModeConnectsToNoneOfTwoHosts) {
  QTcpServer partner, rogue;
  ASSERT_TRUE(partner.listen(QHostAddress::LocalHost));
  ASSERT_TRUE(rogue.listen(QHostAddress::LocalHost));
  const std::string partnerIP = "127.0.0.1:" + std::to_string(partner.serverPort());
  const std::string rogueIP = "127.0.0.1:" + std::to_string(rogue.serverPort());
  Paired(0);
  linktest::WindowOpen w;
  Row(gListS, kPair, "peer.local", partnerIP, kKindSync);
  Row(gListS, kPair, "rogue.local", rogueIP, kKindSync);
  CheckBonjourClient();
  CheckBonjourClient();
  EXPECT_EQ(gSyncIP, "");
  EXPECT_EQ(w->StatusST->Text(), "Connect error");
  EXPECT_EQ(Logged("two hosts announce the partner's service: peer.local and rogue.local"), 1);
  EXPECT_TRUE(ToldOfPartner().empty());  // nothing the user could do about it
  linktest::Settle(300);
  EXPECT_FALSE(partner.hasPendingConnections() || rogue.hasPendingConnections());

  // The other host goes: the next pass connects to the one left.
  DropRowsOf(gListS, "rogue.local");
  CheckBonjourClient();
  EXPECT_EQ(gSyncIP, partnerIP);
  EXPECT_TRUE(linktest::WaitFor([&] { return partner.hasPendingConnections() && gTCPSync->IsConnected(); }, 5000));
  EXPECT_FALSE(rogue.hasPendingConnections());
  // The other host back while the partner has sent nothing readable: the connection goes too.
  Row(gListS, kPair, "rogue.local", rogueIP, kKindSync);
  CheckBonjourClient();
  EXPECT_FALSE(gTCPSync->IsConnected());
  DropRowsOf(gListS, "rogue.local");

  // Pinned to the partner: a single other host announcing the name is not taken either.
  PinPartner(kPair, {"peer.local", ""});
  DropRowsOf(gListS, "peer.local");
  Row(gListS, kPair, "rogue.local", rogueIP, kKindSync);
  CheckBonjourClient();
  EXPECT_EQ(gSyncIP, "");
  EXPECT_EQ(Logged("announced by rogue.local, not by the paired host peer.local"), 1);
  linktest::Settle(300);
  EXPECT_FALSE(rogue.hasPendingConnections());
  // The user hears of it once, with the hosts and what to do, however many passes refuse it.
  CheckBonjourClient();
  CheckBonjourClient();
  const std::vector<std::string> told = ToldOfPartner();
  ASSERT_EQ(told.size(), 1u);
  for (const char* part : {"\"Partner\"", "announced by rogue.local, not by peer.local", "pair with it again"})
    EXPECT_NE(told[0].find(part), std::string::npos) << part << " in: " << told[0];
}

// App mode takes a sync connection only from the address of a presence service that one host
// announces; after pairing, from the address the pairing came from until that host is known.
TEST_F(Partner, AppModeAcceptsFromOneHostOnly) {
  Paired(1);
  Row(gListC, kPair, "phone.local", "10.0.0.2:50001", kKindComp);
  Row(gListC, kPair, "phone.local", "10.0.1.2:50001", kKindComp);
  EXPECT_TRUE(IsPartnerAddress("10.0.0.2"));
  EXPECT_TRUE(IsPartnerAddress("10.0.1.2"));
  EXPECT_FALSE(IsPartnerAddress("10.0.0.3"));

  Row(gListC, kPair, "rogue.local", "10.0.0.3:50001", kKindComp);
  PartnerChoice why;
  EXPECT_FALSE(IsPartnerAddress("10.0.0.2", &why));
  EXPECT_FALSE(IsPartnerAddress("10.0.0.3"));
  EXPECT_NE(why.reason.find("two hosts"), std::string::npos) << why.reason;
  DropRowsOf(gListC, "phone.local");
  EXPECT_TRUE(IsPartnerAddress("10.0.0.3"));  // alone, with nothing pinned

  // Paired from 10.0.0.2: the host of that address becomes the partner, the other is refused.
  PinPartner(kPair, {"", "10.0.0.2"});
  EXPECT_FALSE(IsPartnerAddress("10.0.0.3", &why));
  Row(gListC, kPair, "phone.local", "10.0.0.2:50001", kKindComp);
  EXPECT_FALSE(IsPartnerAddress("10.0.0.2"));  // two hosts
  DropRowsOf(gListC, "rogue.local");
  EXPECT_TRUE(IsPartnerAddress("10.0.0.2"));
  EXPECT_EQ(PinnedPartner(kPair).host, "phone.local");
}

// The pin follows the host of a connection that brought a readable frame, nothing else.
TEST_F(Partner, ReadableFrameRefreshesThePin) {
  const std::string readable = CreateSnapquilRegistData("1234");
  const std::string garbage = std::string("\0HTP\4\0\0\0abcd", 12);
  Paired(1);
  Row(gListC, kPair, "phone.local", "10.0.0.2:50001", kKindComp);
  NotePartnerFrame("10.0.0.2", garbage);
  EXPECT_TRUE(PinnedPartner(kPair).Empty());
  NotePartnerFrame("10.0.0.2", readable);
  EXPECT_EQ(PinnedPartner(kPair).host, "phone.local");
  // A sender that no row names does not replace a known host.
  NotePartnerFrame("10.0.0.9", readable);
  EXPECT_EQ(PinnedPartner(kPair).host, "phone.local");

  ForgetPartners();
  Paired(0);
  gSyncHost = "desk.local";
  NotePartnerFrame("10.0.0.5", readable);
  EXPECT_EQ(PinnedPartner(kPair).host, "desk.local");
  EXPECT_TRUE(PinnedPartner("other").Empty());
}

// The pinned host is kept with the pairing: after a restart a lone other host announcing the pair's
// name is refused as before it; a new pairing replaces the pin; pairs no longer paired are not kept.
TEST_F(Partner, ThePinnedHostOutlivesARestart) {
  Paired(0);
  auto restart = [] {
    ForgetPartners();
    ReadPartnerPins();
  };
  auto choice = [](const std::string& host) {
    ClearRows(gListS);
    Row(gListS, kPair, host, "10.0.0.3:50001", kKindSync);
    return ChoosePartnerIn(kKindSync, kPair);
  };
  PinPartner(kPair, {"phone.local", "10.0.0.2"});  // as the pairing answer pins it
  PinPartner("no-longer-paired", {"old.local", ""});
  EXPECT_EQ(ReadText(mPins), std::string("SnapquilVaxil partner hosts 1\n") + kPair + "\tphone.local\n");
  restart();
  EXPECT_EQ(PinnedPartner(kPair).host, "phone.local");
  PartnerChoice rogue = choice("rogue.local");
  EXPECT_EQ(rogue.outcome, PartnerChoice::kRefused);
  EXPECT_NE(rogue.reason.find("not by the paired host phone.local"), std::string::npos) << rogue.reason;
  EXPECT_EQ(choice("PHONE.local.").outcome, PartnerChoice::kChosen);

  // Paired again in Sync mode: the new host; in App mode the host is not known yet, so none is kept.
  PinPartner(kPair, {"desk.local", "10.0.0.9"});
  restart();
  EXPECT_EQ(PinnedPartner(kPair).host, "desk.local");
  PinPartner(kPair, {"", "10.0.0.7"});
  EXPECT_EQ(ReadText(mPins), "SnapquilVaxil partner hosts 1\n");
  restart();
  EXPECT_TRUE(PinnedPartner(kPair).Empty());
  EXPECT_EQ(choice("rogue.local").outcome, PartnerChoice::kChosen);
  EXPECT_EQ(Logged("PartnerPins"), 0);
}

// Without a file of pins, or with a damaged one (kept aside), nothing is pinned: the first lone host
// is trusted as before, and the log says so once.
TEST_F(Partner, AMissingOrDamagedPinFileTrustsTheFirstLoneHost) {
  std::string garbage;
  for (int i = 0; i < 300; ++i) garbage += static_cast<char>((i * 53) & 0xFF);
  const std::string header = "SnapquilVaxil partner hosts 1\n";
  const std::string large = header + kPair + "\t" + std::string(256 * 1024, 'h') + "\n";
  struct Case {
    const char* what;
    std::optional<std::string> text;
    std::string logged;
    bool pipe = false;  // a pipe with no writer under the name
  };
  const Case cases[] = {
      {"missing", std::nullopt, "PartnerPins: no host kept with the pairing"},
      {"no header", std::string(kPair) + "\tphone.local\n", "(line 1 is not its heading)"},
      {"no tab", header + kPair + " phone.local\n", "(line 2 is no pair id and host)"},
      {"no host", header + kPair + "\t\n", "(line 2 is no pair id and host)"},
      {"a pair twice", header + kPair + "\tphone.local\n" + kPair + "\trogue.local\n", "(line 3 names a pair again)"},
      {"not text", garbage, "(not text)"},
      {"over 256 KB", large, "(" + std::to_string(large.size()) + " bytes)"},
      {"a pipe", std::nullopt, "(it cannot be read)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mLog.clear();
    std::filesystem::remove_all(std::filesystem::path(mPins).parent_path());
    std::filesystem::create_directories(std::filesystem::path(mPins).parent_path());
    if (c.text) WriteText(mPins, *c.text);
    if (c.pipe) {
      ASSERT_EQ(::mkfifo(mPins.c_str(), 0600), 0);
    }
    Paired(0);
    ForgetPartners();
    ReadPartnerPins();
    EXPECT_TRUE(PinnedPartner(kPair).Empty());
    ClearRows(gListS);
    Row(gListS, kPair, "rogue.local", "10.0.0.3:50001", kKindSync);
    EXPECT_EQ(ChoosePartnerIn(kKindSync, kPair).outcome, PartnerChoice::kChosen);
    ASSERT_EQ(Logged("PartnerPins"), 1);
    EXPECT_EQ(Logged(c.logged), 1);
    const std::string aside = mPins + ".damaged-" + platform::Date().SQLDate();
    if (c.text) {
      EXPECT_FALSE(std::filesystem::exists(mPins));
      EXPECT_EQ(ReadText(aside), *c.text);
    }
    if (c.pipe) {
      EXPECT_FALSE(std::filesystem::exists(mPins));
      EXPECT_TRUE(std::filesystem::is_fifo(aside));
    }
  }
}

// A full table keeps the partner's rows reachable and a host with one service listable.
TEST_F(Partner, FullTableMakesRoomForThePartnerAndSingleHosts) {
  gServerService = kPair;
  auto resolved = [](const std::string& kind, const std::string& name, const std::string& host, int port) {
    SnapquilLookup l;
    l.reason = kind;
    l.name = name;
    l.ServiceResolve(0, 0, 0, name, host, port, "");
  };
  for (int i = 0; i < BonjourListClass::kMaxRows; ++i) {
    resolved(kKindSync, "flood" + std::to_string(i), "10.9.9.9", 50000 + i);
    resolved(kKindRegist, "flood" + std::to_string(i), "10.9.9.9", 50000 + i);
  }
  resolved(kKindSync, kPair, "10.0.0.2", 51000);
  EXPECT_EQ(gListS->ListCount(), BonjourListClass::kMaxRows);
  EXPECT_EQ(linktest::RowOf(gListS, kPair), BonjourListClass::kMaxRows - 1);
  EXPECT_EQ(linktest::RowOf(gListS, "flood0"), -1);
  EXPECT_EQ(linktest::RowOf(gListS, "flood1"), 0);

  // In the pairing list a device of another host takes a flooding host's oldest row; the flooder's
  // own further services are dropped.
  resolved(kKindRegist, "device", "10.0.0.7", 52000);
  resolved(kKindRegist, "flood-more", "10.9.9.9", 52001);
  EXPECT_EQ(gListR->ListCount(), BonjourListClass::kMaxRows);
  EXPECT_GE(linktest::RowOf(gListR, "device"), 0);
  EXPECT_EQ(linktest::RowOf(gListR, "flood0"), -1);
  EXPECT_EQ(linktest::RowOf(gListR, "flood-more"), -1);
}

TEST_F(Partner, NewPassCodeNeverRepeatsTheShownOne) {
  for (const char* start : {"1000", "9999", "5000"}) {
    gPassCode = start;
    for (int i = 0; i < 3000; ++i) {
      int32_t code = BonjourModule::MakePassCode();
      ASSERT_NE(std::to_string(code), gPassCode);
      ASSERT_GE(code, 1000);
      ASSERT_LE(code, 9999);
      gPassCode = std::to_string(code);
    }
  }
}

}  // namespace
