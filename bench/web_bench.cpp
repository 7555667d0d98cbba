// A 20 MB picture uploaded to the local HTTPS fake of the picture service (tests/web/fakes) as
// the compose window's post does it, and the same form sent by `curl -F` to the same fake in the
// same run. Reported: ours_ms, curl_ms, ratio (target at most 1.2) and rss_growth_mb, the growth
// of the peak resident size over the uploads (target under 5: the file is streamed, never loaded).
//
// A post to the fake made to stall after its headers, with a 10 ms probe timer on the event loop:
// gap_ms, the probe's longest gap during 2 s of the transfer (target under 100), beside idle_gap_ms,
// the same probe's longest gap over 2 s of an idle event loop, and cancel_ms, from the window's
// Cancel to the post's end (target under 50).
//
// HTML references decoded from 4 MiB with a '&' every 20 bytes and no ';' (range 0), and from
// 1 MiB of '&' alone (range 1), beside a text of the same size without '&': ratio, target under 3
// (the decoding is linear).
//
// A hostile JSON reply of just under 1 MiB holding 500,000 values, read by the JSON reader (refused
// once past its value budget) beside nlohmann's own parse of the same text into its tree:
// ours_ms, theirs_ms and rss_growth_mb of ours (target under 50).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/installation_settings.h"
#include "platform/application.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "plugins/json_mbs.h"
#include "plugins/text_mbs.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"
#include "web/web_init.h"
#include "web/web_transfer.h"

