// Grey and quarter turns of a 4000 x 3000 picture clip, from the clip menu's command until the
// program is quiet (the result in the list and painted, the clip file written), against the bare
// command of the picture libraries on the same file in the same run: Grayscale of a PNG clip
// against "gm convert -colorspace gray", Grayscale of a JPEG clip against "jpegtran -grayscale",
// Rotate 90 of a 4:4:4 and of a 4:2:0 JPEG clip against "jpegtran -rotate 90". Each should take
// at most 1.3 times its anchor (counter "ratio"), and the program's resident memory should grow by
// at most twice the decoded picture meanwhile (counter "memory_ratio": growth of the peak over
// 4000 x 3000 x 4 bytes; "anchor_peak_mb" is the anchor's whole peak, for comparison). The
// counters are medians over the iterations; "bytes" is the size of our result, "anchor_bytes" that
// of the anchor's.
#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "core/clip_store.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "link/activation.h"
#include "platform/picture.h"
#include "platform/picture_codecs.h"
#include "platform/picture_qt.h"
#include "platform/thread.h"
#include "tests/support/core_state_reset.h"
#include "ui/main/sync_win.h"

extern char** environ;

namespace {

using namespace SnapquilModule;
using Clock = std::chrono::steady_clock;

constexpr int kW = 4000, kH = 3000;
constexpr double kDecodedMb = kW * double(kH) * 4 / (1 << 20);

// A picture about as busy as a photograph: smooth gradients, edges, and grain in every channel, so
// that the codecs do the work a camera's picture gives them (a JPEG of a few MB at quality 90).
const std::vector<unsigned char>& Rgb() {
  static std::vector<unsigned char> rgb = [] {
    std::vector<unsigned char> v(std::size_t(kW) * kH * 3);
    unsigned seed = 12345;
    auto grain = [&seed] {
      seed = seed * 1103515245 + 12345;
      return int((seed >> 16) % 25) - 12;
    };
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        unsigned char* p = &v[(std::size_t(y) * kW + x) * 3];
        const int base[3] = {(x * 255) / kW, ((x / 40 + y / 40) % 2) ? 200 : 60, (y * 255) / kH};
        for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(std::clamp(base[c] + grain(), 0, 255));
      }
    return v;
  }();
  return rgb;
}

std::string Png() {
  QImage img(Rgb().data(), kW, kH, kW * 3, QImage::Format_RGB888);
  return platform::EncodePicture(*platform::FromQImage(img.convertToFormat(QImage::Format_RGB32)),
                                 platform::PictureFormat::PNG);
}

std::string Jpeg(int subsampling) {
  tjhandle h = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(h, Rgb().data(), kW, 0, kH, TJPF_RGB, &out, &size, subsampling, 90, 0);
  std::string b(reinterpret_cast<char*>(out), size);
  tjFree(out);
  tjDestroy(h);
  return b;
}

std::string Folder() {
  static std::string folder = [] {
    char name[] = "/tmp/transform-bench-XXXXXX";
    return std::string(mkdtemp(name) ? name : "/tmp");
  }();
  return folder;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

long FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? long(in.tellg()) : -1;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

pid_t Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

bool Succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// The anchor command's wall time in milliseconds (-1 when it failed).
double TimeCommand(const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t pid = Spawn(args);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !Succeeded(status)) return -1;
  return Ms(Clock::now() - start);
}

// The anchor command's peak resident size in MiB, read from its status while it runs (the exit
// figure of a spawned child counts the parent's pages it started from).
double PeakOfCommand(const std::vector<std::string>& args) {
  const pid_t pid = Spawn(args);
  if (pid < 0) return -1;
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  long peak = 0;
  int code = 0;
  while (waitpid(pid, &code, WNOHANG) == 0) {
    std::ifstream in(status);
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmHWM:", 0) == 0) peak = std::max(peak, std::atol(line.c_str() + 6));
    usleep(500);
  }
  return Succeeded(code) ? peak / 1024.0 : -1;
}

long StatusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return -1;
}

// Resets the peak resident size to the present one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

