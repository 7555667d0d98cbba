// Frames reassembled from arbitrary chunks; the sync and pairing sockets over loopback against a
// plain Qt peer.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include "core/clip_paste.h"
#include "core/data_add.h"
#include "link/bonjour.h"
#include "link/frame_reader.h"
#include "link/pairing_channel.h"
#include "link/partner_pin.h"
#include "link/sync_channel.h"
#include "sync/clip_message.h"
#include "sync/device_message.h"
#include "sync/pairing_message.h"
#include "tests/link2/link2_support.h"

namespace {

using namespace SnapquilModule;
using link2test::WaitFor;
using namespace std::string_literals;

// The tag is built with an explicit length of 4 because it starts with a zero byte, which would
// otherwise end the string at once. The length goes in least significant byte first: a list of 306
// bytes gives 32 01 00 00 in hex.
std::string Frame(const std::string& list) {
  std::string f = std::string("\0HTP", 4);
  for (int i = 0; i < 4; ++i) f += static_cast<char>(list.size() >> (8 * i) & 0xFF);
  return f + list;
}

// Kept apart from Frame so that a test can claim a length that the bytes behind it do not match.
// 1000 becomes E8 03 00 00.
std::string LengthField(uint32_t n) {
  std::string f;
  for (int i = 0; i < 4; ++i) f += static_cast<char>(n >> (8 * i) & 0xFF);
  return f;
}

// Feeds the parts as reads of their own; returns the frames handed on.
std::vector<std::string> Read(FrameReader& r, const std::vector<std::string>& reads) {
  // One vector collects the frames over all reads, so a frame completed by a later read counts the
  // same. A Feed that returns false fails the test here, so streams meant to fail must call Feed
  // directly.
  std::vector<std::string> got;
  for (const std::string& part : reads) EXPECT_TRUE(r.Feed(part, got));
  return got;
}

TEST(FrameReaderTest, SplitsAnywhereGiveTheSameFrames) {
  // The list carries a complete header of its own, tag and length 5, at its byte 15. The reader
  // must go by the outer length and not start a frame there.
  const std::string a = Frame("bplist00-first-" + std::string("\0HTP\x05\0\0\0", 8) + "-inside");
  const std::string b = Frame("<?xml " + std::string(300, 'b'));
  // Layout: a lone tag at 0, a (38 bytes) at 4, an empty frame at 42, a tag with first byte 1 at
  // 50, and b at 54, 368 bytes in all. Of these only a and b may come out.
  const std::string stream = std::string("\0HTP", 4) + a + Frame("") + std::string("\x01HTP", 4) + b;
  struct Case {
    const char* what;
    std::vector<std::size_t> cuts;  // chunk ends
  } cases[] = {
      {"one read", {}},
      {"header split after 3 bytes", {3}},
      {"length field cut", {4 + 6}},
      {"inside the tag that sits in the data", {4 + 8 + 16}},
      {"a read begins with the tag that sits in the data", {4 + 8 + 15}},
      {"end of one and start of the next", {4 + a.size() + 2}},
  };
  // Each case gets a fresh reader, so nothing buffered by one cut can help the next. With cuts
  // {10} the reads are bytes 0 to 9, which end two bytes into a's length field, and then the rest.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameReader r;
    std::vector<std::string> reads;
    std::size_t from = 0;
    for (std::size_t cut : c.cuts) {
      reads.push_back(stream.substr(from, cut - from));
      from = cut;
    }
    reads.push_back(stream.substr(from));
    EXPECT_EQ(Read(r, reads), (std::vector<std::string>{a, b}));
    EXPECT_EQ(r.Pending(), 0u);
  }
  // Byte by byte too.
  FrameReader r;
  // No read holds a whole tag here, so the reader has to recognise headers from what it has
  // gathered, not from how a read begins.
  std::vector<std::string> bytes;
  for (char ch : stream) bytes.emplace_back(1, ch);
  EXPECT_EQ(Read(r, bytes), (std::vector<std::string>{a, b}));
}

