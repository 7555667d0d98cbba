/*
 * Drives TCPSocket over the loopback interface, with both ends in one process. Recorder logs the
 * events a socket raises; a test starts an action, lets WaitFor run the event loop until the
 * expected state is reached, and then compares the log. Because sockets advance through that loop,
 * checks made right after a call see the state before any event has been delivered.
 */
#include "platform/tcp_socket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using platform::TCPSocket;

// Runs the event loop until done() holds or a generous deadline passes.
using testsupport::WaitFor;

// Port 0 lets the system choose a free port. The server is destroyed on return, which releases the
// port for the caller to listen on or to find closed.
int FreePort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  return s.serverPort();
}

// Turns the virtual callbacks into lists that can be compared. DataAvailable also drains the
// socket, so received holds the stream in order however it was split into events.
struct Recorder : TCPSocket {
  std::vector<std::string> events;
  std::vector<int32_t> codes;
  std::string received;
  void Connected() override { events.push_back("Connected"); }
  void DataAvailable() override {
    events.push_back("DataAvailable");
    received += ReadAll();
  }
  // The code is read inside the event, which ties each entry in codes to the error that raised it.
  void Error() override {
    events.push_back("Error");
    codes.push_back(LastErrorCode());
  }
  int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

TEST(TCPSocket, ListenAcceptsOneConnectionAndCarriesDataBothWays) {
  Recorder server;
  server.Address = "127.0.0.1";
  server.Port = FreePort();
  ASSERT_TRUE(server.Listen());
  EXPECT_TRUE(server.IsListening());
  EXPECT_FALSE(server.IsConnected());
  // Had this text been queued, it would reach the client ahead of the reply and the wait for
  // exactly 8 received bytes would fail.
  server.Write("dropped while only listening");

  Recorder client;
  client.Address = "127.0.0.1";
  client.Port = server.Port;
  client.Connect();
  client.Connect();  // ignored while connecting
  ASSERT_TRUE(WaitFor([&] { return server.IsConnected() && client.IsConnected(); }));
  EXPECT_EQ(server.Count("Connected"), 1);
  EXPECT_EQ(client.Count("Connected"), 1);
  EXPECT_FALSE(server.IsListening());  // the listener became the connection
  EXPECT_EQ(server.RemoteAddress(), "127.0.0.1");
  // Matching ports show that the two objects are ends of the same connection.
  EXPECT_EQ(server.RemotePort(), client.LocalPort());

  std::string big(300000, '\0');
  // The pattern runs through all byte values, zero included: index 37 gives 259, stored as 3.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  client.Write(big);
  // The length is given because the text begins with a zero byte, where a plain C string would
  // end.
  server.Write(std::string("\x00HTP\x00\x00\x00\x00", 8));
  ASSERT_TRUE(WaitFor([&] { return server.received.size() == big.size() && client.received.size() == 8; }));
  EXPECT_EQ(server.received, big);
  EXPECT_EQ(client.received, std::string("\x00HTP\x00\x00\x00\x00", 8));

  // A second peer finds nobody listening any more.
  QTcpSocket second;
  second.connectToHost("127.0.0.1", server.Port);
  EXPECT_FALSE(second.waitForConnected(2000));
}

TEST(TCPSocket, PeerCloseIsLostConnectionAndOwnDisconnectIsSilent) {
  Recorder server;
  server.Port = FreePort();  // empty address: every local address
  ASSERT_TRUE(server.Listen());
  Recorder client;
  client.Address = "127.0.0.1";
  client.Port = server.Port;
  client.Connect();
  ASSERT_TRUE(WaitFor([&] { return server.IsConnected() && client.IsConnected(); }));

  client.Write("last words");
  client.Flush();
  // Waiting for the data first keeps this test about the close alone; the order of data and close
  // is tested with the large stream below.
  ASSERT_TRUE(WaitFor([&] { return server.received == "last words"; }));
  client.Disconnect();
  ASSERT_TRUE(WaitFor([&] { return server.Count("Error") == 1; }));
  EXPECT_EQ(server.codes, std::vector<int32_t>{TCPSocket::kLostConnection});
  EXPECT_FALSE(server.IsConnected());
  // Gives a late event on the closing side the chance to arrive before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(client.Count("Error"), 0);
  EXPECT_FALSE(client.IsConnected());

  // The same object can listen again and take a new connection.
  ASSERT_TRUE(server.Listen());
  client.Connect();
  ASSERT_TRUE(WaitFor([&] { return server.IsConnected() && client.IsConnected(); }));
  // The log is not cleared between connections, so the second one brings the count to 2.
  EXPECT_EQ(server.Count("Connected"), 2);
}

TEST(TCPSocket, ErrorsArriveAsEventsWithPlatformCodes) {
  int busy = FreePort();
  QTcpServer holder;
  // Held open for the whole test, so that the address in use case meets a real conflict.
  ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, busy));
  int closed = FreePort();

  struct Case {
    const char* what;
    std::string address;
    int32_t port;
    bool listen;
    int32_t code;
  };
  // Port 70000 is above the 16-bit limit of 65535; cut to 16 bits it would become 4464, a valid
  // port, so it has to be rejected before any narrowing. Names under .invalid are reserved and
  // never resolve.
  const Case cases[] = {
      {"refused", "127.0.0.1", closed, false, TCPSocket::kLostConnection},
      {"unknown host", "no-such-host.invalid", 4000, false, TCPSocket::kNameResolutionError},
      {"port 0", "127.0.0.1", 0, false, TCPSocket::kInvalidPortError},
      {"port too big", "127.0.0.1", 70000, true, TCPSocket::kInvalidPortError},
      {"address in use", "", busy, true, TCPSocket::kAddressInUseError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder s;
    s.Address = c.address;
    s.Port = c.port;
    if (c.listen) {
      EXPECT_FALSE(s.Listen());
    } else {
      s.Connect();
    }
    // Errors must wait for the event loop, so a caller's handler does not run while the caller is
    // still inside Listen or Connect.
    EXPECT_TRUE(s.events.empty()) << "an event was raised inside the call";
    ASSERT_TRUE(WaitFor([&] { return !s.events.empty(); }));
    EXPECT_EQ(s.events, std::vector<std::string>{"Error"});
    EXPECT_EQ(s.LastErrorCode(), c.code);
    EXPECT_FALSE(s.IsConnected());
    EXPECT_FALSE(s.IsListening());
  }
}

