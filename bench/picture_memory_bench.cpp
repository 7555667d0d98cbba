// Pictures kept by the program, against the budget of held pictures (clip/picture_cache.h).
//
// Memory: the resident growth after importing a folder of 50 photos of 12 megapixels, and after
// receiving 20 clips of 8000 x 8000 (each pasted as it arrives). Target: each growth within the
// budget plus the encoded bytes. Counters: rss_mb (growth once all is done), peak_rss_mb (growth at
// the peak), budget_mb, encoded_mb (the pictures' file bytes), kept_mb (the bytes the clips keep:
// the message, and the picture bytes where they are not a part of it), held_mb (the pictures held),
// ratio_encoded = rss / (budget + encoded), ratio_kept = rss / (budget + kept).
//
// First paint of the main window's list over a store of the same 50 photos read back from a clip
// file, until every visible row shows its thumbnail (first_paint_ms); beside it, in the same run,
// the anchor: what a paint did before thumbnails were made aside, each visible row's bytes decoded
// and its thumbnail scaled on the event loop, one after the other (anchor_ms). Target: ratio at
// most 2.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/loopback_sync.h"
#include "bench/support/picture_data.h"
#include "clip/data_class.h"
#include "clip/picture_cache.h"
#include "core/clip_paste.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "core/folder_import.h"
#include "link/activation.h"
#include "platform/files.h"
#include "platform/picture_qt.h"
#include "platform/streams.h"
#include "platform/thread.h"
#include "sync/clip_message.h"
#include "tests/support/core_state_reset.h"
#include "ui/main/clip_list_thumbs.h"
#include "ui/main/sync_win.h"

