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

// Sends the request with the code of the pairing panel's pass-code field.
void SendRegistCode();

// A pass code as the panel accepts it: four ASCII digits.
bool IsPassCode(const std::string& text);

// What the link touches of the pairing panel until the main window has it: the pass-code field,
// whether its popup, field and "Add" are enabled, and the devices its popup lists.
namespace PairingPanel {
extern std::string gPassCodeEF;
extern bool gControlsEnabled;
// The popup's devices: host names and "address:port" of the pairing services seen.
extern std::vector<std::string> gDeviceNames, gDeviceIPs;
// The pairing panel's "Add": checks the code, disables the controls, connects the pairing socket
// to the device's "address:port". False (nothing done) for a code that is not four digits.
bool Add(const std::string& addressAndPort, const std::string& code);
}  // namespace PairingPanel

}  // namespace SnapquilModule
