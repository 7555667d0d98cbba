// The sync channel on loopback against a raw loopback TCP transfer of the same bytes in the same
// run: a small clip frame, and picture frames of 1 to 32 MB from a peer's write to the frame
// handed to analysis and on to the analysed message; the reassembly of a 10 MB frame from 64 KiB
// reads. Compare bytes per second of BM_SyncFrame*/N and BM_RawLoopbackTcp/N: the channel's cost
// per byte should stay flat across the sizes (no cliff of fresh pages) and close to the raw one.
// Beside them, a peer on plain sockets writing from a thread of its own (as one in another process
// does): BM_PlainLoopbackTcp/N, two plain sockets and a buffer sized once, is the anchor of
// BM_PlainPeerFrameAnalysed/N, the same peer writing to the sync channel until the analysis of the
// frame has ended. Target: at most twice the anchor's time at 10 MB.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

#include <cerrno>

#include "bench/support/bench_data.h"
#include "bench/support/loopback_sync.h"
#include "bench/support/plain_peer.h"
#include "clip/bplist.h"
#include "core/core_state.h"
#include "link/frame_reader.h"
#include "link/sync_channel.h"
#include "platform/thread.h"
#include "sync/clip_message.h"
#include "sync/receive_analysis.h"
#include "sync/sync_frame.h"

using namespace SnapquilModule;

namespace {

std::string Bytes(std::size_t n) { return FillerBytes(n, 7); }
// Picture bytes that no codec takes, so the analysis reads the message and stops there.
std::string PictureFrame(std::size_t n) { return CreateSnapquilRecieveBplistData(1, "x" + Bytes(n - 1), "", "", ""); }

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 1); }

enum class Until { Handed, Parsed, Analysed };

