#pragma once
// Between tests and benchmark runs: puts the settings, paired devices, clips and flags of the core
// state back to their start values (as before the start-up reads), and the status item's connection
// state to 0. Link objects are left as they are.
namespace SnapquilModule {
void ResetState();
}  // namespace SnapquilModule
