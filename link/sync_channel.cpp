#include "link/sync_channel.h"

#include <deque>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "link/link_objects.h"
#include "link/window_stand_ins.h"
#include "core/resources.h"
#include "statusitem/status_item.h"
#include "sync/send_path.h"
#include "link/bonjour.h"
#include "link/link_status.h"
#include "link/pairing_channel.h"
#include "link/partner_pin.h"
#include "platform/log.h"
#include "sync/receive_analysis.h"

namespace SnapquilModule {
namespace {

std::deque<std::string> gWaitingFrames;
std::size_t gWaitingBytes = 0;
int gRecieveThreads = 0;
// Bytes that may wait for analysis before the connection is given up.
constexpr std::size_t kMaxWaitingBytes = 128u << 20;

constexpr int kFirstRetry = 500;
constexpr int kLastRetry = 30000;
int gRetryDelay = kFirstRetry;
std::shared_ptr<platform::Timer> gRetryTimer;

// Counted when a job is started, released however its run ends.
struct ThreadCount {
  ~ThreadCount() { --gRecieveThreads; }
};

void LinkDownIndicators() {
  if (gExSyncWin) DoLedOnOff(false);
  PlaySound(disconnect_m());
}

}  // namespace

RecieveDataThread::RecieveDataThread(std::string data) : mData(std::move(data)) { SetName("RecieveDataThread"); }

void RecieveDataThread::Run() {
  ThreadCount count;
  AnalizeSnapquilRecieveData(mData);
  mData.clear();
  while (!gWaitingFrames.empty()) {
    std::string next = std::move(gWaitingFrames.front());
    gWaitingFrames.pop_front();
    gWaitingBytes -= next.size();
    AnalizeSnapquilRecieveData(next);
  }
}

void HandReceivedFrame(std::string frame) {
  if (gRecieveThreads < RecieveDataThread::kMaxRecieveThreads) {
    std::make_shared<RecieveDataThread>(std::move(frame))->Start();
    // Counted from the start, so a burst in one read starts no more than the limit.
    ++gRecieveThreads;
    return;
  }
  gWaitingBytes += frame.size();
  gWaitingFrames.push_back(std::move(frame));
}

std::size_t ReceivedFramesWaiting() { return gWaitingFrames.size(); }

void TCPSyncClass::Connected() {
  platform::CatchAndLog("TCPSync", [&] {
    mReader.Reset();
    if (gMode == 1) {
      // The protocol has no authentication: only the paired partner's address may connect.
      std::string why;
      if (!IsPartnerAddress(RemoteAddress(), &why)) {
        ReportPartnerRefused("TCPSync", "connection from " + RemoteAddress() + " refused: " + why);
        Disconnect();
        if (!Listen()) {
          gRegistSyncListen = false;
          ArmCheckTimer();
        }
        return;
      }
    }
    ResetSyncRetry();
    PlaySound(sync_connected_my0102());
    StatusItemModule::SetStatusItemIcon();
    if (gExSyncWin) SetStatus("Connected");
    if (gAutoSend && !gDataStack.empty() && gDataStack.at(0)) {
      std::shared_ptr<DataClass> pending = gDataStack.at(0);
      std::make_shared<DataAddThread>(pending, false)->Start();
      StartSendData(pending);
      gDataStack.at(0) = nullptr;
    }
  });
}

void TCPSyncClass::DataAvailable() {
  platform::CatchAndLog("TCPSync", [&] {
    std::vector<std::string> frames;
    bool ok = mReader.Feed(ReadAll(), frames);
    for (auto& f : frames) {
      ++mFramesReceived;
      NotePartnerFrame(RemoteAddress(), f);
      HandReceivedFrame(std::move(f));
    }
    if (!ok || gWaitingBytes > kMaxWaitingBytes) {
      platform::DebugLog("TCPSync: frame beyond the size limit, connection closed");
      Disconnect();
      Fail(kLostConnection);
    }
  });
}

void TCPSyncClass::Error() { Fail(LastErrorCode()); }

void TCPSyncClass::Fail(int32_t code) {
  platform::CatchAndLog("TCPSync", [&] {
    mReader.Reset();
    if (gExSyncWin) SetErrData(code);
    platform::DebugLog("TCPSync: " + ErrorName(code));
    if (gMode == 1) gRegistSyncListen = false;
    LinkDownIndicators();
    StatusItemModule::SetStatusItemIcon();
    ScheduleSyncRetry();
  });
}

void SyncConnect() {
  platform::CatchAndLog("SyncConnect", [] {
    if (gSyncIP.empty() || !gTCPSync) return;
    SetStatus("Connecting...");
    if (gExSyncWin) SyncWinState::WaitPWVisible = true;
    StatusItemModule::SetStatusItemIcon();
    gTCPSync->Address = AddressPart(gSyncIP);
    gTCPSync->Port = PortPart(gSyncIP);
    gTCPSync->Connect();
  });
}

int SyncRetryDelay() { return gRetryDelay; }
void ResetSyncRetry() {
  gRetryDelay = kFirstRetry;
  if (gRetryTimer) gRetryTimer->SetMode(platform::Timer::ModeOff);
}

void ScheduleSyncRetry() {
  if (!gRetryTimer) {
    gRetryTimer = std::make_shared<platform::Timer>([] { ArmCheckTimer(); });
    gRetryTimer->SetName("SyncRetryTimer");
  }
  gRetryTimer->SetPeriod(gRetryDelay);
  gRetryTimer->SetMode(platform::Timer::ModeSingle);
  gRetryDelay = std::min(gRetryDelay * 2, kLastRetry);
}

bool IsPartnerAddress(const std::string& address, std::string* reason) {
  std::string why = "not an address of the partner's presence service";
  bool ok = false;
  if (!gClientService.empty() && !address.empty()) {
    PartnerChoice partner = ChoosePartnerIn(kKindComp, gClientService);
    if (partner.outcome == PartnerChoice::kRefused) why = partner.reason;
    for (const std::string& ip : partner.ips) ok = ok || AddressPart(ip) == address;
  }
  if (!ok && reason) *reason = why;
  return ok;
}

void CreateLinkSockets() {
  if (!std::dynamic_pointer_cast<TCPSyncClass>(gTCPSync)) gTCPSync = std::make_shared<TCPSyncClass>();
  if (!std::dynamic_pointer_cast<TCPKeyClass>(gTCPKey)) gTCPKey = std::make_shared<TCPKeyClass>();
}

}  // namespace SnapquilModule
