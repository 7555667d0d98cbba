/*
 * Turns the byte stream of the sync socket into whole frames, runs their analysis in a limited
 * number of jobs, and keeps the link retried after errors. DataAvailable feeds mReader and passes
 * finished frames to HandReceivedFrame, which starts a job or queues the frame; running jobs then
 * drain the queue through NextWaitingFrame. Connected and Fail both clear the reader and the
 * queue, so bytes of one connection never mix with those of the next. Fail also arms a growing
 * retry delay, which an accepted connection resets.
 */
#include "link/sync_channel.h"

#include <deque>

#include "clip/data_class.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "link/link_objects.h"
#include "ui/main/list_edit_cc.h"
#include "ui/main/sync_win.h"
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

int gRecieveThreads = 0;
// Largest part of a read taken while no frame is in progress; the rest follows once the frame's
// buffer is sized from its header.
constexpr std::size_t kLookingRead = 64u << 10;

constexpr int kFirstRetry = 500;
constexpr int kLastRetry = 30000;
// Delay in milliseconds that the next ScheduleSyncRetry will use, not the one already running.
int gRetryDelay = kFirstRetry;
std::shared_ptr<platform::Timer> gRetryTimer;

// Counted when a job is started, released however its run ends.
struct ThreadCount {
  ~ThreadCount() { --gRecieveThreads; }
};

void LinkDownIndicators() {
  if (gExSyncWin) DoLedOnOff(false);
  if (SyncWin* w = LinkWindow(); w && w->lec) {
    w->lec->SetSendIcon(false);
    w->lec->SetSendIconS(false);
  }
  PlaySound(disconnect_m());
}

}  // namespace

RecieveDataThread::RecieveDataThread(std::string data) : mData(std::move(data)) { SetName("RecieveDataThread"); }

void RecieveDataThread::Run() {
  ThreadCount count;
  AnalizeSnapquilRecieveData(std::move(mData));
  // Leaves the member empty whatever the call did with it, so the job doesn't hold its first frame
  // while working through the queue.
  mData = std::string();
  std::string next;
  for (;;) {
    // Looked up afresh on each round, because gTCPSync may be replaced during an analysis. The job
    // ends when the socket is missing or of another class.
    auto socket = std::dynamic_pointer_cast<TCPSyncClass>(gTCPSync);
    if (!socket || !socket->NextWaitingFrame(next)) break;
    AnalizeSnapquilRecieveData(std::move(next));
    next = std::string();
  }
}

void TCPSyncClass::HandReceivedFrame(std::string frame) {
  // The queue must be empty too, so that a new frame can't start ahead of frames already waiting.
  if (mWaiting.empty() && gRecieveThreads < RecieveDataThread::kMaxRecieveThreads) {
    std::make_shared<RecieveDataThread>(std::move(frame))->Start();
    // Counted from the start, so a burst in one read starts no more than the limit.
    ++gRecieveThreads;
    return;
  }
  // The size is taken before the move empties the frame; NextWaitingFrame subtracts the same
  // amount.
  mWaitingBytes += frame.size();
  mWaiting.push_back(std::move(frame));
}

bool TCPSyncClass::NextWaitingFrame(std::string& frame) {
  if (mWaiting.empty()) return false;
  if (!IsConnected()) {
    DropWaitingFrames();
    return false;
  }
  frame = std::move(mWaiting.front());
  mWaiting.pop_front();
  mWaitingBytes -= frame.size();
  return true;
}

void TCPSyncClass::DropWaitingFrames() {
  if (!mWaiting.empty())
    platform::DebugLog("TCPSync: " + std::to_string(mWaiting.size()) +
                       " frames of a closed connection dropped before analysis");
  mWaiting.clear();
  mWaitingBytes = 0;
}

