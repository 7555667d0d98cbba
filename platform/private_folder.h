#pragma once
// A folder that only this user can reach, held open by its handle: once opened, renaming or
// replacing the path cannot redirect later reads and writes. Files in it are opened without
// following symbolic links.
#include <memory>
#include <string>

namespace platform {

class PrivateFolder {
 public:
  // Opens an absolute path whose every component is a real folder (none is a symbolic link; each
  // is opened in turn from the one before, so the check and the use cannot part), the last one
  // owned by this user (the effective user id) with mode 0700 exactly. nullptr when refused, with
  // the reason in `why`.
  static std::unique_ptr<PrivateFolder> Open(const std::string& path, std::string& why);
  ~PrivateFolder();
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  enum class ReadResult { Absent, Read, Refused };
  // Reads the plain file `name` of the folder, at most maxBytes of it. A symbolic link, a file that
  // is not plain (a FIFO is never waited on) or one that is larger is Refused, with the reason in
  // `why`.
  ReadResult ReadFile(const std::string& name, std::string& bytes, size_t maxBytes, std::string& why) const;
  // Replaces `name` with the bytes: they go to a new file of mode 0600 in the folder, which is then
  // renamed over `name`; whatever `name` was (a symbolic link included) is replaced, never written
  // through. False when the bytes could not be written; `name` is unchanged then.
  bool WriteFile(const std::string& name, const std::string& bytes) const;
  // Removes the entry `name` (a symbolic link itself, never its target). False when it is absent.
  bool Remove(const std::string& name) const;

 private:
  explicit PrivateFolder(int fd) : mFd(fd) {}
  int mFd;
};

}  // namespace platform
