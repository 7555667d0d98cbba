/*
 * Writes each line to syslog, stderr and an installed sink, and turns exceptions from a dispatched
 * call into such a line and a false result.
 */
#include "platform/log.h"

#include <syslog.h>

#include <boost/context/fiber.hpp>

#include <cstdio>
#include <exception>

namespace platform {
namespace {
LogSink& Sink() {
  static LogSink sink;
  return sink;
}
bool& Opened() {
  static bool opened = false;
  return opened;
}
}  // namespace

void DebugLog(const std::string& text) {
  if (!Opened()) {
    openlog("SnapquilVaxil", LOG_PID, LOG_USER);
    Opened() = true;
  }
  // The text goes in as an argument, so a percent sign in it is not read as a format.
  syslog(LOG_NOTICE, "%s", text.c_str());
  std::fprintf(stderr, "SnapquilVaxil: %s\n", text.c_str());
  if (Sink()) Sink()(text);
}

void SetLogSink(LogSink sink) { Sink() = std::move(sink); }

bool CatchAndLog(const std::string& name, const std::function<void()>& f) {
  try {
    f();
    return true;
  } catch (const boost::context::detail::forced_unwind&) {
    throw;  // a suspended thread being destroyed must unwind
  } catch (const std::exception& e) {
    // The text of what() follows the name; other exception types leave just the name.
    DebugLog(name + ": " + e.what());
  } catch (...) {
    DebugLog(name);
  }
  return false;
}

}  // namespace platform
