#include "platform/streams.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/log.h"

namespace platform {
namespace {

std::function<bool(test_hooks::WriteStep)>& FaultHook() {
  static std::function<bool(test_hooks::WriteStep)> hook;
  return hook;
}

bool Fault(test_hooks::WriteStep step) {
  if (!FaultHook() || !FaultHook()(step)) return false;
  errno = EIO;
  return true;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool FolderExists(const FolderItemPtr& file) {
  if (!file) return false;
  FolderItemPtr parent = file->Parent();
  return parent && parent->Directory() && !file->Directory();
}

// The most bytes a name in the folder may have.
std::size_t NameMax(const std::string& folder) {
  const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<std::size_t>(max) : 255;
}

// Creates ".<name>.XXXXXX" (six letters or digits) beside path, exclusively, with the given
// creation mode (the umask and the folder's default permissions apply). The name is cut, at a
// whole character, so that the temporary name fits the folder. The descriptor, or -1 (errno set).
int CreateTemporaryBeside(const std::string& path, mode_t mode, std::string& temp) {
  using test_hooks::WriteStep;
  if (Fault(WriteStep::CreateTemporary)) return -1;
  const std::string folder = FolderOf(path);
  const std::size_t slash = path.rfind('/');
  std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
  constexpr std::size_t kExtra = 8;  // the dot before, the dot and six places after
  const std::size_t room = NameMax(folder) > kExtra ? NameMax(folder) - kExtra : 1;
  if (stem.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  static const char kPlaces[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random(std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(6, 'x');
    for (char& c : suffix) c = kPlaces[random() % (sizeof kPlaces - 1)];
    temp = (folder == "/" ? std::string() : folder) + "/." + stem + "." + suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

void SyncFolder(const std::string& folder) {
  // Makes a rename durable; a failure here leaves the new file in place.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

// A failure as the user reads it.
std::string Reason(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "There is no room left on the disk.";
    case EACCES:
    case EPERM: return "You do not have permission to write there.";
    case EROFS: return "The disk is read-only.";
    case ENAMETOOLONG: return "The name is too long.";
    case ENOENT:
    case ENOTDIR: return "The folder does not exist.";
    default: return std::string("The system reported: ") + std::strerror(error) + ".";
  }
}

// A new program is never made out of a saved file: the set-user-ID and set-group-ID bits of the
// file it replaces are not kept.
constexpr mode_t kSetIds = S_ISUID | S_ISGID;

// Where a save through path lands: path with every symbolic link on the way followed, as an open
// follows them. A link in a sticky folder that everyone may write to (a shared temporary folder)
// is followed only when it belongs to the user who saves or to the folder's owner, as the kernel's
// protection of such links rules, whether that protection is switched on or not: anyone may put a
// link there, and it must not send our bytes over a file of theirs choosing. A final link to
// nothing is refused.
std::string FollowLinks(const std::string& path) {
  std::vector<std::string> rest;  // the names still to walk, the next one last
  const auto push = [&rest](const std::string& p) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= p.size();) {
      std::size_t slash = p.find('/', at);
      if (slash == std::string::npos) slash = p.size();
      if (slash > at) names.push_back(p.substr(at, slash - at));
      at = slash + 1;
    }
    rest.insert(rest.end(), names.rbegin(), names.rend());
  };
  std::string done;  // the part walked, free of links; empty for the root
  if (path.empty() || path[0] != '/') {
    char* cwd = ::getcwd(nullptr, 0);
    if (!cwd) throw IOException(Reason(errno));
    done = cwd;
    std::free(cwd);
    if (done == "/") done.clear();
  }
  push(path);
  int links = 0;
  bool lastIsLink = false;  // the final name came from a link's target
  while (!rest.empty()) {
    const std::string name = rest.back();
    rest.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      done.resize(done.empty() ? 0 : done.rfind('/'));
      continue;
    }
    const std::string next = done + "/" + name;
    struct stat st {};
    if (::lstat(next.c_str(), &st) != 0) {
      const int error = errno;
      if (error == ENOENT && rest.empty()) {
        if (lastIsLink) throw IOException("It is a link to a file that does not exist.");
        return next;
      }
      throw IOException(Reason(error));
    }
    if (!S_ISLNK(st.st_mode)) {
      done = next;
      continue;
    }
    if (++links > 40) throw IOException(Reason(ELOOP));
    struct stat folder {};
    if (::stat(done.empty() ? "/" : done.c_str(), &folder) != 0) throw IOException(Reason(errno));
    const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    if (shared && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid)
      throw IOException("It is a link that another user put in a shared folder; it is not followed.");
    std::string to(PATH_MAX, '\0');
    const ssize_t n = ::readlink(next.c_str(), to.data(), to.size());
    if (n < 0) throw IOException(Reason(errno));
    if (static_cast<std::size_t>(n) >= to.size()) throw IOException(Reason(ENAMETOOLONG));
    to.resize(static_cast<std::size_t>(n));
    if (rest.empty()) lastIsLink = true;
    if (!to.empty() && to[0] == '/') done.clear();
    push(to);
  }
  return done.empty() ? "/" : done;
}

// Rewrites the file itself (its other names, owner and mode stay). Room for a longer file is
// taken first, so a full disk fails before a byte is changed.
void WriteInPlace(const std::string& path, std::string_view bytes) {
  using test_hooks::WriteStep;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw IOException(Reason(errno));
  const auto fail = [fd](const std::string& what) {
    ::close(fd);
    throw IOException(what);
  };
  struct stat st {};
  if (::fstat(fd, &st) != 0) fail(Reason(errno));
  if (!S_ISREG(st.st_mode)) fail("It is not a plain file.");
  // Cleared before a byte changes. One who may write but does not own the file cannot; the kernel
  // clears them at the write of such a user (set-group-ID where it marks a program).
  if ((st.st_mode & kSetIds) != 0 && ::fchmod(fd, st.st_mode & 07777 & ~kSetIds) != 0 && errno != EPERM)
    fail(Reason(errno));
  const auto old = static_cast<std::size_t>(st.st_size);
  if (bytes.size() > old) {
    const int rc = ::posix_fallocate(fd, static_cast<off_t>(old), static_cast<off_t>(bytes.size() - old));
    if (rc != 0) {
      if (::ftruncate(fd, static_cast<off_t>(old)) != 0) {
        // The length stays as the failed call left it; the old bytes are untouched.
      }
      fail(Reason(rc));
    }
  }
  const auto damaged = [&](int error) {
    fail(Reason(error) + " The file was written in part.");
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (Fault(WriteStep::WriteBytes)) damaged(EIO);
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      damaged(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) damaged(errno);
  if (Fault(WriteStep::Sync) || ::fsync(fd) != 0) damaged(errno);
  if (::close(fd) != 0) throw IOException(Reason(errno));
}

}  // namespace

void test_hooks::SetWriteFaultHook(std::function<bool(WriteStep)> hook) { FaultHook() = std::move(hook); }

void WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  using test_hooks::WriteStep;
  std::string temp;
  int fd = CreateTemporaryBeside(path, 0600, temp);
  if (fd < 0) throw IOException("cannot create a file beside " + path);
  const auto fail = [&](const std::string& what) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw IOException(what + " " + path);
  };
  if (Fault(WriteStep::WriteBytes) || !WriteAll(fd, bytes)) fail("cannot write");
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) fail("cannot set the mode of");
  if (Fault(WriteStep::Sync) || ::fsync(fd) != 0) fail("cannot sync");
  if (::close(fd) != 0) {
    ::unlink(temp.c_str());
    throw IOException("cannot close " + path);
  }
  if (Fault(WriteStep::Rename) || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    throw IOException("cannot replace " + path);
  }
  SyncFolder(FolderOf(path));
}

void WriteDocumentFile(const std::string& path, std::string_view bytes) {
  using test_hooks::WriteStep;
  // A link is saved through: its target is written, the link stays.
  const std::string target = FollowLinks(path);
  struct stat st {};
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) throw IOException(Reason(errno));
  if (exists && !S_ISREG(st.st_mode)) throw IOException("It is not a plain file.");
  // Another name shares this file: a new file renamed over it would part them.
  if (exists && st.st_nlink > 1) return WriteInPlace(target, bytes);

