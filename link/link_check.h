#pragma once
// The link check: one pass brings the link into the state the discovered services call for,
// registering, connecting or listening, switching servers, or offering pairing.
#include "platform/thread.h"

namespace SnapquilModule {

class BonjourCheckThread : public platform::Thread {
 public:
  BonjourCheckThread();

 protected:
  void Run() override;
};

// The check timer's Action: runs a pass, or looks again in 500 ms while one runs.
void CheckTimerAction();
void CheckBonjourClient();
void CheckBonjourServer();

}  // namespace SnapquilModule
