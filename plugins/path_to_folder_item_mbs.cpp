/*
 * Only absolute paths reach FolderItem::FromPath; empty, relative or NUL-carrying text gives
 * nullptr.
 */
#include "platform/files.h"
#include "plugins/text_mbs.h"

namespace plugins {

std::shared_ptr<platform::FolderItem> PathToFolderItemMBS(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return nullptr;
  return platform::FolderItem::FromPath(path);
}

}  // namespace plugins
