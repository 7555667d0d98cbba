#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <functional>

#include "core/link_state_seam.h"
#include "link/activation.h"
#include "link/bonjour.h"

namespace linktest {

// Outside a test namespace no DNS-SD client may reach a daemon of the machine: point the system
// bus at nothing, so requests wait for a daemon that never comes.
inline bool InNamespace() { return std::getenv("SNAPQUIL_NETNS_TEST") != nullptr; }

inline bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

inline void Settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Link state as at start: link on, nothing paired, nothing running.
inline void ResetLink() {
  using namespace SnapquilModule;
  DoActivated(false);
  gMode = 0;
  gActivated = true;
  gServerName = gServerService = gClientName = gClientService = "";
  gMyKeyService = "0242ac110002766178696c";
  InitLinkState();
  StopCheckTimer();
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  SyncWinSeam::Close();
  LinkSeam::gCalls.clear();
}

inline bool CheckArmed() {
  return SnapquilModule::gCheckTimer && SnapquilModule::gCheckTimer->Mode() == platform::Timer::ModeSingle;
}

}  // namespace linktest