// Handed: the whole frame is out of the socket; Parsed: and its property list read; Analysed: and
// the analysis job of the program has ended.
void Transfer(benchmark::State& state, const std::string& frame, Until until) {
  LoopbackSync link;
  auto& socket = link.socket;
  QTcpSocket* peer = link.peer;
  if (until == Until::Handed) socket->mFrameSink = [](std::string&& f) { benchmark::DoNotOptimize(f); };
  if (until == Until::Parsed)
    socket->mFrameSink = [](std::string&& f) {
      auto tree = GetSnapquilBplist(CheckSnapquilRecieveData(std::move(f)));
      benchmark::DoNotOptimize(tree);
    };
  for (auto _ : state) {
    uint64_t before = socket->mFramesReceived;
    peer->write(frame.data(), static_cast<qint64>(frame.size()));
    while (socket->mFramesReceived == before) Pump();
    if (until == Until::Analysed) {
      while (platform::RunningThreadCount() > 0) Pump();
      gCpt.clear();  // nothing pastes here
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
  socket->Disconnect();
  gTCPSync.reset();
}

void BM_SmallClipFrameLatency(benchmark::State& state) {
  Transfer(state, CreateSnapquilRecieveBplistData(0, "a short text", "", "", "Memo"), Until::Analysed);
}
BENCHMARK(BM_SmallClipFrameLatency)->Unit(benchmark::kMicrosecond);

// The same bytes between two plain sockets, read into a buffer reserved once.
void BM_RawLoopbackTcp(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0)) << 20;
  const std::string payload = PictureFrame(n);
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, server.serverPort());
  while (!server.hasPendingConnections() || client.state() != QAbstractSocket::ConnectedState) Pump();
  QTcpSocket* peer = server.nextPendingConnection();
  std::string buffer;
  buffer.reserve(payload.size());
  for (auto _ : state) {
    buffer.clear();
    peer->write(payload.data(), static_cast<qint64>(payload.size()));
    while (buffer.size() < payload.size()) {
      Pump();
      std::size_t at = buffer.size(), waiting = static_cast<std::size_t>(client.bytesAvailable());
      if (!waiting) continue;
      buffer.resize(at + waiting);
      buffer.resize(at + static_cast<std::size_t>(client.read(buffer.data() + at, static_cast<qint64>(waiting))));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_RawLoopbackTcp)->Arg(1)->Arg(4)->Arg(10)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_SyncFrameHanded(benchmark::State& state) {
  Transfer(state, PictureFrame(static_cast<std::size_t>(state.range(0)) << 20), Until::Handed);
}
BENCHMARK(BM_SyncFrameHanded)->Arg(1)->Arg(4)->Arg(10)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_SyncFrameParsed(benchmark::State& state) {
  Transfer(state, PictureFrame(static_cast<std::size_t>(state.range(0)) << 20), Until::Parsed);
}
BENCHMARK(BM_SyncFrameParsed)->Arg(1)->Arg(4)->Arg(10)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_SyncFrameAnalysed(benchmark::State& state) {
  Transfer(state, PictureFrame(static_cast<std::size_t>(state.range(0)) << 20), Until::Analysed);
}
BENCHMARK(BM_SyncFrameAnalysed)->Arg(1)->Arg(4)->Arg(10)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// The raw anchor: a plain peer writing to a plain socket, read into one buffer by recv() calls
// that never wait, as the channel's reads are taken while the benchmark runs the event loop.
void BM_PlainLoopbackTcp(benchmark::State& state) {
  const std::size_t n = static_cast<std::size_t>(state.range(0)) << 20;
  const std::string payload = PictureFrame(n);
  PlainPeer peer;
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(peer.Port()));
  if (::connect(client, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) state.SkipWithError("no connection");
  while (!peer.TryAccept()) Pump();
  std::string buffer(payload.size(), '\0');
  for (auto _ : state) {
    peer.Send(payload);
    for (std::size_t at = 0; at < buffer.size();) {
      ssize_t got = ::recv(client, buffer.data() + at, buffer.size() - at, MSG_DONTWAIT);
      if (got > 0) at += static_cast<std::size_t>(got);
      else if (got == 0 || errno != EAGAIN) break;
    }
    peer.Sent();
  }
  benchmark::DoNotOptimize(buffer);
  ::close(client);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_PlainLoopbackTcp)->Arg(1)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

// The same peer writing to the sync channel, until the frame's analysis has ended.
void BM_PlainPeerFrameAnalysed(benchmark::State& state) {
  const std::string frame = PictureFrame(static_cast<std::size_t>(state.range(0)) << 20);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/snapquil-bench-bus", 1);
  PlainPeer peer;
  gMode = 0;
  auto socket = std::make_shared<TCPSyncClass>();
  gTCPSync = socket;
  socket->Address = "127.0.0.1";
  socket->Port = peer.Port();
  socket->Connect();
  while (!peer.TryAccept() || !socket->IsConnected()) Pump();
  for (auto _ : state) {
    uint64_t before = socket->mFramesReceived;
    peer.Send(frame);
    while (socket->mFramesReceived == before) Pump();
    while (platform::RunningThreadCount() > 0) Pump();
    gCpt.clear();  // nothing pastes here
    peer.Sent();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
  socket->Disconnect();
  gTCPSync.reset();
}
BENCHMARK(BM_PlainPeerFrameAnalysed)->Arg(1)->Arg(10)->Arg(32)->Unit(benchmark::kMillisecond);

// The analysis alone, on a frame already in memory, as the receiving job runs it.
void BM_AnalyseTenMegabyteFrame(benchmark::State& state) {
  const std::string frame = PictureFrame(10u << 20);
  for (auto _ : state) {
    state.PauseTiming();
    auto job = std::make_shared<RecieveDataThread>(frame);
    state.ResumeTiming();
    job->Start();
    job.reset();
    while (platform::RunningThreadCount() > 0) Pump();
    gCpt.clear();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_AnalyseTenMegabyteFrame)->Unit(benchmark::kMillisecond);

// The parse alone, on a frame already in memory.
void BM_ParseTenMegabyteFrame(benchmark::State& state) {
  const std::string frame = PictureFrame(10u << 20);
  for (auto _ : state) {
    auto tree = GetSnapquilBplist(CheckSnapquilRecieveData(frame));
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_ParseTenMegabyteFrame)->Unit(benchmark::kMillisecond);

void BM_ReassembleTenMegabytes(benchmark::State& state) {
  const std::string frame = PictureFrame(10u << 20);
  for (auto _ : state) {
    FrameReader r;
    std::vector<std::string> out;
    for (std::size_t at = 0; at < frame.size(); at += 65536)
      r.Feed(std::string_view(frame).substr(at, 65536), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_ReassembleTenMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace
