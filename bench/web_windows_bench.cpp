// The compose window filled for a picture clip of 6000 x 4000 pixels with transparency (its PNG
// bytes, as the clip store holds them, and its decoded picture): the upload file written and the
// 150 x 150 preview drawn over the pattern. Beside it, in the same run, Qt's own decode of the same
// PNG bytes scaled to the preview's size. SetTweetData should take at most 1.5 times as long.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/picture_codecs.h"
#include "web/tweet_win.h"

namespace {

const std::string& ClipBytes() {
  static const std::string bytes = [] {
    QImage img(6000, 4000, QImage::Format_ARGB32);
    QPainter p(&img);
    for (int y = 0; y < 4000; y += 250)
      for (int x = 0; x < 6000; x += 250)
        p.fillRect(x, y, 250, 250, QColor((x / 25) & 255, (y / 17) & 255, ((x + y) / 40) & 255, (x / 250) % 2 ? 255 : 90));
    p.end();
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return std::string(out.constData(), static_cast<size_t>(out.size()));
  }();
  return bytes;
}

// The upload folder goes below a scratch runtime folder of this run.
void ScratchRuntime() {
  static bool done = false;
  if (done) return;
  done = true;
  const std::string dir = std::filesystem::temp_directory_path().string() + "/snapquil-bench-" + std::to_string(getpid());
  static std::string kept;
  kept = dir;
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(kept, ec);
  });
}

void BM_SetTweetDataLargePng(benchmark::State& state) {
  ScratchRuntime();
  const std::string& bytes = ClipBytes();
  platform::PicturePtr picture = platform::DecodePicture(bytes, platform::PictureFormat::PNG);
  TweetWin w;
  for (auto _ : state) {
    w.SetTweetData("title", picture, bytes, "PNGf");
    benchmark::DoNotOptimize(w.piccv->Backdrop());
  }
  if (!w.mPicFile) state.SkipWithError("no upload file was written");
}
BENCHMARK(BM_SetTweetDataLargePng)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QtDecodeAndScale(benchmark::State& state) {
  const std::string& bytes = ClipBytes();
  for (auto _ : state) {
    QImage img = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
    benchmark::DoNotOptimize(img.scaled(150, 150, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
}
BENCHMARK(BM_QtDecodeAndScale)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
