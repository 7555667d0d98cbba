#pragma once
// Where the running program lives.
#include "platform/files.h"

namespace platform {
// The executable file of the running program (links resolved); nullptr when it cannot be told.
FolderItemPtr ExecutableFile();
}  // namespace platform
