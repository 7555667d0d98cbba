// Our JPEG decode of outside bytes (platform::DecodePicture) against djpeg on the same files in the
// same run, at 4000 x 3000 and 8192 x 8192: a photo-like picture as a baseline file and as a
// progressive one of the encoder's default script (cjpeg -progressive: ten scans, six for grey),
// in colour and in grey; and crafted grey files of empty or refining scans just within the cost
// the decoder accepts. Counters: "ratio" is our time over djpeg's; "vs_baseline" our time over our
// own decode of the baseline photo of the same size and kind (the decoder must keep any file it
// accepts within about three times that). Files past the limits are refused; "refuse_ms" is the
// time to the refusal, through the whole decode path and through the decoder alone (without the
// walk of the markers that refuses most of them first), and "djpeg_ms" what djpeg spends on them.
// Then the other formats' costly files (see Png below). Medians over the iterations.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/jpeg_decoder.h"
#include "platform/picture_codecs.h"
#include "tests/support/hostile_pictures.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Folder() {
  static const std::string dir = [] {
    char name[] = "/tmp/jpeg-decode-bench-XXXXXX";
    return std::string(mkdtemp(name));
  }();
  return dir;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A picture about as busy as a photograph: smooth gradients, edges and grain in every channel.
void WritePhoto(const std::string& path, int w, int h, bool grey) {
  const int channels = grey ? 1 : 3;
  std::vector<unsigned char> v(std::size_t(w) * h * channels);
  unsigned seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &v[(std::size_t(y) * w + x) * channels];
      const int base[3] = {(x * 255) / w, ((x / 40 + y / 40) % 2) ? 200 : 60, (y * 255) / h};
      for (int c = 0; c < channels; ++c) {
        seed = seed * 1103515245 + 12345;
        const int value = (grey ? (base[0] + base[1] + base[2]) / 3 : base[c]) + int((seed >> 16) % 25) - 12;
        p[c] = static_cast<unsigned char>(std::clamp(value, 0, 255));
      }
    }
  std::ofstream out(path, std::ios::binary);
  out << (grey ? "P5\n" : "P6\n") << w << ' ' << h << "\n255\n";
  out.write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
}

struct File {
  std::string path, bytes;
};

// Each file once per run.
const File& Fixture(const std::string& name, const std::function<void(const std::string&)>& make) {
  static std::map<std::string, File> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  const std::string path = Folder() + "/" + name;
  make(path);
  return made[name] = File{path, ReadAll(path)};
}

const File& Photo(int w, int h, bool grey, bool progressive) {
  const std::string size = std::to_string(w) + "x" + std::to_string(h) + (grey ? "-grey" : "");
  return Fixture(size + (progressive ? "-progressive.jpg" : "-baseline.jpg"), [&](const std::string& path) {
    const std::string raw = Folder() + "/" + size + (grey ? ".pgm" : ".ppm");
    if (!std::ifstream(raw)) WritePhoto(raw, w, h, grey);
    std::vector<std::string> args = {"cjpeg", "-quality", "90"};
    if (progressive) args.push_back("-progressive");
    args.insert(args.end(), {"-outfile", path, raw});
    if (Run(args) != 0) std::fprintf(stderr, "cjpeg failed for %s\n", path.c_str());
  });
}

const File& Crafted(const std::string& name, const std::function<std::string()>& bytes) {
  return Fixture(name, [&](const std::string& path) { std::ofstream(path, std::ios::binary) << bytes(); });
}

double DjpegMs(const File& f) {
  const auto start = Clock::now();
  Run({"djpeg", "-outfile", "/dev/null", f.path});
  return Ms(Clock::now() - start);
}

double OursMs(const File& f, bool* decoded = nullptr) {
  const auto start = Clock::now();
  const bool ok = platform::DecodePicture(f.bytes) != nullptr;
  const double ms = Ms(Clock::now() - start);
  if (decoded) *decoded = ok;
  return ms;
}

// A decode the walk of the markers does not precede: how soon the decoder itself refuses.
double DecoderAloneMs(const File& f) {
  const auto start = Clock::now();
  platform::JpegDecoder decoder(f.bytes, true);
  if (decoder.ReadHeader()) {
    std::unique_ptr<unsigned char[]> out(new unsigned char[std::size_t(decoder.Width()) * decoder.Height() * 4]);
    decoder.Decode(out.get(), std::size_t(decoder.Width()) * 4);
  }
  return Ms(Clock::now() - start);
}

double BaselineMs(int w, int h, bool grey) {
  static std::map<std::string, double> kept;
  const std::string key = std::to_string(w) + (grey ? "g" : "c");
  if (!kept.count(key)) {
    const File& f = Photo(w, h, grey, false);
    std::vector<double> t;
    for (int i = 0; i < 3; ++i) t.push_back(OursMs(f));
    kept[key] = Median(t);
  }
  return kept[key];
}

// Accepted files: ours against djpeg, and against our baseline of the same size and kind.
void Accepted(benchmark::State& state, const File& f, int w, int h, bool grey) {
  std::vector<double> ours, theirs;
  bool decoded = false;
  for (auto _ : state) {
    ours.push_back(OursMs(f, &decoded));
    theirs.push_back(DjpegMs(f));
  }
  const double o = Median(ours), t = Median(theirs);
  state.counters["ours_ms"] = o;
  state.counters["djpeg_ms"] = t;
  state.counters["ratio"] = t > 0 ? o / t : 0;
  state.counters["vs_baseline"] = o / BaselineMs(w, h, grey);
  state.counters["decoded"] = decoded;
  state.counters["scans"] = platform::CountJpegScans(f.bytes, 10000);
}

// Refused files: the time to the refusal.
void Refused(benchmark::State& state, const File& f) {
  std::vector<double> ours, alone, theirs;
  bool decoded = true;
  for (auto _ : state) {
    ours.push_back(OursMs(f, &decoded));
    alone.push_back(DecoderAloneMs(f));
    theirs.push_back(DjpegMs(f));
  }
  state.counters["refuse_ms"] = Median(ours);
  state.counters["decoder_alone_refuse_ms"] = Median(alone);
  state.counters["djpeg_ms"] = Median(theirs);
  state.counters["decoded"] = decoded;
  state.counters["scans"] = platform::CountJpegScans(f.bytes, 10000);
}

std::string Named(const std::string& what, int w, int h) {
  return what + "/" + std::to_string(w) + "x" + std::to_string(h);
}

const int kPasses = int(platform::kMaxJpegScanPasses);

// The most empty scans (one pass each) and refining scans (about nine passes each) still accepted.
std::string WithinCost(int w, int h) { return testsupport::ManyScanJpeg(w, h, kPasses - 1); }
std::string RefiningWithinCost(int w, int h) {
  return testsupport::RefiningScanJpeg(w, h, int((platform::kMaxJpegScanPasses - 2) / (1 + 63 / 8.0)));
}
std::string BehindEmptyComment(int w, int h) {
  std::string j = testsupport::ManyScanJpeg(w, h, 1000);
  return j.insert(2, std::string("\xFF\xFE\x00\x00", 4));
}

// The other formats' costly files: PNG image data that inflates far past the picture, and
// compressed texts before it, against the plain PNG of the same picture read the same way; a GIF
// whose codes spell out a billion pixels for one, and a TIFF of costly JPEG strips, refused.
const File& Png(const std::string& kind) {
  return Fixture("png-" + kind + ".png", [&](const std::string&) {
    const std::string script = Folder() + "/pngs.py";
    std::ofstream(script) << "import struct, sys, zlib\n"
                             "def chunk(t, d):\n"
                             "    return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))\n"
                             "w, h = 4000, 3000\n"
                             "head = b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0))\n"
                             "rows = (b'\\x00' + b'\\x40\\x80\\xc0' * w) * h\n"
                             "end = chunk(b'IEND', b'')\n"
                             "c = zlib.compressobj(6)\n"
                             "plain = c.compress(rows) + c.flush()\n"
                             "d = sys.argv[1]\n"
                             "open(d + '/png-plain.png', 'wb').write(head + chunk(b'IDAT', plain) + end)\n"
                             "c = zlib.compressobj(9)\n"
                             "past = c.compress(rows) + b''.join(c.compress(bytes(1 << 20)) for _ in range(1024)) + c.flush()\n"
                             "open(d + '/png-past.png', 'wb').write(head + chunk(b'IDAT', past) + end)\n"
                             "text = zlib.compress(bytes(8000000), 9)\n"
                             "texts = b''.join(chunk(b'zTXt', b'k%d\\x00\\x00' % i + text) for i in range(100))\n"
                             "open(d + '/png-texts.png', 'wb').write(head + texts + chunk(b'IDAT', plain) + end)\n";
    if (!std::ifstream(Folder() + "/png-plain.png") && Run({"python3", script, Folder()}) != 0)
      std::fprintf(stderr, "the PNG files could not be made\n");
  });
}

