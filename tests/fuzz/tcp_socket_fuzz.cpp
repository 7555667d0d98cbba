// The socket's receive path over a real loopback connection, read as the link reads it: whatever
// the peer sends, in whatever pieces, and however the reader takes it (Qt's buffer first, then
// straight from the connection, in parts of any size), the bytes arrive whole, in order and once,
// also when the peer closes right after them; and a read while BytesAvailable says there are bytes
// always gives some (the link reads until it says none).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/tcp_socket.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "tcp_socket_fuzz: %s\n", what);
  std::abort();
}

// The read sizes come from the plan bytes in turn: 0 reads everything, others a part of 1 to
// 65 536 bytes; the way of reading follows too.
struct Reader : platform::TCPSocket {
  std::string_view plan;
  std::size_t next = 0;
  std::string received;
  bool lost = false, stuck = false;

  unsigned char Next() { return plan.empty() ? 0 : static_cast<unsigned char>(plan[next++ % plan.size()]); }

  void DataAvailable() override {
    while (!stuck && BytesAvailable() > 0) {
      const std::size_t before = received.size();
      const unsigned char how = Next(), size = Next();
      const std::size_t part = size == 0 ? SIZE_MAX : std::size_t(1) << (size % 17);
      switch (how % 3) {
        case 0: ReadInto(received, part); break;
        case 1: received += Read(part); break;
        default: received += ReadAll(); break;
      }
      stuck = received.size() == before;
    }
  }
  void Error() override { lost = true; }
};

int gListener = -1;
int gPort = 0;

void Start() {
  static int argc = 1;
  static char name[] = "tcp_socket_fuzz";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);  // kept for the run
  gListener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (gListener < 0 || ::bind(gListener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(gListener, 4) != 0 ||
      ::getsockname(gListener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    Fail("no loopback listener");
  gPort = ntohs(a.sin_port);
}

// Runs the event loop until done() holds; a few seconds in which the count of bytes moved stays
// the same are a failure.
template <class F, class G>
void RunUntil(F done, G moved, const char* what) {
  QElapsedTimer clock;
  clock.start();
  std::size_t last = moved();
  while (!done()) {
    if (moved() != last) {
      last = moved();
      clock.restart();
    }
    if (clock.elapsed() > 3000) Fail(what);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (gListener < 0) Start();
  if (size < 2) return 0;
  // First byte: close right after the last piece (bit 0), the send pieces' size (the rest). Second
  // byte: how many plan bytes follow (low five bits), and how often the bytes after them repeat in
  // the payload (1 to 16 384 times, each copy shifted by its number, at most 1 MiB in all), so that
  // small inputs make streams larger than Qt's buffer.
  const bool closeAtOnce = data[0] & 1;
  std::size_t piece = std::size_t(1) << ((data[0] >> 1) % 17);
  const std::size_t planLength = data[1] % 32;
  const std::size_t copies = std::size_t(1) << (2 * (data[1] >> 5));
  std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  const std::string_view plan = rest.substr(0, planLength);
  const std::string_view body = rest.substr(plan.size());
  std::string payload;
  for (std::size_t k = 0; k < copies && payload.size() + body.size() <= (1u << 20); ++k)
    for (char c : body) payload += static_cast<char>(c + k);
  piece = std::max(piece, payload.size() / 4096 + 1);  // a few thousand sends at most

  int peer = -1;
  {
    Reader reader;
    reader.plan = plan;
    reader.Address = "127.0.0.1";
    reader.Port = gPort;
    reader.Connect();
    RunUntil([&] { return (peer >= 0 || (peer = ::accept4(gListener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) && reader.IsConnected(); },
             [] { return std::size_t(0); }, "the connection did not come up");
    // The payload in pieces, the event loop turning between them.
    std::size_t at = 0;
    RunUntil(
        [&] {
          const ssize_t sent = ::send(peer, payload.data() + at, std::min(piece, payload.size() - at), MSG_NOSIGNAL);
          if (sent > 0) at += std::size_t(sent);
          else if (sent < 0 && errno != EAGAIN && errno != EINTR) Fail("the peer could not send");
          return at == payload.size();
        },
        [&] { return at; }, "the reader stopped taking bytes");
    if (closeAtOnce) {
      ::close(peer);
      peer = -1;
      RunUntil([&] { return reader.lost || reader.stuck; }, [&] { return reader.received.size(); },
               "the close was not reported");
    } else {
      RunUntil([&] { return reader.received.size() >= payload.size() || reader.stuck; },
               [&] { return reader.received.size(); }, "bytes sent did not arrive");
    }
    if (reader.stuck) Fail("a read gave nothing while bytes were said to be there");
    if (reader.received != payload) Fail("the bytes read are not the bytes sent");
  }
  if (peer >= 0) ::close(peer);
  // The connection's objects go now, not at the end of the run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
