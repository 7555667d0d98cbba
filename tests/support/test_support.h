#pragma once
#include <string>

namespace testsupport {
// A fresh scratch folder for one test, removed by the caller when it wants.
std::string ScratchDir(const std::string& name);
// Path of a file in the source tree.
std::string SourcePath(const std::string& rel);
// True when a process can use the display (x11 tests); tests GTEST_SKIP() otherwise.
bool HaveDisplay();
}  // namespace testsupport
