// Picture clips of 4000 x 3000: the lossless quarter turn of a JPEG clip against the JPEG library's
// transform plus one decode of its output; despeckle against the image library alone; one wheel
// step of the picture view at three ratios against drawing the visible part once.
#include <Magick++.h>
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <memory>
#include <string>
#include <vector>

#include "clip/data_class.h"
#include "imaging/pic_cc.h"
#include "imaging/processing_module.h"
#include "platform/picture.h"
#include "platform/window.h"

namespace {

constexpr int kW = 4000, kH = 3000;

// A picture with smooth areas, edges and some noise, so that the codecs and filters do real work.
const std::vector<unsigned char>& Rgb() {
  static std::vector<unsigned char> rgb = [] {
    std::vector<unsigned char> v(std::size_t(kW) * kH * 3);
    unsigned seed = 12345;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        seed = seed * 1103515245 + 12345;
        unsigned char* p = &v[(std::size_t(y) * kW + x) * 3];
        p[0] = static_cast<unsigned char>((x * 255) / kW);
        p[1] = static_cast<unsigned char>(((x / 40 + y / 40) % 2) ? 200 : 60);
        p[2] = static_cast<unsigned char>((y * 255) / kH ^ ((seed >> 16) & 15));
      }
    return v;
  }();
  return rgb;
}

platform::PicturePtr Picture(bool withMask) {
  auto p = platform::Picture::New(kW, kH, 32);
  auto s = p->RGBSurface();
  const auto& rgb = Rgb();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const unsigned char* c = &rgb[(std::size_t(y) * kW + x) * 3];
      s->SetPixel(x, y, platform::RGB(c[0], c[1], c[2]));
    }
  if (withMask) {
    auto m = p->Mask(true)->RGBSurface();
    for (int y = 0; y < kH; y += 2)
      for (int x = 0; x < kW; ++x) m->SetPixel(x, y, (x / 64) % 2 ? 0xFFFFFF : 0x000000);
  }
  return p;
}

const std::string& Jpeg() {
  static std::string bytes = [] {
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, Rgb().data(), kW, 0, kH, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0);
    std::string b(reinterpret_cast<char*>(out), size);
    tjFree(out);
    tjDestroy(h);
    return b;
  }();
  return bytes;
}

void BM_LosslessRotate90Clip(benchmark::State& state) {
  auto clip = std::make_shared<DataClass>(DataValue{}, Jpeg(), "", "t", "", "JPEG");
  for (auto _ : state) {
    auto result = ProcessingModule::PicTransDirection(clip, "Rotate 90");
    if (!result || !result->GetPicture()) state.SkipWithError("no result");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_LosslessRotate90Clip)->Unit(benchmark::kMillisecond);

void BM_TjTransformAndOneDecode(benchmark::State& state) {
  tjhandle t = tjInitTransform();
  tjhandle d = tjInitDecompress();
  const std::string& src = Jpeg();
  for (auto _ : state) {
    tjtransform xf{};
    xf.op = TJXOP_ROT90;
    xf.options = TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjTransform(t, reinterpret_cast<const unsigned char*>(src.data()), src.size(), 1, &out, &size, &xf, 0) != 0)
      state.SkipWithError("transform");
    // A new picture's pixels, as every decode gives.
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[std::size_t(kW) * kH * 4]);
    if (tjDecompress2(d, out, size, pixels.get(), kH, 0, kW, TJPF_BGRA, 0) != 0) state.SkipWithError("decode");
    tjFree(out);
    benchmark::DoNotOptimize(pixels.get());
  }
  tjDestroy(t);
  tjDestroy(d);
}
BENCHMARK(BM_TjTransformAndOneDecode)->Unit(benchmark::kMillisecond);

void BM_Despeckle(benchmark::State& state) {
  auto p = Picture(false);
  for (auto _ : state) benchmark::DoNotOptimize(ProcessingModule::DoTransDespeckle(p));
}
BENCHMARK(BM_Despeckle)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MagickDespeckleAlone(benchmark::State& state) {
  Magick::InitializeMagick(nullptr);
  auto p = Picture(false);
  // The same pixels as BGRA bytes, as a caller of the library would hold them.
  std::vector<unsigned char> bgra(std::size_t(kW) * kH * 4), out(bgra.size());
  auto s = p->RGBSurface();
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const platform::Color c = s->Pixel(x, y);
      unsigned char* q = &bgra[(std::size_t(y) * kW + x) * 4];
      q[0] = platform::ColorBlue(c), q[1] = platform::ColorGreen(c), q[2] = platform::ColorRed(c), q[3] = 255;
    }
  for (auto _ : state) {
    Magick::Image image(Magick::Geometry(kW, kH), Magick::Color("white"));
    image.modifyImage();
    image.type(Magick::TrueColorType);
    image.read(kW, kH, "BGRA", Magick::CharPixel, bgra.data());
    image.despeckle();
    image.write(0, 0, kW, kH, "BGRA", Magick::CharPixel, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MagickDespeckleAlone)->Unit(benchmark::kMillisecond)->Iterations(2);

// The view in a window of its usual size (a 400 by 400 canvas), a masked picture at the ratio.
struct ViewFixture {
  platform::Window window;
  PicCC* pcc;
  explicit ViewFixture(double ratio) {
    window.SetBounds(0, 0, 415, 415);
    pcc = &window.Add<PicCC>("pcc", 0, 0, 415, 415);
    window.Show();
    auto picture = Picture(true);
    pcc->SetPicture(picture, nullptr, picture->Mask());
    pcc->SetRatio(ratio);
  }
};

void BM_PicCCWheelStep(benchmark::State& state) {
  const double ratio = state.range(0) / 10000.0;
  ViewFixture f(ratio);
  int step = 1;
  for (auto _ : state) {
    f.pcc->MouseWheel(0, 0, step, step);
    step = -step;
  }
}
BENCHMARK(BM_PicCCWheelStep)->Arg(625)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

// The same visible part drawn once into a canvas-sized picture.
void BM_DrawVisiblePartOnce(benchmark::State& state) {
  const double ratio = state.range(0) / 10000.0;
  ViewFixture f(ratio);
  const auto& pic = f.pcc->mPic;
  const int cw = f.pcc->CanvasWidth(), ch = f.pcc->CanvasHeight();
  for (auto _ : state) {
    auto dic = platform::Picture::New(cw, ch, 24);
    dic->Graphics()->DrawPicture(pic, int(-f.pcc->mLeft), int(-f.pcc->mTop), int(f.pcc->mWidth),
                                 int(f.pcc->mHeight), 0, 0, pic->Width(), pic->Height());
    benchmark::DoNotOptimize(dic);
  }
}
BENCHMARK(BM_DrawVisiblePartOnce)->Arg(625)->Arg(10000)->Arg(40000)->Unit(benchmark::kMicrosecond);

}  // namespace
