// The send path's choice of frame, releasing and switching paired devices, and the Sync-mode
// link check's choice of server.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "clip/data_class.h"
#include "link/bonjour.h"
#include "link/link_check.h"
#include "link/paired_devices.h"
#include "platform/message_dialog.h"
#include "sync/clip_message.h"
#include "sync/send_path.h"
#include "tests/link2/link2_support.h"

namespace {

using namespace SnapquilModule;

// ChangeDevice arms the check timer, so it is stopped on both sides of a test; otherwise a timed
// check could change the current server while the test looks at it.
class Devices : public link2test::Link2Test {
 protected:
  void SetUp() override {
    Link2Test::SetUp();
    InitLinkState();
    StopCheckTimer();
  }
  void TearDown() override {
    // The order matters: the link is switched off while the base fixture's scratch folder and
    // environment still stand, so anything saved on the way lands there and not in the user's own
    // settings.
    platform::MessageDialog::SetTestResponder({});
    DoActivated(false);
    StopCheckTimer();
    Link2Test::TearDown();
  }
};

TEST_F(Devices, SendPathSendsTheStoredMessageOrBuildsOne) {
  const std::string received = CreateSnapquilRecieveBplistData(0, "as received", "", "", "T");
  auto stored = std::make_shared<DataClass>(DataValue(std::string("x")), "", received, "", "", "");
  auto empty = std::make_shared<DataClass>();
  empty->mData = std::string("fresh");
  auto late = std::make_shared<DataClass>();
  late->mData = std::string("late");
  // Swaps the 8-byte frame header for 40 filler bytes, so the list begins at byte 40. SendFrameFor
  // must then build a frame from mData, and the string in it tells which happened: "late" if
  // built, "as received" if the old bytes were sent.
  late->mRaw = std::string(40, 'z') + received.substr(8);  // the run only after byte 32
  // The explicit length is needed because the literal begins with a NUL, which would otherwise end
  // it at once.
  EXPECT_EQ(SendFrameFor(nullptr), std::string("\0HTP", 4));
  EXPECT_EQ(SendFrameFor(stored), received);
  for (const auto& clip : {empty, late}) {
    std::string frame = SendFrameFor(clip);
    QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(link2test::PlistlibJson(frame))).object();
    EXPECT_EQ(o.value("1").toObject().value("items").toArray().at(0).toObject().value("string").toString(),
              QString::fromStdString(std::get<std::string>(clip->mData)));
  }
  EXPECT_EQ(late->mRaw.size(), 40 + received.size() - 8);  // the clip keeps what it held
}

TEST_F(Devices, RemovingAndSwitchingServers) {
  gMode = 0;
  gActivated = false;
  // Name and service are paired by index. Removal goes by service, not by name: rows 0 and 3 hold
  // s1 and both go, while row 1 is also called "Desk" but holds s2 and stays.
  gRegServerName = {"Desk", "Desk", "Lab", "Desk"};
  gRegServerService = {"s1", "s2", "s3", "s1"};
  gServerName = "Desk";
  gServerService = "s1";
  platform::MessageDialog::SetTestResponder([](const platform::MessageDialog& d) {
    EXPECT_EQ(d.Message, "Is \"Desk\" removed ?");
    return platform::MessageDialog::ActionChosen;
  });
  Unregist(true);
  EXPECT_EQ(gRegServerService, (std::vector<std::string>{"s2", "s3"}));
  EXPECT_TRUE(gServerName.empty());
  EXPECT_TRUE(gBrowser.empty());  // the link is off: nothing browsed
  EXPECT_EQ(InfoText().find("s1"), std::string::npos);

  ChangeDevice("Nobody");
  EXPECT_TRUE(gServerName.empty());
  ChangeDevice("Lab");
  EXPECT_EQ(gServerService, "s3");
  EXPECT_NE(InfoText().find("\nLab\ns3\n"), std::string::npos);
  EXPECT_TRUE(gCheckTimer->Mode() == platform::Timer::ModeSingle);

  platform::MessageDialog::SetTestResponder([](const platform::MessageDialog&) {
    return platform::MessageDialog::CancelChosen;
  });
  Unregist(true);
  EXPECT_EQ(gServerName, "Lab");
  Unregist(false);  // "Add Device": released, row kept
  EXPECT_TRUE(gServerName.empty());
  EXPECT_EQ(gRegServerService, (std::vector<std::string>{"s2", "s3"}));
}

TEST_F(Devices, SyncCheckMovesToAPresentRegisteredServer) {
  gMode = 0;
  gActivated = true;
  gRegServerName = {"Zero", "One", "Two"};
  gRegServerService = {"id0", "id1", "id2"};
  gServerName = "One";
  gServerService = "id1";
  // The rows are added as id2, then id0, so the expected id0 follows the order of registration and
  // not the order of discovery. The character id[2] gives each its own port: 1 for id0, 2 for id2.
  for (const char* id : {"id2", "id0"}) {
    gListS->AddRow(id);
    gListS->mIP.at(gListS->LastIndex()) = std::string("127.0.0.1:") + (id[2] == '0' ? "1" : "2");
  }
  auto pass = std::make_shared<BonjourCheckThread>();
  pass->Start();
  ASSERT_TRUE(link2test::WaitFor([&] { return pass->State() == platform::Thread::kNotRunning; }));
  EXPECT_EQ(gServerService, "id0");
  EXPECT_EQ(gSyncIP, "127.0.0.1:1");
  EXPECT_NE(InfoText().find("\nZero\nid0\n"), std::string::npos);
  // The current server stays while its service is seen, whatever else is there.
  gListS->AddRow("id1");
  gListS->mIP.at(gListS->LastIndex()) = "127.0.0.1:3";
  // The first pass left Zero as the current server, so One is put back by hand before the same
  // thread object is started again.
  gServerName = "One";
  gServerService = "id1";
  pass->Start();
  ASSERT_TRUE(link2test::WaitFor([&] { return pass->State() == platform::Thread::kNotRunning; }));
  EXPECT_EQ(gServerService, "id1");
  EXPECT_EQ(gSyncIP, "127.0.0.1:3");
}

}  // namespace
