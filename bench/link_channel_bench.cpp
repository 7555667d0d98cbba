// The sync channel on loopback: a small clip frame and a 10 MB picture frame from a peer's write
// to the frame handed to analysis, and the reassembly of a 10 MB frame from 64 KiB reads.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>
#include <cstdlib>

#include "bench/support/loopback_sync.h"
#include "bench/support/bench_data.h"
#include "core/core_state.h"
#include "link/frame_reader.h"
#include "link/sync_channel.h"
#include "sync/clip_message.h"

using namespace SnapquilModule;

namespace {

std::string Bytes(std::size_t n) { return FillerBytes(n, 7); }

void Transfer(benchmark::State& state, const std::string& frame) {
  LoopbackSync link;
  auto& socket = link.socket;
  QTcpSocket* peer = link.peer;
  for (auto _ : state) {
    uint64_t before = socket->mFramesReceived;
    peer->write(frame.data(), static_cast<qint64>(frame.size()));
    while (socket->mFramesReceived == before) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
  socket->Disconnect();
  gTCPSync.reset();
}

void BM_SmallClipFrameLatency(benchmark::State& state) {
  Transfer(state, CreateSnapquilRecieveBplistData(0, "a short text", "", "", "Memo"));
}
BENCHMARK(BM_SmallClipFrameLatency)->Unit(benchmark::kMicrosecond);

void BM_TenMegabytePictureFrame(benchmark::State& state) {
  Transfer(state, CreateSnapquilRecieveBplistData(1, Bytes(10u << 20), "", "", ""));
}
BENCHMARK(BM_TenMegabytePictureFrame)->Unit(benchmark::kMillisecond);

void BM_ReassembleTenMegabytes(benchmark::State& state) {
  const std::string frame = CreateSnapquilRecieveBplistData(1, Bytes(10u << 20), "", "", "");
  for (auto _ : state) {
    FrameReader r;
    std::vector<std::string> out;
    for (std::size_t at = 0; at < frame.size(); at += 65536) r.Feed(frame.substr(at, 65536), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frame.size()));
}
BENCHMARK(BM_ReassembleTenMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace
