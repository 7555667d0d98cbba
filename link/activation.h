#pragma once
// Link modes and bringing the link up and down.
#include "platform/timer.h"

namespace SnapquilModule {

// One-shot, 1500 ms: applies the pending activation flag.
class ActivationTimer : public platform::Timer {
 public:
  ActivationTimer();

 protected:
  void Action() override;
};
extern std::shared_ptr<ActivationTimer> gActivationTimer;

void DoActivated(bool on);
void StartActivation(bool on);
void DoActivatedClick(bool on);
void ChangeMode();
bool IsSyncConnect();
bool hasTargetServer();
bool hasTargetClient();
// A partner is paired for the current mode.
bool IsPairedForMode();

}  // namespace SnapquilModule