  std::string temp;
  // A new file takes the folder's default (0666 less the umask); a replacement is private until
  // it has the old file's owner and mode.
  int fd = CreateTemporaryBeside(target, exists ? 0600 : 0666, temp);
  if (fd < 0) {
    const int error = errno;
    // A folder that takes no new file may still hold a file that can be written.
    if (exists && (error == EACCES || error == EPERM) && ::access(target.c_str(), W_OK) == 0)
      return WriteInPlace(target, bytes);
    throw IOException(Reason(error));
  }
  const auto fail = [&](int error) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw IOException(Reason(error));
  };
  if (Fault(WriteStep::WriteBytes) || !WriteAll(fd, bytes)) fail(errno);
  if (exists) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) fail(errno);
    if (made.st_uid != st.st_uid || made.st_gid != st.st_gid) {
      if (::fchown(fd, made.st_uid == st.st_uid ? static_cast<uid_t>(-1) : st.st_uid,
                   made.st_gid == st.st_gid ? static_cast<gid_t>(-1) : st.st_gid) != 0) {
        // Another owner's file that we may write: keep it theirs by writing into it.
        ::close(fd);
        ::unlink(temp.c_str());
        return WriteInPlace(target, bytes);
      }
    }
    if (::fchmod(fd, st.st_mode & 07777 & ~kSetIds) != 0) fail(errno);
  }
  if (Fault(WriteStep::Sync) || ::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw IOException(Reason(error));
  }
  if (Fault(WriteStep::Rename) || ::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    throw IOException(Reason(error));
  }
  SyncFolder(FolderOf(target));
}

