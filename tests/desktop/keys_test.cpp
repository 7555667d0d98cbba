#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "plugins/keys_mbs.h"
#include "tests/support/test_support.h"

// Offscreen the program is on no X display, even when one is named in the environment: a key
// press is logged and goes nowhere.
TEST(Keys, WithoutAnX11DisplayNothingIsTyped) {
  std::vector<std::string> lines;
  testsupport::ScopedLogSink logSink([&](const std::string& s) { lines.push_back(s); });
  EXPECT_EQ(plugins::KeyCodesMBS::AsciiToKeyCode('v'), 0);
  plugins::PresskeyMBS press;
  press.Command = true;
  press.Charcode = 118;
  press.Press();
  logSink.End();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "PresskeyMBS: no X11 display");
}
