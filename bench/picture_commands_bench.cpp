// The picture commands on a 64-megapixel picture (8000 x 8000), each started as the user starts it
// (the clip menu's item, the row's preview, the clipboard watcher's pass), the event loop running
// until the command is done, with a 10 ms probe timer: counter "gap_ms" is the longest time
// between two of its beats (from the start to the first, from the last to the end included), the
// time the program stood still (the preview pane, and the preview window of a double click, shown;
// the clip menu's commands; another program's picture read by the watcher's pass and by Paste).
// Every command should leave no gap above 250 ms. The clip holds
// only its bytes when a command starts, as one let go within the picture budget or read from the
// clip file does. Beside them, in the same run, the anchors: one decode of the picture's bytes and
// one Rotate 90 run in place on the main context (where a command that decodes used to hold the
// event loop for the whole of it: "gap_ms" there is that hold).
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/support/picture_data.h"
#include "clip/data_class.h"
#include "clip/picture_cache.h"
#include "core/clipboard_watcher.h"
#include "core/core_state.h"
#include "core/data_add.h"
#include "imaging/preview_win.h"
#include "imaging/processing_module.h"
#include "link/activation.h"
#include "link/link_objects.h"
#include "platform/file_dialog.h"
#include "platform/message_dialog.h"
#include "platform/picture_codecs.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "plugins/picture_ops.h"
#include "sync/group_message.h"
#include "tests/support/core_state_reset.h"
#include "tests/support/loop_gap_probe.h"
#include "ui/commands/command_line.h"
#include "ui/commands/command_registry.h"
#include "ui/main/sync_win.h"
#include "web/tweet_win.h"

namespace {

using namespace SnapquilModule;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 8000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Folder() {
  static std::string folder = [] {
    char name[] = "/tmp/picture-commands-bench-XXXXXX";
    return std::string(mkdtemp(name) ? name : "/tmp");
  }();
  return folder;
}

const std::string& Png() {
  static const std::string bytes = benchpictures::OneColourPng(kSide);
  return bytes;
}
const std::string& OtherPng() {
  static const std::string bytes = benchpictures::OneColourPng(kSide, "\xc8\x64\x1e");
  return bytes;
}
// The same picture with its colour transparent (a tRNS chunk after the header): it has a mask.
const std::string& TransparentPng() {
  static const std::string bytes = [] {
    const std::string chunk = std::string("tRNS") + std::string("\x00\x1e\x00\x64\x00\xc8", 6);
    std::string png = Png();
    png.insert(33, benchpictures::BigEndian(6, 4) + chunk + benchpictures::BigEndian(benchpictures::Crc32(chunk), 4));
    return png;
  }();
  return bytes;
}
const std::string& Jpeg() {
  static const std::string bytes = benchpictures::Photo(0, kSide, kSide);
  return bytes;
}

SyncWin& Window() {
  static bool made = false;
  if (!made) {
    made = true;
    setenv("XDG_CONFIG_HOME", Folder().c_str(), 1);
    ResetState();
    gPlaySound = false;
    gAutoSend = false;
    gClipCheck = true;
    gActivated = true;
    platform::SetFileDialogTestResponder([](const std::string&, const std::string&, const std::string&) {
      return Folder() + "/out";
    });
    platform::MessageDialog::SetTestResponder(
        [](const platform::MessageDialog&) { return platform::MessageDialog::CancelChosen; });
  }
  SyncWin& w = SyncWin::Get();
  StopCheckTimer();
  if (gActivationTimer) gActivationTimer->SetMode(platform::Timer::ModeOff);
  if (gClipboardTimer) gClipboardTimer->SetMode(platform::Timer::ModeOff);
  return w;
}

// The event loop runs until done holds.
void RunUntil(const std::function<bool()>& done) {
  if (done()) return;
  QEventLoop loop;
  QTimer check;
  check.setInterval(1);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start();
  loop.exec();
}

bool Quiet() { return !clip_commands::Busy() && !AddsPending() && platform::RunningThreadCount() == 0; }

// Another program's picture on the clipboard, offered as PNG bytes.
void OfferOnClipboard(const std::string& png) {
  auto* data = new QMimeData;
  data->setImageData(QImage(1, 1, QImage::Format_RGB32));
  data->setData("image/png", QByteArray(png.data(), static_cast<qsizetype>(png.size())));
  QGuiApplication::clipboard()->setMimeData(data);
}

// A clip of the bytes that holds only them, as one read from the clip file does.
std::shared_ptr<DataClass> ClipOfBytes(const std::string& bytes, const std::string& type) {
  auto clip = std::make_shared<DataClass>(DataValue{}, bytes, "", "shot", "", type);
  const int64_t budget = clip_pictures::Budget();
  clip_pictures::SetBudget(0);
  clip_pictures::SetBudget(budget);
  return clip;
}

void Choose(SyncWin& w, ClipCommand command) {
  w.mSelListIndex = 0;
  w.mMenuClip.reset();
  w.DoListContext(CommandItem(command));
}

struct Case {
  std::function<void(SyncWin&)> prepare;  // the store as the command finds it
  std::function<void(SyncWin&)> start;    // the user's action
  std::function<bool()> done = Quiet;
};

void Run(benchmark::State& state, const Case& c) {
  SyncWin& w = Window();
  double longest = 0, total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    gUndoDataClass.reset();
    gData.clear();
    w.ListD->DeleteAllRows();
    c.prepare(w);
    RunUntil(Quiet);
    state.ResumeTiming();
    const auto start = Clock::now();
    testsupport::LoopGapProbe probe(10);
    c.start(w);
    RunUntil(c.done);
    longest = std::max(longest, probe.LongestMs());
    total += Ms(Clock::now() - start);
  }
  state.counters["gap_ms"] = longest;
  state.counters["command_ms"] = total / static_cast<double>(state.iterations());
}

