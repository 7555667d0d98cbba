/*
 * Picks the bytes to send for a clip and writes them to the sync socket on a thread of their own.
 * StartSendData hands the clip to a SendDataThread, whose Run builds the frame and then checks the
 * link, so the link state that counts is the one at write time.
 */
#include "sync/send_path.h"

#include <string_view>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "sync/clip_message.h"
#include "sync/sync_frame.h"

namespace SnapquilModule {

bool IsStoredClipMessage(std::string_view raw) {
  // In a framed message the run follows the 8-byte header and ends at byte 21, inside the 32
  // searched.
  static const std::string_view kRun("bplist00\xD1\x01\x02\x51\x31", 13);
  return raw.substr(0, 32).find(kRun) != std::string_view::npos;
}

std::string SendFrameFor(const std::shared_ptr<DataClass>& clip) {
  if (!clip) return KeepAliveFrame();
  if (IsStoredClipMessage(clip->mRaw)) return clip->mRaw.str();
  return CreateSnapquilRecieveData(clip);
}

void WriteSyncFrame(const std::string& frame) {
  if (frame.empty() || !gTCPSync) return;
  // A write while only listening is dropped by the socket.
  if ((gMode == 0 && gTCPSync->IsConnected()) || (gMode == 1 && gRegistSyncListen)) gTCPSync->Write(frame);
}

void DoSendData(const std::shared_ptr<DataClass>& clip) { WriteSyncFrame(SendFrameFor(clip)); }

// Sharing ownership keeps the clip alive for Run after the caller lets go.
SendDataThread::SendDataThread(std::shared_ptr<DataClass> clip) : mData(std::move(clip)) {
  SetName("SendDataThread");
}

void SendDataThread::Run() { DoSendData(mData); }

void StartSendData(const std::shared_ptr<DataClass>& clip) {
  std::make_shared<SendDataThread>(clip)->Start();
}

}  // namespace SnapquilModule
