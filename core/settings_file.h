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
// Reads "info.txt" with the defaults and repairs; failures are logged "SnapquilInfoRead". A line
// that is not a number reads as 0, but a file whose layout does not hold (not text, a list count
// that is not a count, lines missing before a point where the file may end, lines after its last
// field) is kept aside and logged, and every setting keeps its start value.
void SnapquilInfoRead();

void WriteBoolean(platform::TextOutputStream& stream, bool value);
bool ReadBoolean(platform::TextInputStream& stream);

// A line as a 32-bit integer: its leading decimal number, 0 when there is none.
int32_t LineToInt32(const std::string& line);

// True when the bytes can be a text file of ours: no zero byte and no control character other
// than tab and the line ends.
bool LooksLikeText(const std::string& bytes);

// Keeps a damaged file of the data folder under a name that no file of ours has
// ("<name>.damaged-<date>", then "-1", "-2" ...), so that no later write replaces it. Gives the new
// name; empty when the file could not be renamed (the caller logs it).
std::string KeepFileAside(const platform::FolderItemPtr& file);

}  // namespace SnapquilModule