// A stream far larger than what Qt buffers arrives whole and in order, whether each event reads all
// at once or in parts while bytes are waiting (as the sync channel does), and the peer's close is
// reported once, after the last byte.
TEST(TCPSocket, LargeStreamArrivesWholeBeforeTheClose) {
  std::string stream(9'000'000, '\0');
  uint32_t seed = 1;
  for (auto& c : stream) {
    // The fixed seed makes every run send the same bytes. Unsigned arithmetic wraps at 32 bits,
    // and bits 16 to 23 are used because the lowest bits repeat quickly; the first byte is 198. A
    // lost or swapped block therefore shows in the comparison.
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  // With part 0 an event takes everything at once; otherwise it reads pieces of at most part bytes
  // until nothing is waiting.
  struct PartReader : Recorder {
    std::size_t part = 0;
    void DataAvailable() override {
      events.push_back("DataAvailable");
      if (part == 0) {
        received += ReadAll();
        return;
      }
      while (BytesAvailable() > 0) ReadInto(received, part);
    }
  };
  for (std::size_t part : {std::size_t(0), std::size_t(1000), std::size_t(65536)}) {
    SCOPED_TRACE(part);
    PartReader reader;
    reader.part = part;
    reader.Address = "127.0.0.1";
    reader.Port = FreePort();
    ASSERT_TRUE(reader.Listen());
    QTcpSocket peer;
    peer.connectToHost("127.0.0.1", static_cast<quint16>(reader.Port));
    ASSERT_TRUE(WaitFor([&] { return reader.IsConnected() && peer.state() == QAbstractSocket::ConnectedState; }));
    peer.write(stream.data(), static_cast<qint64>(stream.size()));
    peer.disconnectFromHost();  // closes once everything is written
    // Only the close is awaited, not the data, so the size check below fails if the close is
    // reported before the last byte.
    ASSERT_TRUE(WaitFor([&] { return reader.Count("Error") == 1; }));
    EXPECT_EQ(reader.received.size(), stream.size());
    // Compared as a bool so that a failure does not print both nine-megabyte strings.
    EXPECT_TRUE(reader.received == stream);
    EXPECT_EQ(reader.codes, std::vector<int32_t>{TCPSocket::kLostConnection});
    EXPECT_EQ(reader.events.back(), "Error");
  }
}

TEST(TCPSocket, DisconnectWhileListeningStopsListening) {
  Recorder s;
  s.Port = FreePort();
  ASSERT_TRUE(s.Listen());
  s.Disconnect();
  EXPECT_FALSE(s.IsListening());
  // A real connection attempt checks the port itself, beyond what the object says of its state.
  QTcpSocket probe;
  probe.connectToHost("127.0.0.1", s.Port);
  EXPECT_FALSE(probe.waitForConnected(2000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(s.events.empty());
}

}  // namespace