// Damaged or misleading bytes come first and must cost no more than themselves. Where sameRead is
// false, the leftover cannot be told from the good frame without a read boundary: a sender cut off
// after 108 of 1000 claimed bytes still seems to be sending, and a 7-byte header takes the good
// frame's leading zero as its last length byte. After a tag ending the junk, the good frame's own
// tag would read as a length of 1,347,700,736, which must not be believed.
TEST(FrameReaderTest, AGoodFrameAlwaysGetsThroughWhatCameBefore) {
  const std::string good = CreateSnapquilRecieveBplistData(0, "the good one", "", "", "Memo");
  const std::string xmlGood = Frame("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>\n");
  struct Case {
    const char* what;
    std::string before;
    bool sameRead;  // the good frame also gets through when it follows in the same read
  } cases[] = {
      {"a frame cut off by its sender", std::string("\0HTP", 4) + LengthField(1000) + "bplist00" + std::string(100, 'x'), false},
      {"junk holding a fake header", "junk\x01HTP\x40\0\0\0not a list at all, just more junk"s, true},
      {"junk ending in a tag", std::string("junk\0HTP", 8), true},
      {"a keep-alive tag", std::string("\0HTP", 4), true},
      {"an empty header cut short", "\0HTP\0\0\0"s, false},
      {"a header claiming 50 MB", std::string("\0HTP", 4) + LengthField(50000000) + "bplist00" + std::string(3000, 'x'), true},
      {"a forged list inside a 50 MB claim", std::string("\0HTP", 4) + LengthField(50000000) + "bplist00" +
           std::string("\0HTP", 4) + LengthField(400) + "bplist00" + std::string(20, 'y'), true},
  };
  for (const Case& c : cases) {
    // Both list formats are tried, since the reader has to recognise the start of a binary list
    // and of an XML one.
    for (const std::string& frame : {good, xmlGood}) {
      SCOPED_TRACE(std::string(c.what) + (frame == good ? " / binary" : " / xml"));
      {
        SCOPED_TRACE("in one read after it");
        FrameReader r;
        EXPECT_EQ(Read(r, {c.before, frame}), std::vector<std::string>{frame});
        EXPECT_EQ(r.Pending(), 0u);
      }
      {
        SCOPED_TRACE("split at every byte");
        FrameReader r;
        // The leftover arrives whole and only the good frame is in pieces, so no single read shows
        // its complete header.
        std::vector<std::string> reads{c.before};
        for (char ch : frame) reads.emplace_back(1, ch);
        EXPECT_EQ(Read(r, reads), std::vector<std::string>{frame});
      }
      if (c.sameRead) {
        SCOPED_TRACE("in the same read");
        FrameReader r;
        EXPECT_EQ(Read(r, {c.before + frame}), std::vector<std::string>{frame});
        EXPECT_EQ(r.Pending(), 0u);
      }
    }
  }
}

TEST(FrameReaderTest, ALongFrameIsNotBrokenByWhatItCarries) {
  // Picture bytes that hold a tag, a header without a list behind it, or a whole other frame stay
  // inside their frame however the reads fall.
  const std::string inner = CreateSnapquilRecieveBplistData(0, "inner", "", "", "");
  // Two traps sit between the runs of filler: a header claiming 64 bytes with no list behind it,
  // and then a complete valid frame.
  std::string bytes = std::string(5000, 'p') + std::string("\0HTP", 4) + LengthField(64) + "not a list" + inner +
                      std::string(5000, 'q');
  const std::string frame = CreateSnapquilRecieveBplistData(1, bytes, "", "", "");
  // The search starts at 8 to skip the outer frame's own header, so it finds the tag among the
  // carried bytes.
  std::size_t tag = frame.find(std::string("\0HTP", 4), 8);
  std::size_t inside = frame.find(inner);
  // (A read that begins exactly at the carried frame's header is taken for a new frame.)
  for (std::size_t cut : {tag, tag + 1, inside + 1, inside + inner.size()}) {
    SCOPED_TRACE(cut);
    FrameReader r;
    EXPECT_EQ(Read(r, {frame.substr(0, cut), frame.substr(cut)}), std::vector<std::string>{frame});
  }
}

// The bytes F0 FF FF FF make a length of 4,294,967,280. Unlike the 50 MB claims above, which the
// reader gets past, this one ends the stream for good: even a valid frame fed afterwards is turned
// away, and the caller has to close the connection.
TEST(FrameReaderTest, HugeLengthsGiveUp) {
  FrameReader r;
  std::vector<std::string> got;
  const std::string a = Frame("<?xml payload");
  EXPECT_TRUE(r.Feed("garbage with no tag at all" + a, got));
  EXPECT_EQ(got, std::vector<std::string>{a});
  EXPECT_GT(r.Dropped(), 0u);
  // The list text is a literal of its own because b is a hex digit and would be read as part of
  // the last escape.
  EXPECT_FALSE(r.Feed("\0HTP\xF0\xFF\xFF\xFF"s + "bplist00", got));
  EXPECT_TRUE(r.Failed());
  EXPECT_FALSE(r.Feed(a, got));  // nothing more from this stream
  EXPECT_EQ(got.size(), 1u);
}

