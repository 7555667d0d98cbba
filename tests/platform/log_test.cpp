/*
 * Captures log lines through a sink and checks that a plain line arrives unchanged and that a
 * thrown exception gives false plus one line starting with its label.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/log.h"

TEST(DebugLog, SinkSeesLinesAndFailuresAreCaught) {
  std::vector<std::string> lines;
  platform::SetLogSink([&](const std::string& s) { lines.push_back(s); });
  platform::DebugLog("hello");
  bool ok = platform::CatchAndLog("Init", [] { throw std::runtime_error("boom"); });
  platform::SetLogSink({});
  EXPECT_FALSE(ok);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "hello");
  EXPECT_EQ(lines[1].rfind("Init", 0), 0u);
}