namespace {

// Opens a file for reading without waiting for a writer or a device, and refuses what is not a
// plain file, as the opened descriptor shows it (the name may have changed since any look at it).
int OpenPlainFile(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw IOException("cannot open " + path);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw IOException("not a plain file: " + path);
  }
  return fd;
}

// Up to limit bytes from fd, which it closes; room for expected bytes is taken at once.
std::string ReadUpTo(int fd, uint64_t limit, const std::string& path, uint64_t expected = 0) {
  std::string out;
  out.reserve(static_cast<std::size_t>(std::min(expected, limit)));
  char buf[65536];
  while (out.size() < limit) {
    const ssize_t n = ::read(fd, buf, static_cast<std::size_t>(std::min<uint64_t>(sizeof buf, limit - out.size())));
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      throw IOException("cannot read " + path);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

}  // namespace

std::string ReadWholeFile(const std::string& path, uint64_t maxBytes) {
  struct stat st {};
  const int fd = OpenPlainFile(path, st);
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size > maxBytes) {
    ::close(fd);
    throw FileTooLargeException(size);
  }
  // A file that grows while it is read is still cut at one byte past the most it may hold.
  std::string out = ReadUpTo(fd, maxBytes == UINT64_MAX ? maxBytes : maxBytes + 1, path, size);
  if (out.size() > maxBytes) throw FileTooLargeException(out.size());
  return out;
}

std::string ReadFileStart(const std::string& path, std::size_t n) {
  struct stat st {};
  return ReadUpTo(OpenPlainFile(path, st), n, path);
}

bool LooksLikeText(std::string_view bytes) {
  return std::none_of(bytes.begin(), bytes.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F;
  });
}

AtomicFileWriter::AtomicFileWriter(std::string path)
    : mPath(std::move(path)), mUncaught(std::uncaught_exceptions()) {}

AtomicFileWriter::~AtomicFileWriter() {
  if (mDone) return;
  if (std::uncaught_exceptions() > mUncaught) return;  // the writer failed midway: keep the old file
  try {
    Commit();
  } catch (const std::exception& e) {
    DebugLog(e.what());
  }
}

void AtomicFileWriter::Commit() {
  if (mDone) return;
  mDone = true;
  WriteFileAtomically(mPath, mBuffer);
}

// ---- BinaryStream ----

namespace {
constexpr std::size_t kLargeReadBytes = 1u << 20;
}  // namespace

std::shared_ptr<BinaryStream> BinaryStream::Open(const FolderItemPtr& file) {
  if (!file) return nullptr;
  try {
    std::shared_ptr<BinaryStream> s(new BinaryStream());
    s->mData = ReadWholeFile(file->NativePath());
    return s;
  } catch (const IOException&) {
    return nullptr;
  }
}

std::shared_ptr<BinaryStream> BinaryStream::Create(const FolderItemPtr& file) {
  if (!FolderExists(file)) return nullptr;
  std::shared_ptr<BinaryStream> s(new BinaryStream());
  s->mWriter = std::make_unique<AtomicFileWriter>(file->NativePath());
  return s;
}