SyncWin& Window() {
  static SyncWin* window = nullptr;
  if (window) return *window;
  setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
  ResetState();
  gPlaySound = false;
  window = &SyncWin::Get();
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  StartDataSaving(0);
  return *window;
}

bool Quiet() { return !SnapquilDataUnsaved() && !AddsPending() && platform::RunningThreadCount() == 0; }

void Settle() {
  for (int i = 0; i < 100000 && !Quiet(); ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
  QApplication::processEvents();
}

struct Case {
  std::string bytes, type, caption;
  std::vector<std::string> anchor;  // {in} and {out} stand for the files
  std::string ext;
};

// One clip of the bytes in the list, shown and painted, as the user sees it before the command.
void ShowClip(SyncWin& w, const Case& c) {
  gData = {std::make_shared<DataClass>(DataValue{}, c.bytes, "", "", "", c.type)};
  gUndoDataClass.reset();
  SnapquilDataStore(false);
  w.ListD->Refresh(true);
  Settle();
}

void Run(benchmark::State& state, const Case& c) {
  SyncWin& w = Window();
  const std::string in = Folder() + "/in." + c.ext, out = Folder() + "/out." + c.ext;
  WriteFile(in, c.bytes);
  std::vector<std::string> args;
  for (const std::string& a : c.anchor) args.push_back(a == "{in}" ? in : a == "{out}" ? out : a);
  std::vector<double> ours, anchor, memory, anchorMemory;
  long bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ShowClip(w, c);
    malloc_trim(0);  // freed memory goes back, so that the growth counts what the command needs
    const long before = StatusKb("VmRSS:");
    ResetPeak();
    state.ResumeTiming();
    const auto start = Clock::now();
    w.DoDataTransform(0, c.caption);
    Settle();
    ours.push_back(Ms(Clock::now() - start));
    state.PauseTiming();
    memory.push_back((StatusKb("VmHWM:") - before) / 1024.0);
    if (gData.empty() || gData[0]->mStrPic == c.bytes) state.SkipWithError("no result");
    else bytes = long(gData[0]->mStrPic.size());
    anchor.push_back(TimeCommand(args));
    anchorMemory.push_back(PeakOfCommand(args));
    state.ResumeTiming();
  }
  const double o = Median(ours), a = Median(anchor);
  state.counters["ours_ms"] = o;
  state.counters["anchor_ms"] = a;
  state.counters["ratio"] = a > 0 ? o / a : 0;
  state.counters["peak_growth_mb"] = Median(memory);
  state.counters["memory_ratio"] = Median(memory) / kDecodedMb;
  state.counters["anchor_peak_mb"] = Median(anchorMemory);
  state.counters["bytes"] = double(bytes);
  state.counters["anchor_bytes"] = double(FileSize(out));
}

void BM_GrayscalePngClip(benchmark::State& state) {
  static const Case c{Png(), "PNGf", "Grayscale", {"gm", "convert", "{in}", "-colorspace", "gray", "{out}"}, "png"};
  Run(state, c);
}
BENCHMARK(BM_GrayscalePngClip)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_GrayscaleJpegClip(benchmark::State& state) {
  static const Case c{Jpeg(TJSAMP_420), "JPEG", "Grayscale", {"jpegtran", "-grayscale", "-outfile", "{out}", "{in}"}, "jpg"};
  Run(state, c);
}
BENCHMARK(BM_GrayscaleJpegClip)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

void BM_Rotate90Jpeg444Clip(benchmark::State& state) {
  static const Case c{Jpeg(TJSAMP_444), "JPEG", "Rotate 90", {"jpegtran", "-rotate", "90", "-outfile", "{out}", "{in}"}, "jpg"};
  Run(state, c);
}
BENCHMARK(BM_Rotate90Jpeg444Clip)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

void BM_Rotate90Jpeg420Clip(benchmark::State& state) {
  static const Case c{Jpeg(TJSAMP_420), "JPEG", "Rotate 90", {"jpegtran", "-rotate", "90", "-outfile", "{out}", "{in}"}, "jpg"};
  Run(state, c);
}
BENCHMARK(BM_Rotate90Jpeg420Clip)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

}  // namespace
