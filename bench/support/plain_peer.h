#pragma once
// A peer on plain loopback sockets, for the link benchmarks: it listens, takes one connection and
// writes what it is given from a thread of its own with blocking send() calls, as a peer in another
// process would. The same writer serves the raw TCP anchor and the connections of ours.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class PlainPeer {
 public:
  PlainPeer() {
    mListener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(mListener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(mListener, 1);
    socklen_t n = sizeof a;
    ::getsockname(mListener, reinterpret_cast<sockaddr*>(&a), &n);
    mPort = ntohs(a.sin_port);
    mWriter = std::thread([this] { WriteLoop(); });
  }
  ~PlainPeer() {
    {
      std::lock_guard<std::mutex> lock(mMutex);
      mQuit = true;
    }
    mWake.notify_all();
    mWriter.join();
    if (mPeer >= 0) ::close(mPeer);
    ::close(mListener);
  }
  PlainPeer(const PlainPeer&) = delete;
  PlainPeer& operator=(const PlainPeer&) = delete;

  int Port() const { return mPort; }

  // True once the connection is taken (the listener does not block).
  bool TryAccept() {
    if (mPeer >= 0) return true;
    int fd = ::accept(mListener, nullptr, nullptr);
    if (fd < 0) return false;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    mPeer = fd;
    return true;
  }

  // Starts writing the bytes (kept by the caller until Sent()); returns at once.
  void Send(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(mMutex);
    mJob = &bytes;
    mWake.notify_all();
  }
  // Waits until the bytes given last are all written.
  void Sent() {
    std::unique_lock<std::mutex> lock(mMutex);
    mWake.wait(lock, [this] { return mJob == nullptr; });
  }

 private:
  void WriteLoop() {
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
      mWake.wait(lock, [this] { return mQuit || mJob; });
      if (mQuit) return;
      const std::string& bytes = *mJob;
      lock.unlock();
      std::size_t at = 0;
      while (at < bytes.size()) {
        ssize_t n = ::send(mPeer, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      lock.lock();
      mJob = nullptr;
      mWake.notify_all();
    }
  }

  int mListener = -1;
  int mPeer = -1;
  int mPort = 0;
  std::mutex mMutex;
  std::condition_variable mWake;
  const std::string* mJob = nullptr;
  bool mQuit = false;
  std::thread mWriter;
};
