#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (at build time) and plain unit tests need no display.
  if (!std::getenv("DISPLAY") || ::testing::GTEST_FLAG(list_tests)) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Offscreen means no display at all: with DISPLAY set the offscreen platform would still open it
  // for GL, and the program would then depend on the machine's X server and GL driver.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::strcmp(platform, "offscreen") == 0) unsetenv("DISPLAY");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
