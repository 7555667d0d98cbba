// The sync channel on loopback against a raw loopback TCP transfer of the same bytes in the same
// run: a small clip frame, and picture frames of 1 to 32 MB from a peer's write to the frame
// handed to analysis and on to the analysed message; the reassembly of a 10 MB frame from 64 KiB
// reads. Compare bytes per second of BM_SyncFrame*/N and BM_RawLoopbackTcp/N: the channel's cost
// per byte should stay flat across the sizes (no cliff of fresh pages) and close to the raw one.
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>

#include "bench/support/bench_data.h"
#include "bench/support/loopback_sync.h"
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