namespace {

using namespace SnapquilModule;

constexpr int kPhotos = 50, kPhotoW = 4000, kPhotoH = 3000;
constexpr int kReceived = 20, kReceivedSide = 8000;
constexpr double kMiB = 1 << 20;

std::string gScratch;

const std::string& Scratch() {
  if (gScratch.empty()) {
    gScratch = std::filesystem::temp_directory_path() / ("picture-memory-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(gScratch + "/home");
    std::filesystem::create_directories(gScratch + "/photos");
    setenv("XDG_CONFIG_HOME", (gScratch + "/home").c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(gScratch); });
  }
  return gScratch;
}

// The photos, made once per run; also written to the folder the import reads.
const std::vector<std::string>& Photos() {
  static const std::vector<std::string> photos = [] {
    std::vector<std::string> v;
    for (int i = 0; i < kPhotos; ++i) {
      v.push_back(benchpictures::Photo(i, kPhotoW, kPhotoH));
      char name[32];
      std::snprintf(name, sizeof name, "/photos/photo%02d.jpg", i);
      std::ofstream(Scratch() + name, std::ios::binary) << v.back();
    }
    return v;
  }();
  return photos;
}

long StatusKb(const char* field) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// Resident bytes now, freed heap blocks given back first.
double ResidentMiB() {
  malloc_trim(0);
  return static_cast<double>(StatusKb("VmRSS:")) / 1024.0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
double PeakMiB() { return static_cast<double>(StatusKb("VmHWM:")) / 1024.0; }

void RunUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool Idle() { return !AddsPending() && platform::RunningThreadCount() == 0; }

void Report(benchmark::State& state, double before, double encoded, double peak) {
  // At rest: pictures released just now are let go by the budget's next look.
  RunUntil([] { return false; }, 1500);
  const double rss = ResidentMiB() - before;
  double kept = 0;
  // Bytes held once: picture bytes that are a part of the message are counted with it.
  for (const auto& clip : gData)
    kept += static_cast<double>(clip->mRaw.size() + (clip->mRaw.Holds(clip->mStrPic) ? 0 : clip->mStrPic.size()));
  kept /= kMiB;
  const double budget = static_cast<double>(clip_pictures::Budget()) / kMiB;
  state.counters["rss_mb"] = rss;
  state.counters["peak_rss_mb"] = peak - before;
  state.counters["budget_mb"] = budget;
  state.counters["encoded_mb"] = encoded;
  state.counters["kept_mb"] = kept;
  state.counters["held_mb"] = static_cast<double>(clip_pictures::HeldBytes()) / kMiB;
  state.counters["ratio_encoded"] = rss / (budget + encoded);
  state.counters["ratio_kept"] = rss / (budget + kept);
  state.counters["clips"] = static_cast<double>(gData.size());
}

void BM_ImportFiftyPhotos(benchmark::State& state) {
  Photos();
  double encoded = 0;
  for (const auto& p : Photos()) encoded += static_cast<double>(p.size()) / kMiB;
  for (auto _ : state) {
    ResetState();
    gPlaySound = false;
    gAutoSend = false;
    const double before = ResidentMiB();
    ResetPeak();
    StartImportFromFolder(platform::FolderItem::FromPath(Scratch() + "/photos"));
    RunUntil(Idle, 300000);
    const double peak = PeakMiB();
    Report(state, before, encoded, peak);
    gData.clear();
    ResetState();
  }
}
BENCHMARK(BM_ImportFiftyPhotos)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReceiveTwentyLargeClips(benchmark::State& state) {
  std::vector<std::string> frames;
  double encoded = 0;
  for (int i = 0; i < kReceived; ++i) {
    const char rgb[3] = {static_cast<char>(10 * i), 0x64, static_cast<char>(0xC8 - i)};
    const std::string png = benchpictures::OneColourPng(kReceivedSide, rgb);
    encoded += static_cast<double>(png.size()) / kMiB;
    frames.push_back(CreateSnapquilRecieveBplistData(1, png, "", "", "received " + std::to_string(i)));
  }
  for (auto _ : state) {
    ResetState();
    gPlaySound = false;
    gAutoSend = false;
    gClipPasteTimer = std::make_shared<ClipPasteTimer>();
    LoopbackSync link;
    const double before = ResidentMiB();
    ResetPeak();
    for (const std::string& f : frames) link.peer->write(f.data(), static_cast<qint64>(f.size()));
    RunUntil([&] { return link.socket->mFramesReceived >= kReceived && gCpt.empty() && Idle(); }, 300000);
    const double peak = PeakMiB();
    link.socket->Disconnect();
    Report(state, before, encoded, peak);
    gTCPSync.reset();
    gClipPasteTimer.reset();
    gData.clear();
    ResetState();
  }
}
BENCHMARK(BM_ReceiveTwentyLargeClips)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The photos as clips read back from a clip file (newest first), as the program starts with them.
std::vector<std::shared_ptr<DataClass>> StoredPhotoClips() {
  static std::string records;
  if (records.empty()) {
    const std::string path = Scratch() + "/records";
    auto out = platform::BinaryStream::Create(platform::FolderItem::FromPath(path));
    for (int i = 0; i < kPhotos; ++i) {
      DataClass clip(DataValue(), Photos()[static_cast<std::size_t>(i)], "", "photo " + std::to_string(i), "", "");
      clip.Write(*out);
    }
    out->Close();
    std::ifstream f(path, std::ios::binary);
    records.assign(std::istreambuf_iterator<char>(f), {});
  }
  auto in = platform::BinaryStream::FromBytes(records);
  std::vector<std::shared_ptr<DataClass>> clips;
  for (int i = 0; i < kPhotos; ++i) clips.push_back(std::make_shared<DataClass>(*in, 1));
  return clips;
}

// The cells as the window's list paints them, at its own cell size.
QSize CellSize(SyncWin& w) { return QSize(w.ListD->ColumnWidth(0), w.ListD->DefaultRowHeight()); }

void PaintRows(SyncWin& w, int rows) {
  QImage cell(CellSize(w), QImage::Format_RGB32);
  for (int row = 0; row < rows; ++row) {
    QPainter p(&cell);
    auto g = platform::GraphicsForPainter(&p, cell.width(), cell.height());
    benchmark::DoNotOptimize(w.ListD_CellBackgroundPaint(*g, row, 0));
  }
}

void BM_FirstPaintOfStoredPhotos(benchmark::State& state) {
  Photos();
  for (auto _ : state) {
    ResetState();
    gPlaySound = false;
    gData = StoredPhotoClips();
    clip_list::ForgetThumbnails();
    SyncWin& w = SyncWin::Get();
    if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
    const int rows = std::min(w.ListD->VisibleRows(), kPhotos);

    // The anchor: each visible row's bytes decoded and its thumbnail scaled, one after the other.
    QElapsedTimer anchor;
    anchor.start();
    for (int row = 0; row < rows; ++row) {
      const DataClass& clip = *gData[static_cast<std::size_t>(row)];
      auto picture = DataClass::DecodePictureBytes(clip.mStrPic, clip.mFileType);
      benchmark::DoNotOptimize(clip_list::MakeThumbnail(picture, CellSize(w).width(), CellSize(w).height()));
    }
    const double anchorMs = static_cast<double>(anchor.nsecsElapsed()) / 1e6;

    QElapsedTimer t;
    t.start();
    PaintRows(w, rows);
    RunUntil([] { return clip_list::ThumbnailsPending() == 0; }, 60000);
    PaintRows(w, rows);
    const double paintMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    int shown = 0;
    for (int row = 0; row < rows; ++row)
      shown += clip_list::ThumbnailFor(gData[static_cast<std::size_t>(row)], CellSize(w).width(),
                                       CellSize(w).height()) != nullptr;

    state.counters["first_paint_ms"] = paintMs;
    state.counters["anchor_ms"] = anchorMs;
    state.counters["ratio"] = paintMs / anchorMs;
    state.counters["rows"] = rows;
    state.counters["rows_shown"] = shown;
    state.counters["cell_width"] = CellSize(w).width();
    w.Close();
    QApplication::processEvents();
    SyncWin::Existing();
    gData.clear();
  }
}
BENCHMARK(BM_FirstPaintOfStoredPhotos)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