std::shared_ptr<BinaryStream> BinaryStream::FromBytes(std::string bytes) {
  std::shared_ptr<BinaryStream> s(new BinaryStream());
  s->mData = std::move(bytes);
  return s;
}

BinaryStream::~BinaryStream() {
  // The bytes of a large file would stay resident among the values read from them: what the
  // allocator holds free goes back to the system with them.
  if (mData.capacity() < kLargeReadBytes) return;
  std::string().swap(mData);
  ::malloc_trim(0);
}

uint64_t BinaryStream::Length() const { return mWriter ? mWriter->Buffer().size() : mData.size(); }

void BinaryStream::SetPosition(uint64_t p) { mPos = p > Length() ? Length() : p; }

void BinaryStream::Need(std::size_t n) const {
  if (mWriter) throw IOException("stream is open for writing");
  if (mPos > mData.size() || n > mData.size() - mPos) throw IOException("read past the end of the stream");
}

uint32_t BinaryStream::ReadUInt32() {
  Need(4);
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) {
    uint32_t b = static_cast<unsigned char>(mData[mPos + (LittleEndian ? 3 - i : i)]);
    v = (v << 8) | b;
  }
  mPos += 4;
  return v;
}

int32_t BinaryStream::ReadInt32() { return static_cast<int32_t>(ReadUInt32()); }

uint8_t BinaryStream::ReadUInt8() {
  Need(1);
  return static_cast<uint8_t>(mData[mPos++]);
}

std::string BinaryStream::Read(std::size_t n) {
  Need(n);
  std::string out = mData.substr(mPos, n);
  mPos += n;
  return out;
}

std::string BinaryStream::ReadAll() {
  Need(0);
  return Read(mData.size() - mPos);
}

void BinaryStream::Write(std::string_view bytes) {
  if (!mWriter || mWriter->Done()) throw IOException("stream is not open for writing");
  std::string& b = mWriter->Buffer();
  if (mPos > b.size()) mPos = b.size();
  std::size_t overlap = std::min<std::size_t>(bytes.size(), b.size() - mPos);
  b.replace(mPos, overlap, bytes);
  mPos += bytes.size();
}

void BinaryStream::WriteUInt32(uint32_t v) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[LittleEndian ? i : 3 - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  Write(std::string_view(bytes, 4));
}

void BinaryStream::WriteInt32(int32_t v) { WriteUInt32(static_cast<uint32_t>(v)); }

void BinaryStream::WriteUInt8(uint8_t v) {
  char c = static_cast<char>(v);
  Write(std::string_view(&c, 1));
}

void BinaryStream::Close() {
  if (mClosed) return;
  mClosed = true;
  if (mWriter) mWriter->Commit();
}

// ---- TextInputStream ----

std::shared_ptr<TextInputStream> TextInputStream::Open(const FolderItemPtr& file) {
  if (!file) return nullptr;
  try {
    return FromBytes(ReadWholeFile(file->NativePath()));
  } catch (const IOException&) {
    return nullptr;
  }
}

std::shared_ptr<TextInputStream> TextInputStream::FromBytes(std::string bytes) {
  auto s = std::make_shared<TextInputStream>();
  s->mData = std::move(bytes);
  return s;
}

std::string TextInputStream::ReadLine() {
  std::size_t end = mData.find_first_of("\r\n", mPos);
  if (end == std::string::npos) {
    std::string out = mData.substr(mPos);
    mPos = mData.size();
    return out;
  }
  std::string out = mData.substr(mPos, end - mPos);
  mPos = end + 1;
  if (mData[end] == '\r' && mPos < mData.size() && mData[mPos] == '\n') ++mPos;
  return out;
}

std::string TextInputStream::ReadAll() {
  std::string out = mData.substr(mPos);
  mPos = mData.size();
  return out;
}

// ---- TextOutputStream ----

std::shared_ptr<TextOutputStream> TextOutputStream::Create(const FolderItemPtr& file) {
  if (!FolderExists(file)) return nullptr;
  auto s = std::make_shared<TextOutputStream>();
  s->mWriter = std::make_unique<AtomicFileWriter>(file->NativePath());
  return s;
}

void TextOutputStream::Write(std::string_view text) {
  if (mWriter->Done()) throw IOException("stream is closed");
  mWriter->Append(text);
}

void TextOutputStream::WriteLine(std::string_view line) {
  Write(line);
  Write("\n");
}

void TextOutputStream::Close() { mWriter->Commit(); }

}  // namespace platform
