// Opening a sound picks Qt's media backend without leaving the choice for child processes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/sound.h"
#include "tests/support/test_support.h"

using namespace std::string_literals;

TEST(SoundEnvironment, ChildProcessesInheritNoMediaBackendChoice) {
  unsetenv("QT_MEDIA_BACKEND");
  // A mono 8 kHz 16-bit PCM file of two samples.
  const std::string wave = "RIFF\x2c\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0"
                           "data\x04\0\0\0\x01\0\x02\0"s;
  const std::string path = testsupport::ScratchDir("sound-environment") + "/two.wav";
  std::ofstream(path, std::ios::binary) << wave;
  auto sound = platform::Sound::Open(path);
  ASSERT_TRUE(sound);
  sound->Play();
  EXPECT_EQ(testsupport::ShellOutput("printenv QT_MEDIA_BACKEND; echo end"), "end\n");
}
