#pragma once
// The system log: syslog (ident "SnapquilVaxil") and stderr. Tests install a sink to read the
// fixed texts the routines write.
#include <functional>
#include <string>

namespace platform {

void DebugLog(const std::string& text);

// Receives every logged line while installed; pass an empty function to remove it.
using LogSink = std::function<void(const std::string&)>;
void SetLogSink(LogSink sink);

// Runs f, and logs `name` when it throws (the program goes on). Used at every dispatch point:
// event handlers, timer actions, thread entries.
bool CatchAndLog(const std::string& name, const std::function<void()>& f);

}  // namespace platform
