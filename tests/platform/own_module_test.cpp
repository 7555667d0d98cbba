// The program's own modules come only from lib/ beside the folder of its binary, and only when no
// one but the running user or root could have changed the module or that folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/own_module.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kModule = "libsnapquil_gm.so";

// Run by the test below in a copy of this program placed elsewhere: loads the image library's
// module and says whether it came.
TEST(OwnModule, DISABLED_Load) {
  void* entry = platform::OwnModuleEntry(kModule, "snapquil_gm_engine", "OwnModule: not loaded");
  std::printf("%s\n", entry ? "module loaded" : "module not loaded");
}

TEST(OwnModule, ComesOnlyFromBesideTheProgramAndOnlyWhenNoOneElseCouldChangeIt) {
  const fs::path built = fs::path(SNAPQUIL_BINARY_DIR) / "lib" / kModule;
  ASSERT_TRUE(fs::exists(built)) << built;
  const fs::path dir = testsupport::ScratchDir("own-module");
  const fs::path bin = dir / "bin", lib = dir / "lib", module = lib / kModule;
  fs::create_directories(bin);
  // A copy of this program in bin/ (a hard link where the folders allow it).
  std::error_code linked;
  fs::create_hard_link("/proc/self/exe", bin / "program", linked);
  if (linked) fs::copy_file(fs::read_symlink("/proc/self/exe"), bin / "program");
  auto mode = [](const fs::path& p, mode_t m) { return ::chmod(p.c_str(), m) == 0; };
  auto owner = [](const fs::path& p, uid_t uid) { return ::lchown(p.c_str(), uid, gid_t(-1)) == 0; };

  struct Case {
    const char* name;
    std::function<bool()> change;  // false when the change could not be made
    std::string refusal;           // the reason logged, empty when the module loads
  };
  const std::string other = "65534";
  const std::vector<Case> cases = {
      {"as built", [] { return true; }, ""},
      {"module writable by its group", [&] { return mode(module, 0775); }, "refused " + module.string() + ": writable by its group or others"},
      {"module writable by others", [&] { return mode(module, 0757); }, "refused " + module.string() + ": writable by its group or others"},
      {"folder writable by others", [&] { return mode(lib, 01777); }, "refused " + lib.string() + ": writable by its group or others"},
      {"module of another user", [&] { return owner(module, 65534); }, "refused " + module.string() + ": owned by user " + other},
      {"folder of another user", [&] { return owner(lib, 65534); }, "refused " + lib.string() + ": owned by user " + other},
      {"module a link", [&] {
         fs::remove(module);
         fs::create_symlink(built, module);
         return fs::is_symlink(module);
       },
       "refused " + module.string() + ": a symbolic link"},
      // The build's own lib/ holds the module: it is not taken instead.
      {"no module beside the program", [&] { return fs::remove(module); }, "no " + module.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(lib);
    fs::create_directories(lib);
    fs::copy_file(built, module);
    ASSERT_TRUE(mode(lib, 0755) && mode(module, 0755));
    ASSERT_TRUE(c.change()) << "the change could not be made (owners change only as root)";
    const std::string out = testsupport::ShellOutput(
        "'" + (bin / "program").string() + "' --gtest_also_run_disabled_tests --gtest_filter=OwnModule.DISABLED_Load 2>&1");
    if (c.refusal.empty()) {
      EXPECT_NE(out.find("module loaded"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find("module not loaded"), std::string::npos) << out;
      EXPECT_NE(out.find("OwnModule: not loaded (" + c.refusal + ")"), std::string::npos) << out;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
