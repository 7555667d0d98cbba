#pragma once
#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <cstdlib>
#include <functional>
#include <string>

#include "link/link_objects.h"
#include "statusitem/status_item.h"
#include "tests/support/test_support.h"
#include "link/activation.h"
#include "link/bonjour.h"
#include "link/partner_pin.h"
#include "ui/main/sync_win.h"

namespace linktest {

// Outside a test namespace no DNS-SD client may reach a daemon of the machine: point the system
// bus at nothing, so requests wait for a daemon that never comes.
inline bool InNamespace() { return std::getenv("SNAPQUIL_NETNS_TEST") != nullptr; }

using testsupport::Settle;
using testsupport::WaitFor;

// The main window, opened to see what the link draws on it (its settings in a scratch folder) and
// closed again when the guard goes; the link timers that its Open arms are stopped.
class WindowOpen {
 public:
  WindowOpen() : mConfig("XDG_CONFIG_HOME", testsupport::ScratchDir("link-window")) {
    mWindow = &SyncWin::Get();
    SnapquilModule::StopCheckTimer();
    if (SnapquilModule::gActivationTimer) SnapquilModule::gActivationTimer->SetMode(platform::Timer::ModeOff);
  }
  ~WindowOpen() { CloseWindow(); }
  WindowOpen(const WindowOpen&) = delete;
  WindowOpen& operator=(const WindowOpen&) = delete;
  SyncWin* operator->() const { return mWindow; }
  static void CloseWindow() {
    if (SyncWin* w = SyncWin::Existing()) w->Close();
    testsupport::Settle(20);
  }

 private:
  testsupport::ScopedEnv mConfig;
  SyncWin* mWindow;
};

// Link state as at start: link on, nothing paired, nothing running; the main window closed unless
// the test keeps it open to see what the start reports.
inline void ResetLink(bool keepWindow = false) {
  using namespace SnapquilModule;
  DoActivated(false);
  gMode = 0;
  gActivated = true;
  gServerName = gServerService = gClientName = gClientService = "";
  gMyKeyService = "0242ac110002766178696c";
  InitLinkState();
  ForgetPartners();
  StopCheckTimer();
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  if (!keepWindow) WindowOpen::CloseWindow();
  StatusItemModule::gConnectStatus = 0;
}

inline bool CheckArmed() {
  return SnapquilModule::gCheckTimer && SnapquilModule::gCheckTimer->Mode() == platform::Timer::ModeSingle;
}

// avahi-browse's parsable output for one type, resolved, in the test host.
inline std::string Browse(const char* type) {
  QProcess p;
  p.start("avahi-browse", {"-rpt", type});
  p.waitForFinished(20000);
  return p.readAllStandardOutput().toStdString();
}

// The "=" line of a resolved service in avahi-browse's parsable output, or "".
inline std::string ResolvedLine(const std::string& out, const std::string& name) {
  std::size_t pos = 0;
  while ((pos = out.find("=;", pos)) != std::string::npos) {
    std::size_t end = out.find('\n', pos);
    std::string line = out.substr(pos, end - pos);
    if (line.find(";" + name + ";") != std::string::npos) return line;
    pos = end;
  }
  return "";
}

inline int PortOf(const std::string& line) {
  // =;if;proto;name;type;domain;host;address;port;txt
  QStringList f = QString::fromStdString(line).split(';');
  return f.size() > 8 ? f[8].toInt() : -1;
}

// The row of a service name in a table, or -1.
inline int RowOf(const std::shared_ptr<SnapquilModule::BonjourListClass>& t, const std::string& name) {
  for (int i = 0; t && i < t->ListCount(); ++i)
    if (t->mName[i] == name) return i;
  return -1;
}

}  // namespace linktest
