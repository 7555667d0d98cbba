/*
 * Wraps an absolute path in a FolderItem that asks the file system anew at each query; only the
 * sorted list of child names is kept between calls. Paths enter through FromPath, which filters
 * them, and move by Child and Parent, which rely on the constructor having cut trailing slashes.
 * Most queries follow links, while IsAlias and Delete look at the link itself. The special folders
 * are built on the same class and are created when asked for.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/exceptions.h"

namespace platform {
namespace {

// "/a/b//" becomes "/a/b"; the size test keeps the last slash, so "//" ends as "/" and not as an
// empty path.
std::string Trimmed(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool StatOf(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return home;
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buf[4096];
  // A return of 0 can still mean no such user, hence the test of found. pw_dir points into buf, so
  // it is copied into the returned string before buf goes.
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return found->pw_dir;
  return {};
}

// An absolute path from the environment, or empty.
std::string EnvFolder(const char* name) {
  const char* v = std::getenv(name);
  return (v && v[0] == '/') ? std::string(v) : std::string();
}

// A folder that only this user can reach: made 0700 when missing, refused when it is a link or
// belongs to someone else, tightened to 0700 when it is ours but open to others.
bool PrivateFolder(const std::string& path) {
  // An existing entry is not yet accepted: the lstat below decides, and it sees a link as a link
  // where stat would report its target.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

}  // namespace

FolderItem::FolderItem(std::string path) : mPath(Trimmed(std::move(path))) {}

FolderItemPtr FolderItem::FromPath(const std::string& path) {
  // A NUL inside the string would end the path early in the system calls, which would then act on
  // another file.
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return nullptr;
  return std::make_shared<FolderItem>(path);
}

FolderItemPtr FolderItem::Child(const std::string& name) const {
  // With these names refused, the result is exactly one level below this folder.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos)
    return nullptr;
  return std::make_shared<FolderItem>(mPath == "/" ? "/" + name : mPath + "/" + name);
}

FolderItemPtr FolderItem::Parent() const {
  if (mPath == "/") return nullptr;
  std::size_t slash = mPath.rfind('/');
  if (slash == std::string::npos) return nullptr;
  // For "/a" the slash is at 0 and substr would give an empty path, so the root is named outright.
  return std::make_shared<FolderItem>(slash == 0 ? "/" : mPath.substr(0, slash));
}

// Follows links, so a link whose target is gone does not exist here, though IsAlias is true and
// Delete can remove it.
bool FolderItem::Exists() const {
  struct stat st {};
  return StatOf(mPath, st);
}

bool FolderItem::Visible() const {
  std::string n = Name();
  return !n.empty() && n[0] != '.';
}

bool FolderItem::Directory() const {
  struct stat st {};
  return StatOf(mPath, st) && S_ISDIR(st.st_mode);
}

bool FolderItem::IsRegularFile() const {
  struct stat st {};
  return StatOf(mPath, st) && S_ISREG(st.st_mode);
}

bool FolderItem::IsAlias() const {
  struct stat st {};
  return ::lstat(mPath.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

std::string FolderItem::Name() const {
  if (mPath == "/") return "/";
  std::size_t slash = mPath.rfind('/');
  return slash == std::string::npos ? mPath : mPath.substr(slash + 1);
}

FolderItemPtr FolderItem::Resolved() const {
  if (!IsAlias()) return std::make_shared<FolderItem>(mPath);
  // realpath allocates the result, which is freed once copied; it fails when the target is
  // missing, and the caller gets nullptr.
  char* real = ::realpath(mPath.c_str(), nullptr);
  if (!real) return nullptr;
  std::string p(real);
  std::free(real);
  return std::make_shared<FolderItem>(p);
}

Date FolderItem::ModificationDate() const {
  struct stat st {};
  if (!StatOf(mPath, st)) throw IOException("cannot read the modification date of " + mPath);
  return Date::FromUnixTime(static_cast<double>(st.st_mtim.tv_sec));
}

int64_t FolderItem::Length() const {
  struct stat st {};
  if (!StatOf(mPath, st) || !S_ISREG(st.st_mode)) return 0;
  return static_cast<int64_t>(st.st_size);
}

bool FolderItem::Delete() {
  struct stat st {};
  if (::lstat(mPath.c_str(), &st) != 0) return false;
  // lstat reports a link to a folder as a link, so unlink removes the link and leaves the folder.
  // rmdir fails on a folder that still has entries.
  if (S_ISDIR(st.st_mode)) return ::rmdir(mPath.c_str()) == 0;
  return ::unlink(mPath.c_str()) == 0;
}

bool FolderItem::CreateAsFolder(unsigned mode) {
  if (::mkdir(mPath.c_str(), static_cast<mode_t>(mode)) == 0) return true;
  // Something already there counts as success only when it is a folder, which also covers another
  // process making it first. Its mode is left as it was.
  return errno == EEXIST && Directory();
}

// Climbs until a folder exists, then creates on the way back: with only "/a" present, "/a/b/c"
// makes "/a/b" and then "/a/b/c".
bool FolderItem::CreateFolderChain(unsigned mode) {
  if (Directory()) return true;
  FolderItemPtr parent = Parent();
  if (parent && !parent->CreateFolderChain(mode)) return false;
  return CreateAsFolder(mode);
}

void FolderItem::List() {
  mNames.clear();
  // Set before opening, so a folder that cannot be read counts as listed and empty.
  mListed = true;
  DIR* d = ::opendir(mPath.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") mNames.push_back(std::move(n));
  }
  ::closedir(d);
  std::sort(mNames.begin(), mNames.end());
}

// Reads the folder again at each call, while TrueItem reuses the last list. Calling Count between
// deletions therefore renumbers the items.
int FolderItem::Count() {
  List();
  return static_cast<int>(mNames.size());
}

FolderItemPtr FolderItem::TrueItem(int index) {
  if (!mListed) List();
  // Indexes run from 1 to the number of names.
  if (index < 1 || index > static_cast<int>(mNames.size())) throw OutOfBoundsException();
  return Child(mNames[static_cast<std::size_t>(index - 1)]);
}

FolderItemPtr FolderItem::Item(int index) {
  FolderItemPtr item = TrueItem(index);
  return item ? item->Resolved() : nullptr;
}

int RemoveStaleTemporaryFiles(const FolderItem& folder, const std::function<bool(const std::string&)>& ours) {
  DIR* d = ::opendir(folder.NativePath().c_str());
  if (!d) return 0;
  const int dfd = ::dirfd(d);
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    // ".<name>.XXXXXX", as mkostemp fills the six places.
    const std::string n = e->d_name;
    // The dot and six characters. For ".a.txt.Ab12Cd", 13 long, the dot is at 6 and the name
    // handed to ours is "a.txt". The least length, 9, leaves that name one character.
    constexpr std::size_t kSuffix = 7;
    if (n.size() < 2 + kSuffix || n[0] != '.' || n[n.size() - kSuffix] != '.') continue;
    if (!std::all_of(n.end() - (kSuffix - 1), n.end(), [](char c) {
          return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        }))
      continue;
    if (!ours(n.substr(1, n.size() - 1 - kSuffix))) continue;
    struct stat st {};
    // Looked up relative to the open folder and without following links, so a link fails the
    // regular-file test below.
    if (::fstatat(dfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlinkat(dfd, n.c_str(), 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

namespace SpecialFolder {

FolderItemPtr Preferences() {
  std::string path = EnvFolder("XDG_CONFIG_HOME");
  if (path.empty()) {
    std::string home = HomeFolder();
    if (home.empty()) return nullptr;
    path = home + "/.config";
  }
  auto folder = std::make_shared<FolderItem>(path);
  if (!folder->CreateFolderChain(0700)) return nullptr;
  return folder;
}

FolderItemPtr Temporary() {
  std::string base = EnvFolder("XDG_RUNTIME_DIR");
  struct stat st {};
  // The runtime folder is used only when it is a real folder owned by this user; otherwise the
  // cache folder takes its place.
  if (!base.empty() && !(::lstat(base.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()))
    base.clear();
  if (base.empty()) {
    base = EnvFolder("XDG_CACHE_HOME");
    if (base.empty()) {
      std::string home = HomeFolder();
      if (home.empty()) return nullptr;
      base = home + "/.cache";
    }
    if (!FolderItem(base).CreateFolderChain(0700)) return nullptr;
  }
  std::string path = Trimmed(base) + "/SnapquilVaxil";
  // PrivateFolder makes just the last level, so the base has to exist by now.
  if (!PrivateFolder(path)) return nullptr;
  return std::make_shared<FolderItem>(path);
}

}  // namespace SpecialFolder

}  // namespace platform