namespace {

namespace fs = std::filesystem;

std::string Source(const std::string& rel) { return std::string(SNAPQUIL_SOURCE_DIR) + "/" + rel; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long PeakRssKB() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

struct Fake {
  std::string dir, certs;
  pid_t pid = -1;
  int port = 0;
  Fake() {
    dir = (fs::temp_directory_path() / ("snapquil-web-bench-" + std::to_string(getpid()))).string();
    certs = dir + "/certs";
    fs::create_directories(dir + "/state");
    if (std::system(("bash '" + Source("tests/web/fakes/make_certs.sh") + "' '" + certs + "'").c_str()) != 0) return;
    std::ofstream(dir + "/state/config.json") << R"({"consumer_key":"k","consumer_secret":"s","upload_key":"u",)"
                                              << R"("access_tokens":{"t":"ts"},"upload_reply":"{\"url\":\"x\"}"})";
    const std::string script = Source("tests/web/fakes/service_fake.py");
    const std::string state = dir + "/state", cert = certs + "/server.pem", key = certs + "/server.key";
    pid = fork();
    if (pid == 0) {
      execl("/usr/bin/python3", "python3", script.c_str(), "--state", state.c_str(), "--cert", cert.c_str(), "--key",
            key.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 200 && !fs::exists(state + "/port"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    port = std::atoi(ReadText(state + "/port").c_str());
  }
  ~Fake() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    fs::remove_all(dir);
  }
};

void BM_PictureUpload(benchmark::State& state) {
  Fake fake;
  if (fake.port <= 0) {
    state.SkipWithError("the fake service did not start");
    return;
  }
  const std::string base = "https://127.0.0.1:" + std::to_string(fake.port);
  for (const char* key : {"TwitterApiUrl", "TwitterSecureApiUrl", "TwitterWebUrl", "TwitPicApiUrl"}) {
    SnapquilModule::SetInstallationSetting(key, base);
  }
  SnapquilModule::SetInstallationSetting("ConsumerKey", "k");
  SnapquilModule::SetInstallationSetting("ConsumerSecret", "s");
  SnapquilModule::SetInstallationSetting("TwitPicApiKey", "u");
  SnapquilModule::SetInstallationSetting("CAFile", fake.certs + "/ca.pem");
  SnapquilModule::InitWeb();
  TwitterOAuth::gOAuth_Access_Token = "t";
  TwitterOAuth::gOAuth_Access_Token_Secret = "ts";

  // 20 MB that do not compress, named as the upload file is.
  const std::string picture = fake.dir + "/SnapquilVaxil.png";
  {
    std::mt19937_64 random(7);
    std::ofstream out(picture, std::ios::binary);
    for (int i = 0; i < (20 << 20) / 8; ++i) {
      uint64_t v = random();
      out.write(reinterpret_cast<const char*>(&v), 8);
    }
  }
  auto file = platform::FolderItem::FromPath(picture);
  // One small request first, so the TLS set-up is not counted as growth.
  TwitterOAuth::GetTwitPicCURL(platform::FolderItem::FromPath(Source("tests/web/fakes/make_certs.sh")), "warm", 1)->Perform();

  const std::string curl = "curl -s -o /dev/null --cacert '" + fake.certs + "/ca.pem' -F key=u -F 'media=@" + picture +
                           "' -F message=hi '" + base + "/2/upload.json'";
  double ours = 0, theirs = 0;
  long rssBefore = PeakRssKB();
  int64_t runs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int code = TwitterOAuth::GetTwitPicCURL(file, "hi", 1)->Perform();
    auto t1 = std::chrono::steady_clock::now();
    int curlStatus = std::system(curl.c_str());
    auto t2 = std::chrono::steady_clock::now();
    if (code != 0 || curlStatus != 0) {
      state.SkipWithError("an upload failed");
      break;
    }
    ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
    theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
    ++runs;
  }
  if (runs > 0) {
    state.counters["ours_ms"] = ours / static_cast<double>(runs);
    state.counters["curl_ms"] = theirs / static_cast<double>(runs);
    state.counters["ratio"] = ours / theirs;
    state.counters["rss_growth_mb"] = static_cast<double>(PeakRssKB() - rssBefore) / 1024.0;
  }
}
BENCHMARK(BM_PictureUpload)->Iterations(3)->Unit(benchmark::kMillisecond);

// The longest gap between ticks of a 10 ms timer while f runs.
template <class F>
double LongestGapMs(F f) {
  using Clock = std::chrono::steady_clock;
  std::vector<Clock::time_point> ticks;
  platform::Timer probe([&] { ticks.push_back(Clock::now()); });
  probe.SetPeriod(10);
  probe.SetMode(platform::Timer::ModeMultiple);
  const auto start = Clock::now();
  f();
  probe.SetMode(platform::Timer::ModeOff);
  double longest = 0;
  Clock::time_point last = start;
  for (auto t : ticks) {
    longest = std::max(longest, std::chrono::duration<double, std::milli>(t - last).count());
    last = t;
  }
  return longest;
}

void BM_StalledTransfer(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  Fake fake;
  if (fake.port <= 0) {
    state.SkipWithError("the fake service did not start");
    return;
  }
  std::ofstream(fake.dir + "/state/config.json") << R"({"consumer_key":"k","consumer_secret":"s",)"
                                                 << R"("access_tokens":{"t":"ts"},"stall":["/statuses/update.xml"]})";
  const std::string base = "https://127.0.0.1:" + std::to_string(fake.port);
  SnapquilModule::SetInstallationSetting("TwitterWebUrl", base);
  SnapquilModule::SetInstallationSetting("ConsumerKey", "k");
  SnapquilModule::SetInstallationSetting("ConsumerSecret", "s");
  SnapquilModule::SetInstallationSetting("CAFile", fake.certs + "/ca.pem");
  SnapquilModule::InitWeb();
  double gap = 0, idle = 0, cancel = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    TwitterOAuth::gOAuth_Access_Token = "t";
    TwitterOAuth::gOAuth_Access_Token_Secret = "ts";
    platform::Window owner;
    Clock::time_point cancelAt{};
    platform::Timer end([&] {
      cancelAt = Clock::now();
      WebTransfer::Cancel(&owner);
    });
    end.SetPeriod(2000);
    end.SetMode(platform::Timer::ModeSingle);
    bool cancelled = false;
    gap += LongestGapMs([&] {
      WebTransfer::Running run(&owner);
      TwitterOAuth::DoTweet("stalls", nullptr);
      cancelled = run.Cancelled();
    });
    cancel += std::chrono::duration<double, std::milli>(Clock::now() - cancelAt).count();
    idle += LongestGapMs([] { platform::DoEvents(2000); });
    if (!cancelled) {
      state.SkipWithError("the post was not cancelled");
      break;
    }
    ++runs;
  }
  if (runs > 0) {
    state.counters["gap_ms"] = gap / static_cast<double>(runs);
    state.counters["idle_gap_ms"] = idle / static_cast<double>(runs);
    state.counters["ratio"] = gap / idle;
    state.counters["cancel_ms"] = cancel / static_cast<double>(runs);
  }
}
BENCHMARK(BM_StalledTransfer)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_HtmlDecode(benchmark::State& state) {
  std::string hostile;
  if (state.range(0) == 0) {
    while (hostile.size() < (4u << 20)) hostile += "&abcdefghijklmnopqrs";
  } else {
    hostile.assign(1u << 20, '&');
  }
  const std::string plain(hostile.size(), 'a');
  double ours = 0, anchor = 0;
  size_t sink = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    sink += plugins::DecodingFromHTMLMBS(hostile).size();
    auto t1 = std::chrono::steady_clock::now();
    sink += plugins::DecodingFromHTMLMBS(plain).size();
    auto t2 = std::chrono::steady_clock::now();
    ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
    anchor += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ours_ms"] = ours / static_cast<double>(state.iterations());
  state.counters["plain_ms"] = anchor / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / anchor;
}
BENCHMARK(BM_HtmlDecode)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_JsonHostileReply(benchmark::State& state) {
  std::string reply = "[0";
  while (reply.size() < plugins::JSONMBS::kMaxBytes - 4) reply += ",0";
  reply += "]";
  double ours = 0, theirs = 0;
  const long before = PeakRssKB();
  long growth = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto root = plugins::JSONMBS::Parse(reply);
    auto t1 = std::chrono::steady_clock::now();
    growth = std::max(growth, PeakRssKB() - before);
    auto tree = nlohmann::json::parse(reply);
    auto t2 = std::chrono::steady_clock::now();
    if (root || tree.size() < 500000) {
      state.SkipWithError("the reply was read, or is not the hostile one");
      break;
    }
    ours += std::chrono::duration<double, std::milli>(t1 - t0).count();
    theirs += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  state.counters["ours_ms"] = ours / static_cast<double>(state.iterations());
  state.counters["theirs_ms"] = theirs / static_cast<double>(state.iterations());
  state.counters["ratio"] = ours / theirs;
  state.counters["rss_growth_mb"] = static_cast<double>(growth) / 1024.0;
}
BENCHMARK(BM_JsonHostileReply)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
