#pragma once
// Modules of this program's own build, loaded on first use so that a run that never needs them
// never maps the large libraries behind them (the web engine, the image library). A module sits in
// lib/ beside the program's bin/ (the test programs' and benchmarks' folders sit beside it too),
// else where its build put it.
#include <string>

namespace platform {

// The address of the module's entry function, the module loaded and kept for the run; null when
// neither place holds a module with that entry, logged as "failure (the reason)". builtPath: where
// the build put the module ("" for none).
void* OwnModuleEntry(const std::string& file, const char* entry, const char* builtPath, const std::string& failure);

}  // namespace platform
