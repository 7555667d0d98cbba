// A 20 MB picture uploaded to the local HTTPS fake of the picture service (tests/web/fakes) as
// the compose window's post does it, and the same form sent by `curl -F` to the same fake in the
// same run. Reported: ours_ms, curl_ms, ratio (target at most 1.2) and rss_growth_mb, the growth
// of the peak resident size over the uploads (target under 5: the file is streamed, never loaded).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "core/installation_settings.h"
#include "platform/files.h"
#include "web/rav_net_info.h"
#include "web/twitter_oauth.h"
#include "web/web_init.h"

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

}  // namespace