void AgainstPlain(benchmark::State& state, const File& f, const File& plain) {
  std::vector<double> ours, anchor;
  bool decoded = false;
  for (auto _ : state) {
    ours.push_back(OursMs(f, &decoded));
    anchor.push_back(OursMs(plain));
  }
  state.counters["ours_ms"] = Median(ours);
  state.counters["plain_ms"] = Median(anchor);
  state.counters["vs_plain"] = Median(ours) / Median(anchor);
  state.counters["decoded"] = decoded;
}

void RefusedOther(benchmark::State& state, const File& f) {
  std::vector<double> ours;
  bool decoded = true;
  for (auto _ : state) ours.push_back(OursMs(f, &decoded));
  state.counters["refuse_ms"] = Median(ours);
  state.counters["decoded"] = decoded;
}

const bool kRegistered = [] {
  for (auto [w, h] : {std::pair{4000, 3000}, std::pair{8192, 8192}}) {
    for (bool grey : {false, true})
      for (bool progressive : {false, true}) {
        const std::string what = std::string(progressive ? "progressive" : "baseline") + (grey ? "_grey" : "_colour");
        benchmark::RegisterBenchmark(Named(what, w, h).c_str(), [=](benchmark::State& s) {
          Accepted(s, Photo(w, h, grey, progressive), w, h, grey);
        })->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
      }
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    benchmark::RegisterBenchmark(Named("empty_scans_within_cost_grey", w, h).c_str(), [=](benchmark::State& s) {
      Accepted(s, Crafted("within-" + size + ".jpg", [=] { return WithinCost(w, h); }), w, h, true);
    })->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    benchmark::RegisterBenchmark(Named("refining_scans_within_cost_grey", w, h).c_str(), [=](benchmark::State& s) {
      Accepted(s, Crafted("refining-" + size + ".jpg", [=] { return RefiningWithinCost(w, h); }), w, h, true);
    })->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    benchmark::RegisterBenchmark(Named("refused_299_empty_scans_grey", w, h).c_str(), [=](benchmark::State& s) {
      Refused(s, Crafted("299-" + size + ".jpg", [=] { return testsupport::ManyScanJpeg(w, h, 298); }));
    })->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
    benchmark::RegisterBenchmark(Named("refused_1000_scans_behind_empty_comment_grey", w, h).c_str(), [=](benchmark::State& s) {
      Refused(s, Crafted("comment-" + size + ".jpg", [=] { return BehindEmptyComment(w, h); }));
    })->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
  }
  benchmark::RegisterBenchmark("refused_291_scans_grey/8192x8192", [](benchmark::State& s) {
    Refused(s, Crafted("291-8192.jpg", [] { return testsupport::ManyScanJpeg(8192, 8192, 290); }));
  })->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
  for (const char* kind : {"plain", "past", "texts"})
    benchmark::RegisterBenchmark((std::string("png_") + kind + "/4000x3000").c_str(), [kind](benchmark::State& s) {
      AgainstPlain(s, Png(kind), Png("plain"));
    })->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
  benchmark::RegisterBenchmark("refused_gif_codes_for_a_billion_pixels/1x1", [](benchmark::State& s) {
    RefusedOther(s, Crafted("codes.gif", [] { return testsupport::Gif(1, 1, testsupport::CodeBombGifBlocks(250000)); }));
  })->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
  benchmark::RegisterBenchmark("refused_tiff_of_costly_jpeg_strips/2048x2048", [](benchmark::State& s) {
    RefusedOther(s, Crafted("strips.tif", [] {
      return testsupport::JpegStripTiff(2048, 2048, 16, std::vector<std::string>(128, testsupport::ManyScanJpeg(2048, 16, 60)));
    }));
  })->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
  return true;
}();

}  // namespace
