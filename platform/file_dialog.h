#pragma once
// The open-file dialog.
#include <string>

#include "platform/files.h"

namespace platform {

// Lets the user choose one existing file and returns it; nullptr when the dialog was cancelled.
// filter names the kinds of file offered: "" or "any" for every file. Like every modal window it
// runs on the main context, a cooperative thread waiting meanwhile.
FolderItemPtr GetOpenFolderItem(const std::string& filter);

}  // namespace platform