void TCPSyncClass::Connected() {
  platform::CatchAndLog("TCPSync", [&] {
    mReader.Reset();
    DropWaitingFrames();
    if (gMode == 1) {
      // The protocol has no authentication: only the paired partner's address may connect.
      PartnerChoice refusal;
      if (!IsPartnerAddress(RemoteAddress(), &refusal)) {
        refusal.reason = "connection from " + RemoteAddress() + " refused: " + refusal.reason;
        ReportPartnerRefused("TCPSync", refusal);
        Disconnect();
        if (!Listen()) {
          gRegistSyncListen = false;
          ArmCheckTimer();
        }
        return;
      }
    }
    // Reached only by an accepted connection, so a refused one doesn't start the retry series
    // over.
    ResetSyncRetry();
    PlaySound(sync_connected_my0102());
    StatusItemModule::SetStatusItemIcon();
    if (SyncWin* w = LinkWindow()) {
      SetStatus("Connected");
      w->CheckLedTimer->SetMode(platform::Timer::ModeSingle);
      if (w->lec) {
        if (w->mEditMode) {
          bool checked = false;
          // Stops at the first row whose cell holds "2"; one such row is enough to light the icon.
          for (int32_t i = 0; i < w->ListD->ListCount() && !checked; ++i) checked = w->ListD->Cell(i, 1) == "2";
          w->lec->SetSendIcon(checked);
        } else {
          w->lec->SetSendIconS(w->mSelListIndex >= 0);
        }
      }
    }
    // The slot is set to null rather than erased, so a non-empty stack can still have nothing
    // pending. Clearing it keeps the next connection from sending the same clip again.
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
    // Dropped() is a running total, so only its growth during this read is logged.
    uint64_t dropped = mReader.Dropped();
    bool ok = true;
    // One read, taken in parts so that a frame's bytes go straight into its own buffer: up to the
    // end of the frame in progress, or a header's worth of look-ahead while none is.
    for (bool first = true; ok && BytesAvailable() > 0; first = false) {
      std::size_t want = mReader.Wanted();
      ok = mReader.FeedFrom([&](std::string& b) { ReadInto(b, want ? want : kLookingRead); }, frames, first);
    }
    if (mReader.Dropped() != dropped)
      platform::DebugLog("TCPSync: " + std::to_string(mReader.Dropped() - dropped) +
                         " bytes outside whole frames skipped");
    for (auto& f : frames) {
      ++mFramesReceived;
      // Must come before the frame is moved away below.
      NotePartnerFrame(RemoteAddress(), f);
      if (mFrameSink) mFrameSink(std::move(f));
      else HandReceivedFrame(std::move(f));
    }
    // Checked after the whole batch is handed over, so the queue can briefly exceed its 128 MiB.
    // Frames already being analysed don't count towards it.
    if (!ok || mWaitingBytes > kMaxWaitingBytes) {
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
    DropWaitingFrames();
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
    if (SyncWin* w = LinkWindow()) w->WaitPW->SetVisible(true);
    StatusItemModule::SetStatusItemIcon();
    gTCPSync->Address = AddressPart(gSyncIP);
    gTCPSync->Port = PortPart(gSyncIP);
    gTCPSync->Connect();
  });
}

int SyncRetryDelay() { return gRetryDelay; }
void ResetSyncRetry() {
  gRetryDelay = kFirstRetry;
  // Cancels a check still pending from an earlier failure.
  if (gRetryTimer) gRetryTimer->SetMode(platform::Timer::ModeOff);
}

// One timer serves every failure, so a further error re-arms it instead of adding a second check.
// Successive calls wait 500, 1000, 2000, 4000, 8000 and 16000 ms, then 30000, since 32000 is
// capped.
void ScheduleSyncRetry() {
  if (!gRetryTimer) {
    gRetryTimer = std::make_shared<platform::Timer>([] { ArmCheckTimer(); });
    gRetryTimer->SetName("SyncRetryTimer");
  }
  gRetryTimer->SetPeriod(gRetryDelay);
  gRetryTimer->SetMode(platform::Timer::ModeSingle);
  gRetryDelay = std::min(gRetryDelay * 2, kLastRetry);
}

bool IsPartnerAddress(const std::string& address, PartnerChoice* refusal) {
  PartnerChoice partner;
  bool ok = false;
  if (!gClientService.empty() && !address.empty()) {
    partner = ChoosePartnerIn(kKindComp, gClientService);
    // The ips entries carry a port, which is cut off; the rest must equal the address as text.
    for (const std::string& ip : partner.ips) ok = ok || AddressPart(ip) == address;
  }
  if (!ok && refusal) {
    // A refusal from ChoosePartnerIn keeps its own reason. Any other outcome means the address
    // didn't match, so the result is replaced by a refusal saying that.
    if (partner.outcome != PartnerChoice::kRefused) {
      partner = {};
      partner.outcome = PartnerChoice::kRefused;
      partner.reason = "not an address of the partner's presence service";
    }
    *refusal = partner;
  }
  return ok;
}

void CreateLinkSockets() {
  // The cast gives null for a missing socket and for a plain one alike. A socket already of the
  // right class is kept, so calling this again doesn't replace it.
  if (!std::dynamic_pointer_cast<TCPSyncClass>(gTCPSync)) gTCPSync = std::make_shared<TCPSyncClass>();
  if (!std::dynamic_pointer_cast<TCPKeyClass>(gTCPKey)) gTCPKey = std::make_shared<TCPKeyClass>();
}

}  // namespace SnapquilModule
