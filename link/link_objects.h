#pragma once
// The link's objects made at start (service tables, sockets, the check and activation timers),
// the link check's timer, and the sync socket's disconnect as deactivation uses it.
#include "core/core_state.h"
#include "platform/timer.h"

namespace SnapquilModule {

// The link check's timer: a one-shot 500 ms timer whose Action runs the link check
// (link/link_check.h).
class CheckTimer : public platform::Timer {
 public:
  CheckTimer();

 protected:
  void Action() override;
};

// Arms gCheckTimer one-shot (creating it on first use) / stops it.
void ArmCheckTimer();
void StopCheckTimer();

// Disconnects the sync socket, puts the lamp out, plays the disconnect sound, redraws the icon.
void SyncDisconnect();

// Creates the link objects that start-up makes: tables, sockets, timers; also watches the DNS-SD
// daemon (a missing daemon is logged and shown, the pass code it makes useless taken away; its
// return arms the link check).
void InitLinkState();

// While the DNS-SD daemon is away and the link is on, tells the user so, once a run, when it is
// still away a moment later (a restart of the daemon says nothing). Called when the daemon goes and
// when the link is switched on.
void NoticeMissingDNSService();

}  // namespace SnapquilModule
