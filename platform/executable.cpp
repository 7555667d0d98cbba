/*
 * Reads the /proc/self/exe link; readlink adds no terminator, so its count sets the string's
 * length.
 */
#include "platform/executable.h"

#include <unistd.h>

#include <climits>

namespace platform {

FolderItemPtr ExecutableFile() {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return nullptr;
  return FolderItem::FromPath(std::string(buf, size_t(n)));
}

}  // namespace platform