void OnePngClip(SyncWin&) { DataAddData(ClipOfBytes(Png(), "")); }

#define PICTURE_COMMAND(name, ...)                                                       \
  void BM_##name(benchmark::State& state) { Run(state, Case{__VA_ARGS__}); }             \
  BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

PICTURE_COMMAND(Preview, OnePngClip, [](SyncWin& w) {
  w.ListD->SetCell(0, 0, "Showing");
  w.mShowDataNum = 0;
  w.ShowPreview(gData[0], 0);
})
PICTURE_COMMAND(
    PreviewWindow,
    [](SyncWin& w) {
      for (PreviewWin* open : PreviewWin::OpenWindows()) open->Close();
      OnePngClip(w);
      w.ListD->SetCell(0, 0, "Showing");
    },
    [](SyncWin& w) { w.PreviewCV_DoubleClick(0, 0); })
PICTURE_COMMAND(Copy, OnePngClip, [](SyncWin& w) { Choose(w, ClipCommand::Copy); })
PICTURE_COMMAND(Paste, [](SyncWin&) { OfferOnClipboard(Png()); }, [](SyncWin& w) { Choose(w, ClipCommand::Paste); })
PICTURE_COMMAND(Save, OnePngClip, [](SyncWin& w) { Choose(w, ClipCommand::Save); })
PICTURE_COMMAND(Export, OnePngClip, [](SyncWin& w) { Choose(w, ClipCommand::Export); })
PICTURE_COMMAND(
    Ungroup,
    [](SyncWin&) {
      DataAddData(CreateSnapquilBindData({ClipOfBytes(Png(), ""), ClipOfBytes(OtherPng(), "")}, "two"));
      const int64_t budget = clip_pictures::Budget();
      clip_pictures::SetBudget(0);
      clip_pictures::SetBudget(budget);
    },
    [](SyncWin& w) { Choose(w, ClipCommand::Ungroup); })
PICTURE_COMMAND(Rotate90, OnePngClip, [](SyncWin& w) { Choose(w, ClipCommand::Rotate090); })
PICTURE_COMMAND(FlipHorizontal, OnePngClip, [](SyncWin& w) { Choose(w, ClipCommand::FlipHorizontal); })
PICTURE_COMMAND(Grayscale, OnePngClip, [](SyncWin& w) { Choose(w, ClipCommand::Grayscale); })
PICTURE_COMMAND(Rotate90Transparent, [](SyncWin&) { DataAddData(ClipOfBytes(TransparentPng(), "")); },
                [](SyncWin& w) { Choose(w, ClipCommand::Rotate090); })
PICTURE_COMMAND(Rotate90Jpeg, [](SyncWin&) { DataAddData(ClipOfBytes(Jpeg(), "")); },
                [](SyncWin& w) { Choose(w, ClipCommand::Rotate090); })
PICTURE_COMMAND(ToTiff, OnePngClip, [](SyncWin& w) { Choose(w, ClipCommand::ToTIFF); })
PICTURE_COMMAND(ToGif, OnePngClip, [](SyncWin& w) { Choose(w, ClipCommand::ToGIF); })
// The dialogs answer at once as OK does; the passes after it are measured.
PICTURE_COMMAND(
    Scale,
    [](SyncWin& w) {
      ProcessingModule::TheDialogs().DoSizeScale = [](int32_t width, int32_t height) {
        ProcessingModule::gSx = width / 2, ProcessingModule::gSy = height / 2;
        return 1;
      };
      OnePngClip(w);
    },
    [](SyncWin& w) { Choose(w, ClipCommand::SizeScale); })
PICTURE_COMMAND(
    Trim,
    [](SyncWin& w) {
      ProcessingModule::TheDialogs().DoTrimming = [](const platform::PicturePtr& picture) {
        return plugins::TrimMBS(picture, 10, 10, picture->Width() - 20, picture->Height() - 20);
      };
      OnePngClip(w);
    },
    [](SyncWin& w) { Choose(w, ClipCommand::Trimming); })
PICTURE_COMMAND(Post, OnePngClip, [](SyncWin& w) { Choose(w, ClipCommand::PostTwitter); })
PICTURE_COMMAND(
    ClipboardWatcherRead,
    [](SyncWin&) {
      OfferOnClipboard(Png());
      gPrevClipboardHandle = 0;
      if (!gCbt) gCbt = std::make_shared<ClipboardCheckThread>();
    },
    [](SyncWin&) { gCbt->Start(); })

// The anchors, in place on the main context.
void BM_AnchorDecodeInPlace(benchmark::State& state) {
  Window();
  double longest = 0;
  for (auto _ : state) {
    testsupport::LoopGapProbe probe(10);
    benchmark::DoNotOptimize(DataClass::DecodePictureBytes(Png(), "PNGf"));
    longest = std::max(longest, probe.LongestMs());
  }
  state.counters["gap_ms"] = longest;
}
BENCHMARK(BM_AnchorDecodeInPlace)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_AnchorRotate90InPlace(benchmark::State& state) {
  Run(state, Case{OnePngClip, [](SyncWin& w) { w.DoDataTransform(0, CommandCaption(ClipCommand::Rotate090)); }});
}
BENCHMARK(BM_AnchorRotate90InPlace)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
