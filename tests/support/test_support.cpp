#include "tests/support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace testsupport {

std::string ScratchDir(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path base = fs::temp_directory_path() / ("snapquil-test-" + std::to_string(getpid()));
  fs::path dir = base / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

std::string SourcePath(const std::string& rel) {
#ifdef SNAPQUIL_SOURCE_DIR
  return std::string(SNAPQUIL_SOURCE_DIR) + "/" + rel;
#else
  return rel;
#endif
}

bool HaveDisplay() {
  const char* d = std::getenv("DISPLAY");
  return d && *d;
}

}  // namespace testsupport
