/*
 * Runs PrivateFolder against real folders, links, a FIFO and files built in a scratch directory.
 * The tests cover which paths Open accepts, what WriteFile leaves on disk, and how ReadFile and
 * Remove treat different kinds of entry. Results are checked with plain file system calls as well
 * as through the folder object, so a write that went to the wrong place shows up even when the
 * call reports success.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/private_folder.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::PrivateFolder;
using Result = PrivateFolder::ReadResult;

// The mode is set by chmod because create_directories is subject to the umask. Only the last
// folder gets it: for real/ctl, the parent real keeps its default mode.
void MakeFolder(const std::string& path, mode_t mode) {
  fs::create_directories(path);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// The temporary stream closes at the end of the statement, so the text is in the file before the
// next step looks at it.
void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Get(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The iterator leaves out the dot entries, so the set holds just what was created in the folder
// and a leftover file appears as an extra name.
std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(PrivateFolder, OnlyAnOwnFolderOfMode0700WithNoLinkOnTheWay) {
  const std::string base = testsupport::ScratchDir("private-open");
  MakeFolder(base + "/ok", 0700);
  MakeFolder(base + "/open", 0755);
  MakeFolder(base + "/group", 0750);
  // The folder ctl is acceptable by itself. Reached as via/ctl it must still be refused, because
  // the link sits in the middle of the path and not at its end.
  MakeFolder(base + "/real/ctl", 0700);
  fs::create_directory_symlink(base + "/ok", base + "/link");
  fs::create_directory_symlink(base + "/real", base + "/via");
  Put(base + "/file", "x");
  struct Case {
    std::string path;
    const char* why;  // nullptr: opened
  };
  // The reason is matched as a part of the message. Doubled and trailing slashes are accepted,
  // while a relative path is refused for its form.
  std::vector<Case> cases = {
      {base + "/ok", nullptr},
      {base + "//ok/", nullptr},
      {base + "/real/ctl", nullptr},
      {base + "/open", "mode 0755, not 0700"},
      {base + "/group", "mode 0750, not 0700"},
      {base + "/link", "/link is a symbolic link"},
      {base + "/via/ctl", "/via is a symbolic link"},
      {base + "/file", "/file is not a folder"},
      {base + "/missing", "/missing: No such file or directory"},
      {"ok", "not an absolute path"},
      {"", "not an absolute path"},
  };
  // Someone else's folder, even with the right mode (only root can hand a folder to another user).
  if (::geteuid() == 0) {
    MakeFolder(base + "/nobody", 0700);
    ASSERT_EQ(::chown((base + "/nobody").c_str(), 65534, 65534), 0);
    cases.push_back({base + "/nobody", "owned by user 65534, not by 0"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string why;
    auto folder = PrivateFolder::Open(c.path, why);
    if (!c.why) {
      EXPECT_TRUE(folder) << why;
    } else {
      EXPECT_FALSE(folder);
      EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
  }
  fs::remove_all(base);
}

TEST(PrivateFolder, WritesAreNewFilesOfMode0600ThatReplaceWhatWasThere) {
  const std::string base = testsupport::ScratchDir("private-write");
  const std::string dir = base + "/ctl";
  MakeFolder(dir, 0700);
  Put(base + "/victim", "keep");
  fs::create_symlink(base + "/victim", dir + "/state");
  std::string why;
  auto folder = PrivateFolder::Open(dir, why);
  ASSERT_TRUE(folder) << why;

  mode_t old = ::umask(0);  // the file's mode does not come from the umask
  bool written = folder->WriteFile("state", "mode 0\n");
  ::umask(old);
  // Checked only after the umask is restored: a failed ASSERT returns at once and would leave a
  // umask of 0 to the tests that follow.
  ASSERT_TRUE(written);
  struct stat st {};
  // This has to be lstat, since stat would follow a surviving link to victim and report a regular
  // file.
  ASSERT_EQ(::lstat((dir + "/state").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));  // the link was replaced, not written through
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits, so an
  // extra bit of those kinds fails too.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(Get(dir + "/state"), "mode 0\n");
  EXPECT_EQ(Get(base + "/victim"), "keep");
  EXPECT_EQ(Names(dir), std::set<std::string>{"state"});  // no temporary file left

  // The folder is held by its handle: moving it away and putting a link in its place changes
  // nothing about where the next write goes.
  MakeFolder(base + "/elsewhere", 0700);
  fs::rename(dir, base + "/moved");
  fs::create_directory_symlink(base + "/elsewhere", dir);
  ASSERT_TRUE(folder->WriteFile("state", "mode 1\n"));
  EXPECT_EQ(Get(base + "/moved/state"), "mode 1\n");
  EXPECT_TRUE(fs::is_empty(base + "/elsewhere"));

  // The folder now lies at base/moved, so this name would resolve to base/victim, the very file
  // compared next.
  EXPECT_FALSE(folder->WriteFile("../victim", "x"));
  EXPECT_EQ(Get(base + "/victim"), "keep");
  fs::remove_all(base);
}

TEST(PrivateFolder, ReadsOnlyPlainFilesWithoutFollowingLinks) {
  const std::string base = testsupport::ScratchDir("private-read");
  const std::string dir = base + "/ctl";
  MakeFolder(dir, 0700);
  Put(base + "/outside", "detect\n");
  Put(dir + "/command", "add 1234\n");
  // These 100 bytes exceed the limit of 64 passed to ReadFile below, while the 9 bytes of command
  // fit.
  Put(dir + "/big", std::string(100, 'x'));
  fs::create_symlink(base + "/outside", dir + "/link");
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);  // never written: a read would hang
  fs::create_directory(dir + "/sub");
  std::string why;
  auto folder = PrivateFolder::Open(dir, why);
  ASSERT_TRUE(folder) << why;

  struct Case {
    const char* name;
    Result result;
    std::string bytes;
    const char* why;
  };
  const Case cases[] = {
      {"command", Result::Read, "add 1234\n", ""},
      {"absent", Result::Absent, "", ""},
      {"link", Result::Refused, "", "link is a symbolic link"},
      {"fifo", Result::Refused, "", "fifo is not a plain file"},
      {"sub", Result::Refused, "", "sub is not a plain file"},
      {"big", Result::Refused, "", "big is larger than 64 bytes"},
      {"../outside", Result::Refused, "", "not a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer starts filled so that a call which leaves old content in place fails the
    // comparison, also when the file is absent or refused.
    std::string bytes = "stale", why;
    EXPECT_EQ(folder->ReadFile(c.name, bytes, 64, why), c.result);
    EXPECT_EQ(bytes, c.bytes);
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }

  // Removing a link removes the link, not what it points to.
  EXPECT_TRUE(folder->Remove("link"));
  EXPECT_FALSE(fs::is_symlink(dir + "/link"));
  EXPECT_EQ(Get(base + "/outside"), "detect\n");
  // The entry is already gone, so a second removal reports false.
  EXPECT_FALSE(folder->Remove("link"));
  fs::remove_all(base);
}

}  // namespace
