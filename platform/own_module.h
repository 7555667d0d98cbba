#pragma once
// Modules of this program's own build, loaded on first use so that a run that never needs them
// never maps the large libraries behind them (the web engine, the image library). A module is
// loaded only from lib/ beside the folder of the program's binary (the test programs' and
// benchmarks' folders sit beside bin/ too, so they find the same lib/), and only when neither the
// module nor that folder can be changed by anyone but the running user or root.
#include <string>

namespace platform {

// The address of the module's entry function, the module loaded and kept for the run; null when
// the folder holds no module with that entry, or a module or folder that others could have
// changed, logged as "failure (the reason)".
void* OwnModuleEntry(const std::string& file, const char* entry, const std::string& failure);

}  // namespace platform
