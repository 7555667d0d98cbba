#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace testsupport {
// A fresh scratch folder for one test, removed by the caller when it wants.
std::string ScratchDir(const std::string& name);
// Path of a file in the source tree.
std::string SourcePath(const std::string& rel);
// True when a process can use the display (x11 tests); tests GTEST_SKIP() otherwise.
bool HaveDisplay();

// Runs a shell command and returns what it printed on standard output.
std::string ShellOutput(const std::string& cmd);
// Runs the event loop until done() holds or the deadline passes; false on time-out.
bool WaitFor(const std::function<bool()>& done, int ms = 15000);
// Runs the event loop for ms milliseconds.
void Settle(int ms);

// "00 48 54 50" (blanks optional) to bytes, and bytes to "00 48 54 50".
std::string Unhex(std::string_view hex);
std::string Hex(std::string_view bytes);
}  // namespace testsupport