// Runs the real sync and pairing sockets against Qt sockets on loopback. The link state is global,
// so each test starts from a fresh one, with pins forgotten and the periodic check off; a test
// that needs the check turns gActivated on itself.
class Channel : public link2test::Link2Test {
 protected:
  void SetUp() override {
    Link2Test::SetUp();
    InitLinkState();
    ForgetPartners();
    StopCheckTimer();
    gActivated = false;  // no pass interferes
  }
  void TearDown() override {
    if (gTCPSync) gTCPSync->Disconnect();
    if (gTCPKey) gTCPKey->Disconnect();
    gRegistSyncListen = gRegistKeyListen = false;
    gListC->DeleteAllRows();
    StopCheckTimer();
    // Disconnecting comes first so that no new work arrives; then the workers get up to five
    // seconds to end, as they would otherwise reach into the next test's globals.
    link2test::WaitFor([] { return platform::RunningThreadCount() == 0; }, 5000);
    Link2Test::TearDown();
  }
  // On a timeout this returns whatever has come, and it may return more than atLeast, so callers
  // check the size themselves.
  static std::string ReadSome(QTcpSocket& s, std::size_t atLeast, int ms = 5000) {
    std::string out;
    WaitFor([&] {
      out += s.readAll().toStdString();
      return out.size() >= atLeast;
    }, ms);
    return out;
  }
};

TEST_F(Channel, SyncModeAnswersDeviceInformationOnlyAndReadsClips) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  gMode = 0;
  gSyncIP = "127.0.0.1:" + std::to_string(server.serverPort());
  SyncConnect();
  ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_TRUE(WaitFor([] { return gTCPSync->IsConnected(); }));

  const std::string info = CreateSnapquilSyncData("Phone", "Kitchen");
  // The chunk sizes and the split of the answers below count on this length.
  ASSERT_EQ(info.size(), 99u);
  // In three chunks, then an XML one written by plistlib, then an empty clip, then a text clip.
  for (std::size_t at : {std::size_t{0}, std::size_t{5}, std::size_t{40}}) {
    peer->write(info.substr(at, at == 40 ? std::string::npos : (at == 0 ? 5 : 35)).c_str(),
                static_cast<qint64>(at == 40 ? info.size() - 40 : (at == 0 ? 5 : 35)));
    peer->flush();
    link2test::Settle(30);
  }
  std::string xml = link2test::PlistlibFrame(R"({"4": {"name": "Kitchen", "localizedModel": "Phone"}})");
  std::string empty = CreateSnapquilRecieveBplistData(0, "", "", "", "");
  std::string text = CreateSnapquilRecieveBplistData(0, "hello", "", "", "Memo");
  std::string all = xml + empty + text;
  peer->write(all.data(), static_cast<qint64>(all.size()));

  std::string back = ReadSome(*peer, 2 * 99);
  // Waiting on after the two expected answers shows up a third one, which a clip would have drawn
  // if clips were answered.
  link2test::Settle(300);
  back += peer->readAll().toStdString();
  ASSERT_EQ(back.size(), 2u * 99);
  EXPECT_EQ(back.substr(0, 99), info);
  QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(link2test::PlistlibJson(back.substr(99)))).object();
  EXPECT_EQ(o.value("4").toObject().value("name").toString(), "Kitchen");
  EXPECT_EQ(o.value("4").toObject().value("localizedModel").toString(), "Phone");
  ASSERT_TRUE(WaitFor([] { return !AddsPending() && platform::RunningThreadCount() == 0; }));
  // Two clips were sent, but the empty one leaves no entry.
  ASSERT_EQ(gCpt.size(), 1u);
  EXPECT_EQ(gCpt[0]->mStr, "hello");
  EXPECT_EQ(gData.size(), 1u);
}

