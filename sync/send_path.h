#pragma once
// The send path: every clip that goes to the paired device leaves through a SendDataThread.
// What is written for a clip: its stored message when it is a clip message, else a newly built
// one; the keep-alive tag for no clip. Written whole while the link is up in the current mode; a
// clip sent while the link is down is simply not sent (nothing is queued or retried).
#include <memory>
#include <string>

#include "platform/thread.h"

class DataClass;

namespace SnapquilModule {

// True when the first 32 bytes hold "bplist00" D1 01 02 51 31 (a clip or group message).
bool IsStoredClipMessage(std::string_view raw);
// The frame to send for the clip (nil: the keep-alive tag); empty when building failed.
std::string SendFrameFor(const std::shared_ptr<DataClass>& clip);
// Writes the frame on the sync socket: Sync mode while connected, App mode while listening.
void WriteSyncFrame(const std::string& frame);

// Writes the frame for the clip (SendFrameFor) with WriteSyncFrame.
void DoSendData(const std::shared_ptr<DataClass>& clip);

class SendDataThread : public platform::Thread {
 public:
  explicit SendDataThread(std::shared_ptr<DataClass> clip);
  std::shared_ptr<DataClass> mData;

 protected:
  void Run() override;
};

// Makes a send job for the clip and starts it.
void StartSendData(const std::shared_ptr<DataClass>& clip);

}  // namespace SnapquilModule
