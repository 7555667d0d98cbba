/*
 * Writes a clip's raw message to the shared sync socket, directly or on a thread that shares
 * ownership of the clip.
 */
#include "core/send_data_thread.h"

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/link_state_seam.h"

namespace SnapquilModule {

void DoSendData(const std::shared_ptr<DataClass>& clip) {
  if (!clip || !gTCPSync || clip->mRaw.empty()) return;
  // Mode 0 needs only the connection; other modes also need gRegistSyncListen.
  bool up = gMode == 0 ? gTCPSync->IsConnected() : (gRegistSyncListen && gTCPSync->IsConnected());
  if (up) gTCPSync->Write(clip->mRaw);
}

SendDataThread::SendDataThread(std::shared_ptr<DataClass> clip) : mData(std::move(clip)) {
  SetName("SendDataThread");
}

void SendDataThread::Run() { DoSendData(mData); }

void StartSendData(const std::shared_ptr<DataClass>& clip) {
  std::make_shared<SendDataThread>(clip)->Start();
}

}  // namespace SnapquilModule
