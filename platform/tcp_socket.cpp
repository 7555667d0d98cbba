#include "platform/tcp_socket.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/log.h"

namespace platform {

namespace {

int32_t CodeFor(QAbstractSocket::SocketError e) {
  switch (e) {
    case QAbstractSocket::RemoteHostClosedError:
    case QAbstractSocket::ConnectionRefusedError:
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::SocketTimeoutError:
      return TCPSocket::kLostConnection;
    case QAbstractSocket::HostNotFoundError:
      return TCPSocket::kNameResolutionError;
    case QAbstractSocket::AddressInUseError:
      return TCPSocket::kAddressInUseError;
    case QAbstractSocket::OperationError:
    case QAbstractSocket::UnfinishedSocketOperationError:
      return TCPSocket::kInvalidStateError;
    case QAbstractSocket::SocketResourceError:
      return TCPSocket::kOutOfMemoryError;
    default:
      return TCPSocket::kOpenDriverError;
  }
}

bool ValidPort(int32_t port) { return port >= 1 && port <= 65535; }

// Qt keeps at most this much of a read in its own buffer; the rest is read straight from the
// connection into the caller's buffer, so large frames are copied once.
constexpr qint64 kQtReadBuffer = 16 << 10;
// Bytes taken from the connection per call, so that the buffer's new bytes are still in the cache
// when the read fills them.
constexpr std::size_t kReadPiece = 256 << 10;

// Bytes the kernel holds for the connection and Qt has not read yet.
std::size_t Pending(const QTcpSocket* s) {
  int fd = static_cast<int>(s->socketDescriptor());
  int n = 0;
  if (fd < 0 || ::ioctl(fd, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<std::size_t>(n);
}

}  // namespace

struct TCPSocket::Impl {
  explicit Impl(TCPSocket* owner) : owner(owner) {}
  ~Impl() { DropAll(); }

  TCPSocket* owner;
  QObject context;  // queued events die with it
  QTcpServer* server = nullptr;
  QTcpSocket* socket = nullptr;

  void DropServer() {
    if (!server) return;
    QObject::disconnect(server, nullptr, &context, nullptr);
    server->close();
    server->deleteLater();
    server = nullptr;
  }
  void DropSocket() {
    if (!socket) return;
    QObject::disconnect(socket, nullptr, &context, nullptr);
    socket->abort();
    socket->deleteLater();
    socket = nullptr;
  }
  void DropAll() {
    DropServer();
    DropSocket();
  }

  // Events reach the owner from the event loop, so a caller never sees them inside its own call.
  void PostError(int32_t code) {
    QMetaObject::invokeMethod(
        &context,
        [this, code] {
          owner->mLastError = code;
          CatchAndLog("TCPSocket.Error", [this] { owner->Error(); });
        },
        Qt::QueuedConnection);
  }

  void Attach(QTcpSocket* s) {
    socket = s;
    s->setReadBufferSize(kQtReadBuffer);
    QObject::connect(s, &QTcpSocket::readyRead, &context, [this] {
      CatchAndLog("TCPSocket.DataAvailable", [this] { owner->DataAvailable(); });
    });
    QObject::connect(s, &QTcpSocket::errorOccurred, &context, [this, s](QAbstractSocket::SocketError e) {
      if (socket != s) return;
      DropSocket();
      PostError(CodeFor(e));
    });
    // A close without an error report (rare) still ends the connection as lost.
    QObject::connect(s, &QTcpSocket::disconnected, &context, [this, s] {
      if (socket != s) return;
      DropSocket();
      PostError(kLostConnection);
    });
  }
};

TCPSocket::TCPSocket() : mImpl(std::make_unique<Impl>(this)) {}

TCPSocket::~TCPSocket() = default;

bool TCPSocket::Listen() {
  Impl& d = *mImpl;
  if (d.server || d.socket) {
    d.PostError(kInvalidStateError);
    return false;
  }
  if (!ValidPort(Port)) {
    d.PostError(kInvalidPortError);
    return false;
  }
  QHostAddress address(QHostAddress::AnyIPv4);
  if (!Address.empty() && !address.setAddress(QString::fromStdString(Address))) {
    d.PostError(kNameResolutionError);
    return false;
  }
  auto* server = new QTcpServer();
  // The link stays on the local network: never through the web views' proxy.
  server->setProxy(QNetworkProxy::NoProxy);
  server->setMaxPendingConnections(1);
  if (!server->listen(address, static_cast<quint16>(Port))) {
    int32_t code = server->serverError() == QAbstractSocket::AddressInUseError ? kAddressInUseError
                                                                               : CodeFor(server->serverError());
    delete server;
    d.PostError(code);
    return false;
  }
  d.server = server;
  QObject::connect(server, &QTcpServer::newConnection, &d.context, [this] {
    Impl& d = *mImpl;
    if (!d.server) return;
    QTcpSocket* s = d.server->nextPendingConnection();
    // One connection per socket object: stop listening once the first peer is in.
    d.DropServer();
    if (!s) return;
    if (d.socket) {  // cannot happen, but never leak a second connection
      s->abort();
      s->deleteLater();
      return;
    }
    s->setParent(nullptr);
    d.Attach(s);
    CatchAndLog("TCPSocket.Connected", [this] { Connected(); });
  });
  return true;
}

void TCPSocket::Connect() {
  Impl& d = *mImpl;
  if (d.server || d.socket) return;
  if (!ValidPort(Port)) {
    d.PostError(kInvalidPortError);
    return;
  }
  if (Address.empty()) {
    d.PostError(kNameResolutionError);
    return;
  }
  auto* s = new QTcpSocket();
  s->setProxy(QNetworkProxy::NoProxy);  // as the server
  d.Attach(s);
  QObject::connect(s, &QTcpSocket::connected, &d.context, [this, s] {
    if (mImpl->socket != s) return;
    CatchAndLog("TCPSocket.Connected", [this] { Connected(); });
  });
  s->connectToHost(QString::fromStdString(Address), static_cast<quint16>(Port));
}

void TCPSocket::Disconnect() { mImpl->DropAll(); }

bool TCPSocket::IsConnected() const {
  return mImpl->socket && mImpl->socket->state() == QAbstractSocket::ConnectedState;
}

bool TCPSocket::IsListening() const { return mImpl->server && mImpl->server->isListening(); }

bool TCPSocket::IsConnecting() const {
  return mImpl->socket && mImpl->socket->state() != QAbstractSocket::ConnectedState;
}

std::size_t TCPSocket::BytesAvailable() const {
  QTcpSocket* s = mImpl->socket;
  return s ? static_cast<std::size_t>(s->bytesAvailable()) + Pending(s) : 0;
}

std::string TCPSocket::Read(std::size_t count) {
  std::string bytes;
  ReadInto(bytes, count);
  return bytes;
}

std::string TCPSocket::ReadAll() { return Read(std::numeric_limits<std::size_t>::max()); }

std::size_t TCPSocket::ReadInto(std::string& dest, std::size_t max) {
  QTcpSocket* s = mImpl->socket;
  if (!s) return 0;
  const std::size_t start = dest.size();
  auto taken = [&] { return dest.size() - start; };
  // First what Qt has buffered, which came first.
  if (std::size_t n = std::min(max, static_cast<std::size_t>(s->bytesAvailable())); n > 0) {
    dest.resize(start + n);
    qint64 got = s->read(dest.data() + start, static_cast<qint64>(n));
    dest.resize(start + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (taken() < n) return taken();
  }
  if (s->bytesAvailable() > 0 || s->state() != QAbstractSocket::ConnectedState) return taken();
  // Qt's buffer is empty: let it watch the connection again should it have stopped while full.
  char none;
  s->peek(&none, 1);
  // Then straight from the connection, what it holds now. An end or a failure is left for Qt to
  // find on its next read, which reports it as usual.
  const int fd = static_cast<int>(s->socketDescriptor());
  while (fd >= 0 && taken() < max) {
    const std::size_t want = std::min({max - taken(), Pending(s), kReadPiece});
    if (want == 0) break;
    const std::size_t at = dest.size();
    dest.resize(at + want);
    ssize_t got;
    do got = ::recv(fd, dest.data() + at, want, MSG_DONTWAIT);
    while (got < 0 && errno == EINTR);
    dest.resize(at + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got < static_cast<ssize_t>(want)) break;
  }
  return taken();
}

void TCPSocket::Write(const std::string& bytes) {
  if (!IsConnected() || bytes.empty()) return;
  mImpl->socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void TCPSocket::Flush() {
  if (mImpl->socket) mImpl->socket->flush();
}

std::string TCPSocket::RemoteAddress() const {
  if (!IsConnected()) return {};
  QHostAddress a = mImpl->socket->peerAddress();
  bool ok = false;
  quint32 v4 = a.toIPv4Address(&ok);  // an IPv4-mapped IPv6 address reads as IPv4
  if (ok) return QHostAddress(v4).toString().toStdString();
  return a.toString().toStdString();
}

int32_t TCPSocket::RemotePort() const { return IsConnected() ? mImpl->socket->peerPort() : 0; }

int32_t TCPSocket::LocalPort() const {
  if (mImpl->server) return mImpl->server->serverPort();
  if (mImpl->socket) return mImpl->socket->localPort();
  return 0;
}

bool TCPSocket::PortIsFree(int32_t port) {
  if (!ValidPort(port)) return false;
  QTcpServer probe;
  return probe.listen(QHostAddress::AnyIPv4, static_cast<quint16>(port));
}

}  // namespace platform
