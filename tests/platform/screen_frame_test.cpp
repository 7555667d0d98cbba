// The desktop frame: the main screen at 0,0 and the others placed around it, wherever the window
// system puts its own origin.
#include <gtest/gtest.h>

#include <vector>

#include "platform/screen.h"

namespace {

using platform::ScreenBounds;

TEST(DesktopFrame, TheMainScreenIsAtTheOriginAndTheOthersMoveWithIt) {
  struct Case {
    const char* what;
    std::vector<ScreenBounds> native;
    int primary;
    std::vector<ScreenBounds> want;
  };
  const Case cases[] = {
      {"one screen", {{0, 0, 1280, 800}}, 0, {{0, 0, 1280, 800}}},
      {"main screen right of the other",
       {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
       1,
       {{0, 0, 1280, 1024}, {-1920, 0, 1920, 1080}}},
      {"a third above and a fourth below",
       {{1024, 768, 800, 600}, {1024, 0, 1024, 768}, {0, 1368, 1024, 768}},
       0,
       {{0, 0, 800, 600}, {0, -768, 1024, 768}, {-1024, 600, 1024, 768}}},
      {"no main screen", {{0, 0, 100, 100}}, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(platform::DesktopFrame(c.native, c.primary), c.want);
  }
}

}  // namespace
