// The filter window on a 4000 x 3000 picture: each library operation at its start values, one
// update cycle (new image, fill, operation, copy out) against the image library alone with the same pixels
// and numbers; contrast and channel remapping against one plain table pass over the same pixels;
// and a drag through the window itself (40 changes 25 ms apart) with a 10 ms probe timer on the
// event loop: its longest gap should stay under 100 ms, the last value should show within one
// update plus 100 ms, and at most one update should start after the last change.
#include <Magick++.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/filters/adjustments.h"
#include "imaging/filters/brightness_win.h"
#include "imaging/filters/effects.h"
#include "imaging/filters/filter_tables.h"
#include "platform/picture.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "plugins/gm_image.h"
#include "plugins/picture_tones.h"

namespace {

constexpr int kW = 4000, kH = 3000;

const platform::PicturePtr& Source() {
  static platform::PicturePtr p = [] {
    auto pic = platform::Picture::New(kW, kH, 32);
    auto s = pic->RGBSurface();
    unsigned seed = 12345;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        seed = seed * 1103515245 + 12345;
        s->SetPixel(x, y, platform::RGB((x * 255) / kW, ((x / 40 + y / 40) % 2) ? 200 : 60,
                                        ((y * 255) / kH) ^ ((seed >> 16) & 15)));
      }
    return pic;
  }();
  return p;
}

const std::vector<unsigned char>& Bgra() {
  static std::vector<unsigned char> v = [] {
    std::vector<unsigned char> b(std::size_t(kW) * kH * 4);
    auto s = Source()->RGBSurface();
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const platform::Color c = s->Pixel(x, y);
        unsigned char* q = &b[(std::size_t(y) * kW + x) * 4];
        q[0] = platform::ColorBlue(c), q[1] = platform::ColorGreen(c), q[2] = platform::ColorRed(c);
        q[3] = 255;
      }
    return b;
  }();
  return v;
}

// The sliders' start values; shear takes its reset value (15 degrees both ways), as at its start
// value of 50 the library refuses a picture of this size (its pixel limit).
int32_t Start(const char* control, int32_t index) {
  const filters::SliderRow* s = filters::FindSlider(control, index);
  if (s && std::string(control) == "ShearSld") return s->resetValue;
  return s ? s->start : 0;
}

// As the window does: a new working image, the picture written in, the operation, copied out.
void WindowCycle(int32_t effect) {
  plugins::GMImageMBS image(plugins::GMGeometryMBS(kW, kH), plugins::GMColorRGBMBS("White"));
  image.modifyImage();
  image.type(plugins::kGMTrueColorType);
  image.SetPicture(Source(), 0, 0);
  filters::ApplyLibraryEffect(image, effect, Start, 1);
  auto size = image.size();
  benchmark::DoNotOptimize(image.CopyPicture(0, 0, size.width(), size.height()));
}

// The same operations called on the library directly, with the numbers the window passes.
void MagickAlone(Magick::Image& i, int32_t effect) {
  switch (effect) {
    case filters::kEffectGamma: i.gamma(1, 1, 1); break;
    case filters::kEffectLevel: i.level(0, 65535, 1); break;
    case filters::kEffectUnsharpMask: i.unsharpmask(2, 4, 6, 0.02); break;
    case filters::kEffectSharpenValue: i.sharpen(1, 1); break;
    case filters::kEffectOilPaint: i.oilPaint(3); break;
    case filters::kEffectCharcoal: i.charcoal(1, 1); break;
    case filters::kEffectNoiseAdd: i.addNoise(Magick::GaussianNoise); break;
    case filters::kEffectNoiseReduce: i.reduceNoise(3); break;
    case filters::kEffectNoiseMedian: i.medianFilter(3); break;
    case filters::kEffectBlurValue: i.blur(1, 1); break;
    case filters::kEffectBlurGaussian: i.gaussianBlur(1, 1); break;
    case filters::kEffectBlurMotion: i.motionBlur(1, 1, 0); break;
    case filters::kEffectEmboss: i.emboss(1, 1); break;
    case filters::kEffectEdge: i.edge(3); break;
    case filters::kEffectSolarize: i.solarize(50 * 257.0); break;
    case filters::kEffectSpread: i.spread(3); break;
    case filters::kEffectWave: i.wave(25, 150); break;
    case filters::kEffectShear: i.shear(15, 15); break;
    case filters::kEffectSwirl: i.swirl(50); break;
    case filters::kEffectImplode: i.implode(0.5); break;
    default: break;
  }
}

