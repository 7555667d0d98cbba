// From a clipboard change to the whole frame at the paired peer, in Sync mode over loopback: the
// watcher's pass (run at once instead of after its 700 ms period), the clip item, the send job
// and the socket write, until the peer has read every byte of the frame.
#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>

#include "bench/support/loopback_sync.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "link/sync_channel.h"
#include "platform/clipboard.h"
#include "platform/picture.h"
#include "platform/regex.h"
#include "tests/support/core_state_reset.h"

using namespace SnapquilModule;

namespace {

// Bytes read by the peer until one whole frame (8-byte header, then the announced length).
bool WholeFrame(const QByteArray& got) {
  if (got.size() < 8) return false;
  uint32_t length = 0;
  std::memcpy(&length, got.constData() + 4, 4);  // little-endian on this machine
  return static_cast<uint64_t>(got.size()) >= 8ull + length;
}

template <class SetBoard>
void ClipToPeer(benchmark::State& state, SetBoard setBoard) {
  ResetState();
  gRegEx = std::make_shared<platform::RegEx>();
  LoopbackSync link;
  auto& socket = link.socket;
  QTcpSocket* peer = link.peer;
  int n = 0;
  for (auto _ : state) {
    setBoard(++n);
    ClipboardCheckPass();
    QByteArray got;
    while (!WholeFrame(got)) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      got += peer->readAll();
    }
    state.PauseTiming();
    gData.clear();  // a growing history would time the duplicate scan instead
    state.ResumeTiming();
  }
  socket->Disconnect();
  gTCPSync.reset();
}

void BM_TextClipToPeer(benchmark::State& state) {
  ClipToPeer(state, [](int n) {
    platform::Clipboard board;
    board.SetText("a text on the clipboard, number " + std::to_string(n));
    board.Close();
  });
}
BENCHMARK(BM_TextClipToPeer)->Unit(benchmark::kMillisecond);

void BM_PictureClipToPeer(benchmark::State& state) {
  ClipToPeer(state, [](int n) {
    auto picture = platform::Picture::New(640, 480 + n % 2);
    platform::Clipboard board;
    board.SetPicture(picture);
    board.Close();
  });
}
BENCHMARK(BM_PictureClipToPeer)->Unit(benchmark::kMillisecond);

}  // namespace