TEST_F(Channel, HugeLengthClosesTheConnectionAndRetriesLater) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  gMode = 0;
  // The retry delay is global and may have grown in an earlier test; the check for 1000 below
  // needs it to start from the beginning.
  ResetSyncRetry();
  gSyncIP = "127.0.0.1:" + std::to_string(server.serverPort());
  // Paired with the server at that address, so the link check that the retry runs connects again.
  gActivated = true;
  gServerName = "Desk";
  gServerService = "766178696c0242ac110009";
  gListS->AddRow(gServerService);
  gListS->mIP.at(0) = gSyncIP;
  SyncConnect();
  ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
  QTcpSocket* peer = server.nextPendingConnection();
  ASSERT_TRUE(WaitFor([] { return gTCPSync->IsConnected(); }));
  peer->write(QByteArray("\0HTP\xF0\xFF\xFF\xFF" "bplist00", 16));
  EXPECT_TRUE(WaitFor([&] { return peer->state() != QAbstractSocket::ConnectedState; }));
  EXPECT_FALSE(gTCPSync->IsConnected());
  EXPECT_EQ(SyncRetryDelay(), 1000);  // the first retry (500 ms) is under way
  EXPECT_TRUE(Logged("TCPSync: frame beyond the size limit"));
  // The retry connects again by itself.
  EXPECT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }, 5000));
}

// Frames that wait for an analysis job belong to their connection: once it has closed they are
// dropped, never pasted.
TEST_F(Channel, WaitingFramesEndWithTheirConnection) {
  // The round that expects no drop message has to run first, as nothing here clears the log
  // between the rounds.
  for (bool closeFirst : {false, true}) {
    SCOPED_TRACE(closeFirst ? "closed before the jobs ran" : "still connected");
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    gMode = 0;
    gCpt.clear();
    gSyncIP = "127.0.0.1:" + std::to_string(server.serverPort());
    SyncConnect();
    ASSERT_TRUE(WaitFor([&] { return server.hasPendingConnections(); }));
    // Declared after the server, so it is destroyed first; the server owns the sockets it hands
    // out and would otherwise delete this one a second time.
    std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
    ASSERT_TRUE(WaitFor([] { return gTCPSync->IsConnected(); }));
    auto sync = std::dynamic_pointer_cast<TCPSyncClass>(gTCPSync);
    // Two more than can be analysed at once, so exactly two have to wait. Handing them straight to
    // the channel fills the job slots before any waiting frame gets its turn.
    const int frames = RecieveDataThread::kMaxRecieveThreads + 2;
    for (int i = 0; i < frames; ++i)
      sync->HandReceivedFrame(CreateSnapquilRecieveBplistData(0, "clip " + std::to_string(i), "", "", ""));
    EXPECT_EQ(sync->FramesWaiting(), 2u);
    if (closeFirst) gTCPSync->Disconnect();
    ASSERT_TRUE(WaitFor([] { return !AddsPending() && platform::RunningThreadCount() == 0; }));
    // Closing drops only what was still waiting; jobs already started finish and their clips are
    // kept.
    EXPECT_EQ(gCpt.size(), static_cast<std::size_t>(closeFirst ? RecieveDataThread::kMaxRecieveThreads : frames));
    EXPECT_EQ(sync->FramesWaiting(), 0u);
    EXPECT_EQ(Logged("2 frames of a closed connection dropped"), closeFirst);
    gTCPSync->Disconnect();
  }
}

TEST_F(Channel, AppModeTakesOnlyThePartnersAddress) {
  gMode = 1;
  gClientName = "Phone";
  gClientService = PairingId();
  gTCPSync->Address = "127.0.0.1";
  gTCPSync->Port = BonjourModule::MakeRegistPortNum();
  ASSERT_TRUE(gTCPSync->Listen());
  gRegistSyncListen = true;
  gListC->AddRow(gClientService);
  // Only the address part counts for the match. The port is that of the announced service, while
  // an incoming connection has a port picked by its system.
  gListC->mIP.at(0) = "10.9.9.9:5000";  // the partner is elsewhere
  QTcpSocket stranger;
  stranger.connectToHost("127.0.0.1", static_cast<quint16>(gTCPSync->Port));
  EXPECT_TRUE(WaitFor([&] { return stranger.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_FALSE(gTCPSync->IsConnected());
  EXPECT_TRUE(WaitFor([] { return gTCPSync->IsListening(); }));
  EXPECT_TRUE(Logged("refused"));

  gListC->mIP.at(0) = "127.0.0.1:5000";
  QTcpSocket partner;
  partner.connectToHost("127.0.0.1", static_cast<quint16>(gTCPSync->Port));
  EXPECT_TRUE(WaitFor([] { return gTCPSync->IsConnected(); }));
  // A refusal also begins with an accepted connection that is then closed, so the state is checked
  // again after a pause.
  link2test::Settle(200);
  EXPECT_EQ(partner.state(), QAbstractSocket::ConnectedState);

  // Another host announcing the client's presence too: not even the partner's address is taken.
  partner.abort();
  EXPECT_TRUE(WaitFor([] { return !gTCPSync->IsConnected(); }));
  gListC->mHost.at(0) = "phone.local";
  gListC->AddRow(gClientService);
  gListC->mIP.at(1) = "10.9.9.8:5000";
  gListC->mHost.at(1) = "rogue.local";
  // The window has to exist before the refusal, as its status text is checked below.
  SyncWin& w = SyncWin::Get();
  StopCheckTimer();
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  ASSERT_TRUE(gTCPSync->IsListening() || gTCPSync->Listen());
  QTcpSocket again;
  again.connectToHost("127.0.0.1", static_cast<quint16>(gTCPSync->Port));
  EXPECT_TRUE(WaitFor([&] { return again.state() == QAbstractSocket::UnconnectedState; }));
  EXPECT_FALSE(gTCPSync->IsConnected());
  EXPECT_TRUE(Logged("two hosts announce the partner's service: phone.local and rogue.local"));
  EXPECT_EQ(w.StatusST->Text(), "Connect error");
  w.Close();
}

TEST_F(Channel, WrongCodesCloseTheConnectionAndDrawANewCode) {
  gMode = 1;
  gPassCode = "4711";
  gRegistKeyListen = true;
  gTCPKey->Address = "127.0.0.1";
  gTCPKey->Port = BonjourModule::MakeRegistPortNum();
  ASSERT_TRUE(gTCPKey->Listen());
  // After a connection is cut the pairing socket needs a moment to listen again, so each attempt
  // waits for that first. Success means that our side has taken the connection, not merely that
  // the peer's connect went through.
  auto connect = [&](QTcpSocket& s) {
    WaitFor([] { return gTCPKey->IsListening(); });
    s.connectToHost("127.0.0.1", static_cast<quint16>(gTCPKey->Port));
    return WaitFor([&] { return gTCPKey->IsConnected(); });
  };
  // Codes are drawn from 1000 to 9999, so 0000 stays wrong whichever code is current.
  std::string wrong = CreateSnapquilRegistData("0000");
  for (int conn = 0; conn < TCPKeyClass::kFailedConnectionsPerCode; ++conn) {
    QTcpSocket guesser;
    ASSERT_TRUE(connect(guesser)) << conn;
    // Three wrong codes in one write: each is analysed, none answered, then the line is cut.
    std::string three = wrong + wrong + wrong;
    guesser.write(three.data(), static_cast<qint64>(three.size()));
    EXPECT_TRUE(WaitFor([&] { return guesser.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(guesser.readAll().isEmpty());
  }
  // A new draw (of 9,000 codes) may repeat the old one, so the draw is read from the log.
  EXPECT_TRUE(Logged("TCPKey: repeated wrong pass codes, a new code was drawn"));
  EXPECT_TRUE(gClientName.empty());

  QTcpSocket phone;
  ASSERT_TRUE(connect(phone));
  // One process plays both sides. The request takes its sender name from this global, so it is the
  // phone's name while the request is built and then our own again, which the answer must carry.
  // The code is read only now because the wrong guesses have replaced 4711.
  gMyClientName = "Phone";
  std::string right = CreateSnapquilRegistData(gPassCode);
  gMyClientName = "Alpha";
  // The request split over two writes still pairs.
  phone.write(right.data(), 10);
  phone.flush();
  link2test::Settle(50);
  // The first write ended two bytes into the list, just past the 8-byte header.
  phone.write(right.data() + 10, static_cast<qint64>(right.size() - 10));
  std::string answer;
  WaitFor([&] {
    answer += phone.readAll().toStdString();
    // Byte 4 is the lowest byte of the length, which is the whole length while the list stays
    // under 256 bytes. The cast keeps values from 128 up from turning negative: 200 means waiting
    // for 208 bytes.
    return answer.size() >= 8 && answer.size() >= 8u + static_cast<unsigned char>(answer[4]);
  });
  QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(link2test::PlistlibJson(answer))).object();
  EXPECT_EQ(o.value("serverName").toString(), "Alpha");
  EXPECT_EQ(o.value("serverService").toString(), "766178696c0242ac110002");
  EXPECT_EQ(gClientName, "Phone");
  EXPECT_TRUE(gActivated);
  // Pairing has activated the link, so its timer is stopped before it can fire once the test is
  // over.
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
}

}  // namespace
