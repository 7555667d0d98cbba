/*
 * Reads, replaces and deletes files in one folder that must belong to the effective user with mode
 * 0700. Open walks an absolute path from the root one component at a time, refusing symbolic
 * links, and hands the final descriptor to the object. The file methods work relative to that
 * descriptor, so renaming or replacing a folder on the path later does not redirect them. Names
 * must pass PlainName first, which keeps each operation directly inside the folder.
 */
#include "platform/private_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace platform {
namespace {

// Owns a descriptor and closes it on every return path; release() hands it over, leaving -1 so
// that the destructor does nothing.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

std::string Octal(mode_t mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
  return buf;
}

// A plain file name of the folder: no path separator, not "." or "..".
bool PlainName(const std::string& name) {
  // A NUL is refused because c_str() would end the name there, and the system call would act on a
  // shorter name than the one checked.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

std::unique_ptr<PrivateFolder> PrivateFolder::Open(const std::string& path, std::string& why) {
  if (path.empty() || path[0] != '/') {
    why = "not an absolute path";
    return nullptr;
  }
  Fd dir(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd < 0) {
    why = std::string("/: ") + std::strerror(errno);
    return nullptr;
  }
  std::string walked;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    walked += "/" + part;
    int next = ::openat(dir.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      // Saved before fstatat, which may overwrite errno.
      int err = errno;
      struct stat st {};
      if (::fstatat(dir.fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        why = walked + " is a symbolic link";
      } else if (err == ENOTDIR) {
        why = walked + " is not a folder";
      } else {
        why = walked + ": " + std::strerror(err);
      }
      return nullptr;
    }
    ::close(dir.fd);
    // dir owns the deeper folder from here, its parent having just been closed, so the walk holds
    // one descriptor between steps.
    dir.fd = next;
  }
  struct stat st {};
  if (::fstat(dir.fd, &st) != 0) {
    why = path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (st.st_uid != ::geteuid()) {
    why = "owned by user " + std::to_string(st.st_uid) + ", not by " + std::to_string(::geteuid());
    return nullptr;
  }
  // The mask includes the set-id and sticky bits, so 01700 is refused as well as 0755.
  if ((st.st_mode & 07777) != 0700) {
    why = "mode " + Octal(st.st_mode) + ", not 0700";
    return nullptr;
  }
  return std::unique_ptr<PrivateFolder>(new PrivateFolder(dir.release()));
}

PrivateFolder::~PrivateFolder() { ::close(mFd); }

// Absent leaves why untouched; Refused sets it and leaves bytes empty.
PrivateFolder::ReadResult PrivateFolder::ReadFile(const std::string& name, std::string& bytes, size_t maxBytes,
                                                  std::string& why) const {
  bytes.clear();
  if (!PlainName(name)) {
    why = "not a file name";
    return ReadResult::Refused;
  }
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer; the type is checked only
  // afterwards, on the opened descriptor.
  Fd f(::openat(mFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (f.fd < 0) {
    if (errno == ENOENT) return ReadResult::Absent;
    why = errno == ELOOP ? name + " is a symbolic link" : name + ": " + std::strerror(errno);
    return ReadResult::Refused;
  }
  struct stat st {};
  if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = name + " is not a plain file";
    return ReadResult::Refused;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    why = name + " is larger than " + std::to_string(maxBytes) + " bytes";
    return ReadResult::Refused;
  }
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = name + ": " + std::strerror(errno);
      bytes.clear();
      return ReadResult::Refused;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) {  // grew while being read
      why = name + " is larger than " + std::to_string(maxBytes) + " bytes";
      bytes.clear();
      return ReadResult::Refused;
    }
    bytes.append(buf, static_cast<size_t>(n));
  }
  return ReadResult::Read;
}

// Writes a temporary file in the same folder and renames it over the name, so a failed write
// leaves the old file as it was.
bool PrivateFolder::WriteFile(const std::string& name, const std::string& bytes) const {
  if (!PlainName(name)) return false;
  static std::mt19937_64 random{std::random_device{}()};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = "." + name + "." + std::to_string(random() % 1000000000ull) + ".new";
    fd = ::openat(mFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Only a name already taken is worth another try, up to eight in all.
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  Fd f(fd);
  bool ok = ::fchmod(f.fd, 0600) == 0;  // whatever the umask
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  // Released first so the destructor cannot close it again; an error reported by close counts as a
  // failed write.
  ok = ok && ::close(f.release()) == 0;
  if (ok && ::renameat(mFd, temp.c_str(), mFd, name.c_str()) == 0) return true;
  ::unlinkat(mFd, temp.c_str(), 0);
  return false;
}

bool PrivateFolder::Remove(const std::string& name) const {
  return PlainName(name) && ::unlinkat(mFd, name.c_str(), 0) == 0;
}

}  // namespace platform
