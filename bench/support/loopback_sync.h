#pragma once
// A sync socket of ours connected in Sync mode to a plain Qt peer on loopback, for the link
// benchmarks. DNS-SD clients are pointed at no bus, so nothing reaches a daemon of the machine.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdlib>
#include <memory>

#include "core/core_state.h"
#include "link/sync_channel.h"

struct LoopbackSync {
  QTcpServer server;
  std::shared_ptr<SnapquilModule::TCPSyncClass> socket;
  QTcpSocket* peer = nullptr;

  LoopbackSync() {
    using namespace SnapquilModule;
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-bench-bus", 1);
    server.listen(QHostAddress::LocalHost);
    gMode = 0;
    socket = std::make_shared<TCPSyncClass>();
    gTCPSync = socket;
    socket->Address = "127.0.0.1";
    socket->Port = server.serverPort();
    socket->Connect();
    while (!server.hasPendingConnections() || !socket->IsConnected())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    peer = server.nextPendingConnection();
  }
};
