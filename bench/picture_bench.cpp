// PNG encode and decode of a picture of about 1 MB of pixels (512 x 512, 32 bits).
#include <benchmark/benchmark.h>

#include "platform/picture.h"
#include "platform/picture_codecs.h"

namespace {

// The pixels depend only on x and y, so all the benchmarks here work on equal input. The masks
// wrap each channel at 256: at x = 3, y = 200 blue is 600 & 255 = 88.
platform::PicturePtr Sample() {
  auto p = platform::Picture::New(512, 512, 32);
  auto s = p->RGBSurface();
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) s->SetPixel(x, y, platform::RGB(x & 255, y & 255, (x * y) & 255));
  return p;
}

void BM_PngEncode(benchmark::State& state) {
  auto p = Sample();
  for (auto _ : state) benchmark::DoNotOptimize(platform::EncodePicture(*p, platform::PictureFormat::PNG));
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond);

void BM_PngDecode(benchmark::State& state) {
  // Encoded once ahead of the loop, so the measured time is decoding alone.
  std::string bytes = platform::EncodePicture(*Sample(), platform::PictureFormat::PNG);
  for (auto _ : state) benchmark::DoNotOptimize(platform::DecodePicture(bytes, platform::PictureFormat::PNG));
}
BENCHMARK(BM_PngDecode)->Unit(benchmark::kMillisecond);

void BM_PsdEncodeDecode(benchmark::State& state) {
  auto p = Sample();
  // Each iteration times both directions together, and the decode call names no format, unlike the
  // PNG one.
  for (auto _ : state)
    benchmark::DoNotOptimize(platform::DecodePicture(platform::EncodePicture(*p, platform::PictureFormat::PSD)));
}
BENCHMARK(BM_PsdEncodeDecode)->Unit(benchmark::kMillisecond);

}  // namespace