// The library alone: the same pixels read in, the same method and numbers, the pixels written back.
void LibraryCycle(int32_t effect, std::vector<unsigned char>& out) {
  const auto& bgra = Bgra();
  Magick::Image image(Magick::Geometry(kW, kH), Magick::Color("white"));
  image.modifyImage();
  image.type(Magick::TrueColorType);
  image.read(kW, kH, "BGRA", Magick::CharPixel, bgra.data());
  MagickAlone(image, effect);
  out.resize(std::size_t(image.columns()) * image.rows() * 4);
  image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, out.data());
  benchmark::DoNotOptimize(out.data());
}

// Both in turns within one benchmark (the order swapped every time), so a change of the machine's
// load meets both alike. Counters: milliseconds per cycle of each and their ratio.
void BM_WindowAgainstLibrary(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int32_t effect = int32_t(state.range(0));
  Magick::InitializeMagick(nullptr);
  (void)Source();
  (void)Bgra();
  std::vector<unsigned char> out;
  double window = 0, library = 0;
  int turns = 0;
  for (auto _ : state) {
    try {
      for (int k = 0; k < 2; ++k) {
        const auto t0 = Clock::now();
        if ((turns + k) % 2 == 0) WindowCycle(effect);
        else LibraryCycle(effect, out);
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        ((turns + k) % 2 == 0 ? window : library) += took;
      }
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    ++turns;
  }
  if (turns > 0) {
    state.counters["window_ms"] = window / turns;
    state.counters["library_ms"] = library / turns;
    state.counters["ratio"] = library > 0 ? window / library : 0;
  }
  state.SetLabel(filters::CaptionOfEffect(effect));
}

void Effects(benchmark::internal::Benchmark* b) {
  for (int e = filters::kEffectGamma; e <= filters::kEffectImplode; ++e) b->Arg(e);
  b->Unit(benchmark::kMillisecond)->Iterations(4);
}
BENCHMARK(BM_WindowAgainstLibrary)->Apply(Effects);

void BM_ContrastUpdate(benchmark::State& state) {
  (void)Source();  // made before the clock runs
  for (auto _ : state) benchmark::DoNotOptimize(filters::BrightnessResult(Source(), 50, 0, 0));
}
BENCHMARK(BM_ContrastUpdate)->Unit(benchmark::kMillisecond);

void BM_ChannelRemapUpdate(benchmark::State& state) {
  const bool swap[3][3] = {{false, false, true}, {false, true, false}, {true, false, false}};
  (void)Source();
  for (auto _ : state) benchmark::DoNotOptimize(filters::RGBConvertResult(Source(), swap));
}
BENCHMARK(BM_ChannelRemapUpdate)->Unit(benchmark::kMillisecond);

// One plain table look-up pass over the same pixels, into a buffer of their size.
void BM_PlainTablePass(benchmark::State& state) {
  const auto table = plugins::ContrastTableMBS(0.5);
  const auto& in = Bgra();
  std::vector<unsigned char> out(in.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = table.value[in[i]];
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_PlainTablePass)->Unit(benchmark::kMillisecond);

// A drag: 40 changes of one slider 25 ms apart in the open window, then updates alone for the
// last value (one update's time: the median of three, as a single update of the library's
// operations varies by a fifth from run to run). Counters in milliseconds: the longest gap between
// two ticks of a 10 ms timer from the first change until the last value shows, the time from the
// last change until it shows, of which the wait until the last update started, one update alone,
// and the updates started after the last change.
void BM_WindowDrag(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const int32_t effect = int32_t(state.range(0));
  struct Drag {
    const char* control;
    int from, step;
  };
  const Drag drag = effect == filters::kEffectOilPaint       ? Drag{"oilPaintSld", 10, 1}
                    : effect == filters::kEffectBlurGaussian ? Drag{"sharpenValueSld", 10, 1}
                    : effect == filters::kEffectModulate     ? Drag{"modulateSld", 60, 2}
                                                             : Drag{"cntSld", 0, 3};
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  double maxGap = 0, lastToShown = 0, waited = 0, alone = 0, startsAfter = 0;
  for (auto _ : state) {
    BrightnessWin window;
    std::vector<Clock::time_point> ticks;
    bool probing = false;
    platform::Timer probe([&] {
      if (probing) ticks.push_back(Clock::now());
    });
    probe.SetPeriod(10);
    probe.SetMode(platform::Timer::ModeMultiple);
    auto driver = std::make_shared<platform::FunctionThread>([&] {
      auto idle = [&window] { return window.Visible() && !window.Updating() && window.UpdateCount() > 0; };
      while (!idle()) platform::Thread::Sleep(5);
      platform::Slider* slider = window.Slider(drag.control, 0);
      probing = true;
      ticks.push_back(Clock::now());
      Clock::time_point last;
      int64_t startsAtLast = 0;
      for (int i = 0; i < 40; ++i) {
        slider->SetValue(drag.from + i * drag.step);
        last = Clock::now();
        startsAtLast = window.UpdatesStarted();
        if (i < 39) platform::Thread::Sleep(25);
      }
      Clock::time_point lastStart = last;
      while (window.Updating()) {
        if (lastStart == last && window.UpdatesStarted() > startsAtLast) lastStart = Clock::now();
        platform::Thread::Sleep(1);
      }
      const auto shown = Clock::now();
      probing = false;
      lastToShown = ms(shown - last);
      waited = ms(lastStart - last);
      startsAfter = double(window.UpdatesStarted() - startsAtLast);
      maxGap = 0;
      for (size_t i = 1; i < ticks.size(); ++i) maxGap = std::max(maxGap, ms(ticks[i] - ticks[i - 1]));
      maxGap = std::max(maxGap, ms(shown - ticks.back()));
      // Updates alone for the last value: each from its neighbour back to it.
      const int lastValue = drag.from + 39 * drag.step;
      std::vector<double> alones;
      for (int k = 0; k < 3; ++k) {
        slider->SetValue(lastValue - drag.step);
        while (window.Updating()) platform::Thread::Sleep(1);
        platform::Thread::Sleep(100);
        const auto before = Clock::now();
        slider->SetValue(lastValue);
        while (window.Updating()) platform::Thread::Sleep(1);
        alones.push_back(ms(Clock::now() - before));
        platform::Thread::Sleep(100);
      }
      std::sort(alones.begin(), alones.end());
      alone = alones[1];
      window.cancelbtn->Push();
    });
    driver->Start();
    benchmark::DoNotOptimize(
        window.DoGraphicMagic(Source(), nullptr, filters::CaptionOfEffect(effect)));
    probe.SetMode(platform::Timer::ModeOff);
  }
  state.counters["max_gap_ms"] = maxGap;
  state.counters["last_change_to_shown_ms"] = lastToShown;
  state.counters["waited_for_last_update_ms"] = waited;
  state.counters["one_update_ms"] = alone;
  state.counters["starts_after_last"] = startsAfter;
  state.SetLabel(filters::CaptionOfEffect(effect));
}
BENCHMARK(BM_WindowDrag)
    ->Arg(filters::kEffectOilPaint)
    ->Arg(filters::kEffectBlurGaussian)
    ->Arg(filters::kEffectContrastBrightness)
    ->Arg(filters::kEffectModulate)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
