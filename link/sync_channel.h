#pragma once
// The sync channel's socket: one connection to the paired partner, frames reassembled from its
// byte stream and each analysed by a job of its own.
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "link/frame_reader.h"
#include "platform/tcp_socket.h"
#include "platform/thread.h"
#include "platform/timer.h"

namespace SnapquilModule {

struct PartnerChoice;

class TCPSyncClass : public platform::TCPSocket {
 public:
  // Bytes of one connection that may wait for analysis before the connection is given up.
  static constexpr std::size_t kMaxWaitingBytes = 128u << 20;

  FrameReader mReader;
  // Frames handed to analysis over the connection's life (for tests and the benchmark).
  uint64_t mFramesReceived = 0;
  // Takes the whole frames instead of the analysis when set (for the benchmark).
  std::function<void(std::string&&)> mFrameSink;

  // The same steps as the Error event, for a connection this side gives up itself.
  void Fail(int32_t code);

  // Starts a job for the frame, or queues the frame while enough jobs run.
  void HandReceivedFrame(std::string frame);
  // The next frame waiting for a job, while the connection it came on is still up; a closed
  // connection's frames are dropped instead.
  bool NextWaitingFrame(std::string& frame);
  std::size_t FramesWaiting() const { return mWaiting.size(); }

 protected:
  void Connected() override;
  void DataAvailable() override;
  void Error() override;

 private:
  void DropWaitingFrames();
  std::deque<std::string> mWaiting;  // frames of the current connection waiting for a job
  std::size_t mWaitingBytes = 0;
};

// Analyses one whole frame. At most kMaxRecieveThreads run at once; frames that arrive meanwhile
// wait in line and are taken by the jobs as they finish.
class RecieveDataThread : public platform::Thread {
 public:
  static constexpr int kMaxRecieveThreads = 4;
  explicit RecieveDataThread(std::string data);
  std::string mData;

 protected:
  void Run() override;
};

// Connects the sync socket to gSyncIP (Sync mode).
void SyncConnect();

// After a socket error the link check runs again, first after 0.5 s, then after twice as long each
// time up to 30 s; a connection that comes up starts the series over.
int SyncRetryDelay();
void ResetSyncRetry();
// Arms the link check after the next delay of the series.
void ScheduleSyncRetry();

// Whether a sync connection from the address is accepted in App mode: it must be an address of the
// paired client's resolved presence service (a host with several addresses may show more than one),
// announced by one host only, the pinned partner when one is pinned. A refusal, with its reason,
// goes to `refusal`.
bool IsPartnerAddress(const std::string& address, PartnerChoice* refusal = nullptr);

// Creates the two channel sockets when they are missing or of the plain socket class.
void CreateLinkSockets();

}  // namespace SnapquilModule
