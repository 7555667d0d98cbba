#pragma once
// The pairing channel: the App-mode side listens and shows a pass code, the Sync-mode side
// connects and sends the code its user typed; a right code is answered with the pair's identifier.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/frame_reader.h"
#include "platform/tcp_socket.h"
#include "platform/timer.h"

namespace SnapquilModule {

class TCPKeyClass : public platform::TCPSocket {
 public:
  // Pairing messages are small.
  static constexpr uint64_t kMaxPairingFrame = 64 * 1024;
  // Wrong codes one connection may send before it is closed; connections closed so before a new
  // code is drawn; how long the Sync side waits for an answer.
  static constexpr int kWrongCodesPerConnection = 3;
  static constexpr int kFailedConnectionsPerCode = 5;
  static constexpr int kAnswerTimeoutMs = 15000;

  TCPKeyClass();
  // The Sync side's pairing: connects to the chosen device; without an answer in time (a wrong
  // code gets none) the attempt ends and the pairing panel can be used again.
  void StartPairing(const std::string& address, int32_t port);
  FrameReader mReader{kMaxPairingFrame};
  int mWrongCodes = 0;          // on this connection
  int mFailedConnections = 0;   // since the code was drawn
  int mRelistenDelay = 0;       // ms before listening again after a refused connection
  std::shared_ptr<platform::Timer> mAnswerTimer, mRelistenTimer;

 protected:
  void Connected() override;
  void DataAvailable() override;
  void Error() override;

 private:
  void Request(const std::string& frame);
  void Answer(const std::string& frame);
  void RefuseConnection();
  void PairingFailed();
};

// Sends the request with the code of the pairing panel's pass-code field (only while the main
// window is open).
void SendRegistCode();

// A pass code as the panel accepts it: four ASCII digits.
bool IsPassCode(const std::string& text);


}  // namespace SnapquilModule
