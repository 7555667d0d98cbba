#pragma once
// The job that sends one clip to the paired device. Nothing is queued or retried: a clip sent
// while the link is down is simply not sent.
#include <memory>

#include "platform/thread.h"

class DataClass;

namespace SnapquilModule {

// Writes the clip's framed message on the sync socket: in Sync mode while it is connected, in App
// mode while it listens for (and has) its device.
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
