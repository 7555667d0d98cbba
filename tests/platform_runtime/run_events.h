#pragma once
// Runs the event loop until a condition holds or a generous deadline passes.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "platform/log.h"

namespace runtimetest {

inline bool RunEventsUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
  QTimer wake;  // makes sure the loop wakes up to test the condition
  wake.start(5);
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Collects logged lines while alive.
class LogCapture {
 public:
  LogCapture() {
    platform::SetLogSink([this](const std::string& s) { lines.push_back(s); });
  }
  ~LogCapture() { platform::SetLogSink({}); }
  bool Has(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines;
};

}  // namespace runtimetest
