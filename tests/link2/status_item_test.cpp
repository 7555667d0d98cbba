// The status item's connection state follows the link as the link code changes it, and the sound
// for an added clip plays only while the sync link is up.
#include <QTcpServer>
#include <QTcpSocket>

#include "clip/data_class.h"
#include "core/data_add.h"
#include "link/bonjour.h"
#include "link/sync_channel.h"
#include "statusitem/status_item.h"
#include "sync/clip_message.h"
#include "tests/link2/link2_support.h"

namespace {

using namespace SnapquilModule;
using testsupport::WaitFor;
using StatusItemModule::gConnectStatus;

class StatusItem : public link2test::Link2Test {
 protected:
  void SetUp() override {
    Link2Test::SetUp();
    InitLinkState();
    StopCheckTimer();
    ResetResourceCaches();
    gPlaySound = true;
  }
  void TearDown() override {
    if (gTCPSync) gTCPSync->Disconnect();
    gActivated = false;
    StopCheckTimer();
    WaitFor([] { return platform::RunningThreadCount() == 0; }, 5000);
    ResetResourceCaches();
    Link2Test::TearDown();
  }
  // PlaySound sets volume 25 on the shared sound; a freshly loaded sound has 100.
  static bool AddedSoundPlayed() { return data_cell_added_m()->Volume() == 25; }
  static void Add(const std::string& text) {
    data_cell_added_m()->SetVolume(100);
    DataAddData(std::make_shared<DataClass>(DataValue(text), "", "", text, "", ""));
  }
};

TEST_F(StatusItem, ConnectStatusFollowsTheLinkAndGatesTheAddedSound) {
  ASSERT_TRUE(data_cell_added_m());
  gMode = 0;
  gActivated = true;
  StatusItemModule::SetStatusItemIcon(1);
  EXPECT_EQ(gConnectStatus, 1);
  Add("while not connected");
  EXPECT_FALSE(AddedSoundPlayed());

  // The sync link comes up: the socket's Connected event makes it 2, and a clip the peer sends
  // is added with the sound.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  gSyncIP = "127.0.0.1:" + std::to_string(server.serverPort());
  SyncConnect();
  ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_TRUE(WaitFor([] { return gTCPSync->IsConnected(); }));
  EXPECT_EQ(gConnectStatus, 2);
  data_cell_added_m()->SetVolume(100);
  const std::string clip = CreateSnapquilRecieveBplistData(0, "from the phone", "", "", "Memo");
  peer->write(clip.data(), static_cast<qint64>(clip.size()));
  ASSERT_TRUE(WaitFor([] { return gData.size() == 2 && !AddsPending(); }));
  EXPECT_TRUE(AddedSoundPlayed());

  // Sound off: connected, and still silent.
  gPlaySound = false;
  Add("sound off");
  EXPECT_FALSE(AddedSoundPlayed());
  gPlaySound = true;

  // Switched off: 0 whatever the socket, and an add is silent.
  gActivated = false;
  StatusItemModule::SetStatusItemIcon(1);
  EXPECT_EQ(gConnectStatus, 0);
  Add("switched off");
  EXPECT_FALSE(AddedSoundPlayed());

  // Switched on again while connected: 2; then the peer goes and the socket's failure makes it 1.
  gActivated = true;
  StatusItemModule::SetStatusItemIcon(1);
  EXPECT_EQ(gConnectStatus, 2);
  peer->close();
  ASSERT_TRUE(WaitFor([] { return !gTCPSync->IsConnected(); }));
  EXPECT_EQ(gConnectStatus, 1);
  Add("after the link went down");
  EXPECT_FALSE(AddedSoundPlayed());
}

}  // namespace
