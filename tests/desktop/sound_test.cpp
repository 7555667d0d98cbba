#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <string>

#include <QCoreApplication>

#include "platform/sound.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

namespace {
std::string Wave(uint16_t format, uint16_t bits, bool withData) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xff);
    return s;
  };
  std::string fmt = "fmt "s + le(16, 4) + le(format, 2) + le(1, 2) + le(8000, 4) + le(16000, 4) + le(2, 2) + le(bits, 2);
  std::string body = "WAVE"s + "LIST" + le(3, 4) + "abc\0"s + fmt;  // odd chunk with its pad byte
  if (withData) body += "data"s + le(4, 4) + "\1\0\2\0"s;
  return "RIFF"s + le(uint32_t(body.size()), 4) + body;
}
}  // namespace

TEST(Sound, OnlyPCMWavesOpen) {
  EXPECT_TRUE(platform::IsPCMWave(Wave(1, 16, true)));
  EXPECT_FALSE(platform::IsPCMWave(Wave(1, 16, false)));    // no samples
  EXPECT_FALSE(platform::IsPCMWave(Wave(85, 16, true)));    // compressed
  EXPECT_FALSE(platform::IsPCMWave(Wave(1, 12, true)));
  EXPECT_FALSE(platform::IsPCMWave(Wave(1, 16, true).substr(0, 30)));
  EXPECT_FALSE(platform::IsPCMWave("RIFF\xff\xff\xff\xffWAVEfmt \xff\xff\xff\xff"s));

  auto dir = testsupport::ScratchDir("sound");
  std::ofstream(dir + "/good.wav", std::ios::binary) << Wave(1, 16, true);
  std::ofstream(dir + "/bad.wav", std::ios::binary) << "not a sound";
  EXPECT_FALSE(platform::Sound::Open(dir + "/missing.wav"));
  EXPECT_FALSE(platform::Sound::Open(dir + "/bad.wav"));
  EXPECT_FALSE(platform::Sound::Open(dir));
  EXPECT_FALSE(platform::Sound::Open(std::shared_ptr<platform::FolderItem>()));
  EXPECT_TRUE(platform::Sound::Open(dir + "/good.wav"));
}

TEST(Sound, PlayReturnsAtOnceWhateverTheOutput) {
  // sox makes the file, so the reader is checked against another writer too.
  auto dir = testsupport::ScratchDir("sound-play");
  std::string path = dir + "/tone.wav";
  ASSERT_EQ(std::system(("sox -n -r 22050 -b 16 -c 1 '" + path + "' synth 3 sine 440 2>/dev/null").c_str()), 0);
  auto s = platform::Sound::Open(path);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Volume(), 100);
  s->SetVolume(130);
  EXPECT_EQ(s->Volume(), 100);
  s->SetVolume(25);
  auto start = std::chrono::steady_clock::now();
  s->Play();
  s->Play();  // again while it may still play
  QCoreApplication::processEvents();
  // A three-second sound: returning long before its end shows nothing waited for it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  s->Stop();
  EXPECT_EQ(s->Volume(), 25);
}

namespace {
std::string Shell(const std::string& cmd) { return testsupport::ShellOutput(cmd); }
}  // namespace

// Run by the next test with PULSE_SERVER pointing at a null sink.
TEST(Sound, DISABLED_PlayOnTheOutput) {
  auto s = platform::Sound::Open(std::getenv("SNAPQUIL_TEST_WAV"));
  ASSERT_TRUE(s);
  s->SetVolume(25);
  s->Play();
  // The server itself tells when a stream reaches the sink.
  bool streaming = false;
  auto start = std::chrono::steady_clock::now();
  while (!streaming && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    streaming = !Shell("pactl list sink-inputs short 2>/dev/null").empty();
  }
  std::printf("%s STREAM[%d]\n", s->IsPlaying() ? "PLAYING" : "SILENT", int(streaming));
}

TEST(Sound, PlaysOnARealOutput) {
  ASSERT_EQ(std::system("command -v pulseaudio >/dev/null && command -v pactl >/dev/null"), 0)
      << "PulseAudio is not installed (scripts/install-deps.sh installs it)";
  auto dir = testsupport::ScratchDir("sound-pulse");
  std::string wav = dir + "/tone.wav";
  ASSERT_EQ(std::system(("sox -n -r 22050 -b 16 -c 1 '" + wav + "' synth 4 sine 523 2>/dev/null").c_str()), 0);
  std::string out;
  {
    // A private server with a null sink, stopped when the guard goes.
    testsupport::PrivateSoundServer sound(dir);
    if (sound.Up()) {
      std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
      out = Shell(sound.Env() + "SNAPQUIL_TEST_WAV='" + wav + "' QT_QPA_PLATFORM=offscreen '" + self +
                  "' --gtest_also_run_disabled_tests --gtest_filter=Sound.DISABLED_PlayOnTheOutput 2>&1");
    }
    ASSERT_TRUE(sound.Up()) << "PulseAudio did not start:\n" << sound.Log();
  }
  EXPECT_NE(out.find("PLAYING"), std::string::npos) << out;
  EXPECT_NE(out.find("STREAM[1]"), std::string::npos) << out;
}

// Run by the next test: a sound held in a global, destroyed at exit after the application.
TEST(Sound, DISABLED_KeptPastTheApplication) {
  static platform::SoundPtr kept;
  kept = platform::Sound::Open(std::getenv("SNAPQUIL_TEST_WAV"));
  ASSERT_TRUE(kept);
  kept->Play();
  testsupport::Settle(1000);  // the sample is loaded and cached meanwhile
  std::printf("KEPT\n");
}

// The media library frees its sample cache at exit, before the program's globals; a sound left
// until then must not reach into it. Freed memory is filled and never cached, so a late use shows
// as a crash or a hang (seen as heap corruption now and then at the program's end).
TEST(Sound, ASoundKeptPastTheApplicationLetsTheProgramEndCleanly) {
  auto dir = testsupport::ScratchDir("sound-kept");
  std::string wav = dir + "/short.wav";
  std::ofstream(wav, std::ios::binary) << Wave(1, 16, true);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string out = Shell("SNAPQUIL_TEST_WAV='" + wav +
                          "' MALLOC_PERTURB_=165 GLIBC_TUNABLES=glibc.malloc.tcache_count=0 "
                          "QT_QPA_PLATFORM=offscreen timeout -s KILL 60 '" + self +
                          "' --gtest_also_run_disabled_tests --gtest_filter=Sound.DISABLED_KeptPastTheApplication "
                          ">/dev/null 2>&1; echo \"STATUS[$?]\"");
  EXPECT_NE(out.find("STATUS[0]"), std::string::npos) << out;
}
