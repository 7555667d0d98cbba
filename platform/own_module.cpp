#include "platform/own_module.h"

#include <QLibrary>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/log.h"

namespace platform {

namespace {

// lib/ beside the folder of the binary the kernel started (its links resolved); empty when the
// binary cannot be told.
std::string ModuleFolder() {
  std::error_code error;
  const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path folder = std::filesystem::weakly_canonical(binary.parent_path() / ".." / "lib", error);
  return error ? std::string() : folder.string();
}

// Why the folder or module at path may not be loaded from, empty when it may: it must be what it
// says (no link), owned by root or the running user, and writable by no group or other user.
std::string Refusal(const std::string& path, bool folder) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "no " + path;
  if (S_ISLNK(st.st_mode)) return "refused " + path + ": a symbolic link";
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
    return "refused " + path + (folder ? ": not a folder" : ": not a regular file");
  if (st.st_uid != 0 && st.st_uid != ::geteuid() && st.st_uid != ::getuid())
    return "refused " + path + ": owned by user " + std::to_string(st.st_uid);
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "refused " + path + ": writable by its group or others";
  return {};
}

}  // namespace

void* OwnModuleEntry(const std::string& file, const char* entry, const std::string& failure) {
  static std::mutex mutex;  // a worker may be first to need a module
  std::lock_guard<std::mutex> lock(mutex);
  const std::string folder = ModuleFolder();
  const std::string path = folder + "/" + file;
  std::string why = folder.empty() ? "no folder of the program" : Refusal(folder, true);
  if (why.empty()) why = Refusal(path, false);
  if (why.empty()) {
    auto* library = new QLibrary(QString::fromStdString(path));
    if (void* f = reinterpret_cast<void*>(library->resolve(entry))) {
      // Kept for the run, never unloaded (nor destroyed after Qt's own state at the exit).
      static auto* const kept = new std::vector<QLibrary*>;
      kept->push_back(library);
      return f;
    }
    why = library->errorString().toStdString();
    delete library;
  }
  DebugLog(failure + " (" + why + ")");
  return nullptr;
}

}  // namespace platform
