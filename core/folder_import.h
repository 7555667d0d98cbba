#pragma once
// Folder import: every visible regular file directly in a folder, newer than a given time, becomes
// a clip (a picture file a picture clip, any other file a text clip), added with force.
#include <cstdint>

#include "platform/files.h"

namespace SnapquilModule {

// Files larger than this are left out: each file is read whole into memory.
inline constexpr int64_t kImportFileLimit = int64_t(100) << 20;

// Reads the files, then starts the add jobs (and, with "Auto send", the send jobs) in folder order.
// Returns the latest modification time seen (seconds), or the given time when none was newer.
// Only regular files are read: a link to a pipe, device or socket is left out. A nil folder throws
// NilObjectException.
double DoImportFromFolder(const platform::FolderItemPtr& folder, double time);

// The command's entry: the import runs in a cooperative thread, so the program stays responsive
// while a large folder is read.
void StartImportFromFolder(const platform::FolderItemPtr& folder);

}  // namespace SnapquilModule
