// One received message of about 200 KB whose 80 items all name one highly compressed picture of
// 8000 x 8000 pixels (61 Mi pixels, 244 MiB decoded): from the peer's write through the analysis
// and the paste queue until the queue is empty. Reported: the longest gap of a 5 ms timer on the
// event loop (max_stall_ms, the target is below 100), the growth of the peak resident size
// (peak_rss_mb), the pixels the queued paste jobs decode to (queued_mpixels) and the jobs queued.
// Nothing is pressed: the benchmark runs without a display.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/support/loopback_sync.h"
#include "bench/support/picture_data.h"
#include "core/clip_paste.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "platform/thread.h"
#include "tests/support/core_state_reset.h"

using namespace SnapquilModule;
using benchpictures::BigEndian;
using benchpictures::OneColourPng;

namespace {

const bool kNoDisplay = [] {
  unsetenv("DISPLAY");
  return true;
}();

// A clip message of `items` items that all refer to one data object, as a sender may write it.
std::string SharedPictureMessage(const std::string& picture, int items) {
  std::vector<std::string> objects;
  auto ascii = [](const std::string& s) { return static_cast<char>(0x50 + s.size()) + s; };
  // In the order a standard writer uses: the first item, its key and the data, then the others.
  const int key = 12, data = 13;
  objects.push_back("\xD1\x01\x02");                               // 0 {"1": clip}
  objects.push_back(ascii("1"));                                   // 1
  objects.push_back("\xD4\x03\x04\x05\x06\x07\x08\x09\x0A");       // 2 the clip
  objects.push_back(ascii("title"));                               // 3
  objects.push_back(ascii("oid"));                                 // 4
  objects.push_back(ascii("items"));                               // 5
  objects.push_back("\x5C" "creationDate");                        // 6
  objects.push_back(ascii(""));                                    // 7
  objects.push_back("\x5F\x10\x24" "0F30F517-9A39-58A3-A861-8A7D82803971");  // 8
  std::string array = "\xAF\x10" + std::string(1, static_cast<char>(items)) + "\x0B";
  for (int i = 1; i < items; ++i) array += static_cast<char>(data + i);
  objects.push_back(array);                                        // 9
  objects.push_back("\x33" + std::string("\x41\xB5\x78\xE6\x40\x00\x00\x00", 8));  // 10
  const std::string item = std::string("\xD1") + static_cast<char>(key) + static_cast<char>(data);
  objects.push_back(item);                                         // 11
  objects.push_back("\x59" "imageData");                           // 12
  objects.push_back("\x4F\x12" + BigEndian(picture.size(), 4) + picture);  // 13
  for (int i = 1; i < items; ++i) objects.push_back(item);
  std::string body = "bplist00", table;
  for (const std::string& o : objects) {
    table += BigEndian(body.size(), 4);
    body += o;
  }
  std::string trailer = std::string(6, '\0') + "\x04\x01" + BigEndian(objects.size(), 8) + BigEndian(0, 8) +
                        BigEndian(body.size(), 8);
  std::string list = body + table + trailer;
  std::string length;
  for (int i = 0; i < 4; ++i) length += static_cast<char>(list.size() >> (8 * i) & 0xFF);
  return std::string("\0HTP", 4) + length + list;
}

long StatusKb(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

void BM_OnePictureNamedByEightyItems(benchmark::State& state) {
  const std::string frame = SharedPictureMessage(OneColourPng(8000), 80);
  for (auto _ : state) {
    ResetState();
    gClipPasteTimer = std::make_shared<ClipPasteTimer>();
    LoopbackSync link;
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long rssBefore = StatusKb("VmRSS:");
    QElapsedTimer since;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, since.restart());
    });
    int64_t queuedPixels = 0;
    std::size_t jobs = 0;
    since.start();
    tick.start();
    link.peer->write(frame.data(), static_cast<qint64>(frame.size()));
    QElapsedTimer all;
    all.start();
    bool seenQueue = false;
    while (all.elapsed() < 120000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (!seenQueue && !gCpt.empty() && platform::RunningThreadCount() == 0) {
        seenQueue = true;
        jobs = gCpt.size();
        for (const auto& j : gCpt) queuedPixels += j->mPixels;
      }
      if (link.socket->mFramesReceived > 0 && seenQueue && gCpt.empty() && !AddsPending() &&
          platform::RunningThreadCount() == 0)
        break;
    }
    tick.stop();
    state.counters["max_stall_ms"] = static_cast<double>(longest);
    state.counters["peak_rss_mb"] = static_cast<double>(StatusKb("VmHWM:") - rssBefore) / 1024.0;
    state.counters["queued_mpixels"] = static_cast<double>(queuedPixels) / (1 << 20);
    state.counters["jobs"] = static_cast<double>(jobs);
    state.counters["frame_kb"] = static_cast<double>(frame.size()) / 1024.0;
    link.socket->Disconnect();
    gTCPSync.reset();
    gClipPasteTimer.reset();
  }
}
BENCHMARK(BM_OnePictureNamedByEightyItems)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
