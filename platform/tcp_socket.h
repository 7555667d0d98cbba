#pragma once
// A TCP socket as the link code uses it: one object is one connection. It either connects to
// Address:Port, or listens there and becomes the first connection it accepts (it then stops
// listening). Outcomes arrive later as the events Connected, DataAvailable and Error, always from
// the event loop, never from inside the call that caused them.
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class TCPSocket {
 public:
  // The platform's socket error codes, as LastErrorCode reports them.
  enum ErrorCode : int32_t {
    kOpenDriverError = 100,
    kLostConnection = 102,
    kNameResolutionError = 103,
    kAddressInUseError = 105,
    kInvalidStateError = 106,
    kInvalidPortError = 107,
    kOutOfMemoryError = 108,
  };

  TCPSocket();
  virtual ~TCPSocket();
  TCPSocket(const TCPSocket&) = delete;
  TCPSocket& operator=(const TCPSocket&) = delete;

  // Set before Listen or Connect. An empty address listens on every local address.
  std::string Address;
  int32_t Port = 0;

  // Starts listening on Address:Port. Returns false when the port cannot be bound; the Error
  // event follows with the code. A listening or connected socket is left as it is (false).
  bool Listen();
  // Starts connecting to Address:Port; ignored while connecting, listening or connected.
  void Connect();
  // Ends a connection or stops listening. Raises no Error event; unread bytes are dropped.
  void Disconnect();
  void Close() { Disconnect(); }

  bool IsConnected() const;  // false while only listening or connecting
  bool IsListening() const;
  bool IsConnecting() const;
  int32_t LastErrorCode() const { return mLastError; }

  // Bytes received and not read yet (also those the system still holds for the connection).
  std::size_t BytesAvailable() const;
  std::string Read(std::size_t count);
  std::string ReadAll();
  // Appends up to max bytes that are waiting to dest and returns how many. Beyond a small buffer of
  // Qt's, the bytes are read straight from the connection into dest, so they are copied once.
  std::size_t ReadInto(std::string& dest, std::size_t max);
  // Queues bytes for sending while connected; dropped otherwise.
  void Write(const std::string& bytes);
  void Flush();

  // The peer's dotted IPv4 address (or other textual address) while connected, empty otherwise.
  std::string RemoteAddress() const;
  int32_t RemotePort() const;
  // The locally bound port while listening or connected, 0 otherwise.
  int32_t LocalPort() const;

  // True when a listener could bind the port on every local IPv4 address right now.
  static bool PortIsFree(int32_t port);

  // Events, dispatched from the event loop.
  virtual void Connected() {}
  virtual void DataAvailable() {}
  virtual void Error() {}

  struct Impl;

 private:
  std::unique_ptr<Impl> mImpl;
  int32_t mLastError = 0;
  friend struct Impl;
};

}  // namespace platform
