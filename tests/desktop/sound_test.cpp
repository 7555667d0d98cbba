#include <gtest/gtest.h>

#include <chrono>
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
