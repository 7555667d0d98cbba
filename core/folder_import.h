#pragma once
// Folder import: every visible regular file directly in a folder, newer than a given time, becomes
// a clip (a picture file a picture clip, any other file a text clip), added with force.
#include <cstdint>

#include "platform/files.h"
#include "platform/picture.h"

namespace SnapquilModule {

// Files larger than this are left out: each file is read whole into memory.
inline constexpr int64_t kImportFileLimit = int64_t(100) << 20;

// The picture that picture file bytes give as the platform opens them, nullptr when none. From a
// cooperative thread it is decoded on a worker while the thread waits and the event loop goes on.
platform::PicturePtr OpenPictureBytes(const std::string& bytes);

// Reads the files one by one in folder order, each clip's add job started as soon as the clip is
// made (its picture decoded aside, then held only within the budget of held pictures); after the
// last add job, with "Auto send", the send jobs in the same order. Returns the latest modification
// time seen (seconds), or the given time when none was newer.
// Only regular files are read: a link to a pipe, device or socket is left out. A nil folder throws
// NilObjectException.
double DoImportFromFolder(const platform::FolderItemPtr& folder, double time);

// The command's entry: the import runs in a cooperative thread, so the program stays responsive
// while a large folder is read.
void StartImportFromFolder(const platform::FolderItemPtr& folder);

}  // namespace SnapquilModule
