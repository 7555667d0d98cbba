#pragma once
// The settings file "info.txt" in the data folder: one value per line in a fixed order, no keys.
// The data folder (Preferences/"Ravelo Utilities"/"Snapquil", made 0700) also holds the clip files
// and their catalogue.
#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/streams.h"

namespace SnapquilModule {

inline constexpr const char* kCurrentInfoVersion = "6";

// The item for that name in the data folder (existing or not); nil when the folder cannot be made
// or the name is not a plain file name (logged "GetSnapquilInfoFile").
platform::FolderItemPtr GetSnapquilFile(const std::string& name);

// Rewrites "info.txt" from the current properties, atomically. False (logged "SnapquilInfoWrite")
// when it could not be written; the old file is then kept.
bool SnapquilInfoWrite();
// Reads "info.txt" with the defaults and repairs; failures are logged "SnapquilInfoRead".
void SnapquilInfoRead();

void WriteBoolean(platform::TextOutputStream& stream, bool value);
bool ReadBoolean(platform::TextInputStream& stream);

// A line as a 32-bit integer: its leading decimal number, 0 when there is none.
int32_t LineToInt32(const std::string& line);

}  // namespace SnapquilModule
