/*
 * Runs both ends of pairing on one socket class, with gMode choosing the part. In mode 0 the
 * socket connects, sends the typed code and waits for an answer; in mode 1 it judges the codes it
 * receives and answers a right one. Incoming bytes pass through mReader, and its complete frames
 * go to Answer or Request. Success on either side pins the partner and switches the link on. One
 * timer ends an attempt that gets no answer, the other resumes listening after a refused
 * connection.
 */
#include "link/pairing_channel.h"

#include <algorithm>
#include <vector>

#include "core/core_state.h"
#include "link/link_objects.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/link_status.h"
#include "link/partner_pin.h"
#include "platform/log.h"
#include "statusitem/status_item.h"
#include "sync/pairing_message.h"
#include "ui/main/sync_win.h"

namespace SnapquilModule {


bool IsPassCode(const std::string& text) {
  // Leading zeros count: "0042" passes, "42" does not.
  return text.size() == 4 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void SendRegistCode() {
  platform::CatchAndLog("SendRegistcode", [] {
    SetStatus("Registrating...");
    SyncWin* w = LinkWindow();
    // With the window closed no code is sent; the answer timer then ends the attempt.
    if (!w || !gTCPKey) return;
    const std::string code = w->PassCodeEF->Text();
    if (!IsPassCode(code)) return;
    std::string frame = CreateSnapquilRegistData(code);
    if (!frame.empty()) gTCPKey->Write(frame);
  });
}

TCPKeyClass::TCPKeyClass() {
  mAnswerTimer = std::make_shared<platform::Timer>([this] {
    // No answer (a wrong code gets none): give up, so the user can try again.
    platform::CatchAndLog("TCPKey", [this] {
      if (gMode != 0) return;
      Disconnect();
      PairingFailed();
    });
  });
  mAnswerTimer->SetName("PairingAnswerTimer");
  mAnswerTimer->SetPeriod(kAnswerTimeoutMs);
  mRelistenTimer = std::make_shared<platform::Timer>([this] {
    platform::CatchAndLog("TCPKey", [this] {
      // Things may have changed during the delay, so listening resumes only if it is still wanted
      // and the socket is idle.
      if (gMode != 1 || !gRegistKeyListen || IsConnected() || IsListening()) return;
      if (!Listen()) {
        // Clearing the flag and arming the link check leaves it to the check to offer pairing
        // again.
        gRegistKeyListen = false;
        ArmCheckTimer();
      }
    });
  });
  mRelistenTimer->SetName("PairingRelistenTimer");
}

void TCPKeyClass::StartPairing(const std::string& address, int32_t port) {
  if (IsConnected()) Disconnect();
  Address = address;
  Port = port;
  // Armed before Connect, so an attempt that neither connects nor reports an error ends too.
  mAnswerTimer->SetMode(platform::Timer::ModeSingle);
  Connect();
}

void TCPKeyClass::PairingFailed() {
  mAnswerTimer->SetMode(platform::Timer::ModeOff);
  if (SyncWin* w = LinkWindow()) w->RestorePairingControls();
}

void TCPKeyClass::Connected() {
  platform::CatchAndLog("TCPKey", [this] {
    // Bytes left from an earlier connection must not run into this one. Only the count of this
    // connection starts over; mFailedConnections stays, so connecting again does not clear it.
    mReader.Reset();
    mWrongCodes = 0;
    SetStatus("Connected");
    if (gMode == 0) {
      SendRegistCode();
      mAnswerTimer->SetMode(platform::Timer::ModeSingle);
    }
  });
}

void TCPKeyClass::DataAvailable() {
  platform::CatchAndLog("TCPKey", [this] {
    std::vector<std::string> frames;
    bool ok = mReader.Feed(ReadAll(), frames);
    for (const std::string& f : frames) {
      // Handling a frame can close the connection, after a valid answer or the third wrong code.
      // The rest of the read is then dropped, so ten codes sent in one read still get only three
      // tries.
      if (!IsConnected()) break;
      if (gMode == 0) Answer(f);
      else if (gMode == 1) Request(f);
    }
    // Tested after the loop, so frames completed before the oversized one are still handled.
    if (!ok && IsConnected()) {
      platform::DebugLog("TCPKey: message beyond the size limit, connection closed");
      if (gMode == 1) RefuseConnection();
      else {
        Disconnect();
        PairingFailed();
      }
    }
    StatusItemModule::UpdateStatusItemMenuItem();
  });
}

void TCPKeyClass::Answer(const std::string& frame) {
  // Other frames are ignored and the answer timer keeps running, so they cannot hold the attempt
  // open.
  if (!AnalizeSnapquilServerData(frame) || !hasTargetServer()) return;
  mAnswerTimer->SetMode(platform::Timer::ModeOff);
  // Done before Disconnect, while the connection still has its remote address, and before the link
  // is switched on.
  PinPartner(gServerService, {gPairingHost, RemoteAddress()});
  if (IsConnected()) Disconnect();
  if (SyncWin* w = LinkWindow()) w->RestorePairingControls();
  DoActivated(true);
  gActivated = true;
  SetWiFiSwitch(true);
  SetStatus("Registrated...");
}

void TCPKeyClass::Request(const std::string& frame) {
  if (AnalizeSnapquilRegistData(frame)) {
    mWrongCodes = 0;
    mFailedConnections = 0;
    mRelistenDelay = 0;
    // The client's host is learned from its presence service at this address.
    PinPartner(gClientService, {{}, RemoteAddress()});
    // The connection is left open here; the other side closes it once it has read the answer.
    Write(CreateSnapquilServerData());
    gActivated = true;
    SetWiFiSwitch(true);
    StartActivation(gActivated);
    SetStatus("Registrated...");
    return;
  }
  // A wrong code gets no answer; a few of them end the connection.
  if (++mWrongCodes >= kWrongCodesPerConnection) RefuseConnection();
}

void TCPKeyClass::RefuseConnection() {
  Disconnect();
  mWrongCodes = 0;
  // Five connections with three wrong codes each, 15 guesses, use up a code.
  if (++mFailedConnections >= kFailedConnectionsPerCode) {
    // Guessing goes on: a new code, so what was tried counts for nothing.
    mFailedConnections = 0;
    gCount = 0;
    gPassCode = std::to_string(BonjourModule::MakePassCode());
    if (SyncWin* w = LinkWindow()) w->StartPassCodeAnimation();
    platform::DebugLog("TCPKey: repeated wrong pass codes, a new code was drawn");
  }
  // Listening again waits a little longer after each refused connection.
  mRelistenDelay = std::clamp(mRelistenDelay * 2, 250, 8000);
  // The delay runs 250, 500, 1000 and so on up to 8000 ms; the lower bound lifts the initial 0,
  // which doubling alone would leave at 0. A new code does not shorten it, only a right one sets
  // it back.
  mRelistenTimer->SetPeriod(mRelistenDelay);
  mRelistenTimer->SetMode(platform::Timer::ModeSingle);
}

void TCPKeyClass::Error() {
  platform::CatchAndLog("TCPKey", [this] {
    mReader.Reset();
    SetErrData(LastErrorCode());
    if (gMode == 1) {
      if (mWrongCodes > 0) {
        // The guesser left on its own: counts as a refused connection, and listening resumes.
        RefuseConnection();
        return;
      }
      // With no wrong code on record this is an ordinary failure: it is not counted, and the link
      // check takes over without the growing delay.
      gRegistKeyListen = false;
      ArmCheckTimer();
    } else {
      PairingFailed();
    }
  });
}

}  // namespace SnapquilModule
