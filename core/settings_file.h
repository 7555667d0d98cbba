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
// that is not a number reads as 0. A file that ends early (a write cut short) is read up to where
// it ends, the later fields keeping the values they had; a copy of it is kept aside and logged. A
// file whose lines do not stand where they belong (not text, a list count that is not a number,
// lines after its last field, a line always written empty that holds text in a file that ends
// early, over 16 MB) is kept aside and logged, and every setting keeps its start value.
void SnapquilInfoRead();

void WriteBoolean(platform::TextOutputStream& stream, bool value);
bool ReadBoolean(platform::TextInputStream& stream);

// A line as a 32-bit integer: its leading decimal number, 0 when there is none.
int32_t LineToInt32(const std::string& line);

// Keeps a damaged file of the data folder under a name that no file of ours has
// ("<name>.damaged-<date>", then "-1", "-2" ...), so that no later write replaces it. Gives the new
// name; empty when the file could not be renamed (the caller logs it).
std::string KeepFileAside(const platform::FolderItemPtr& file);
// Keeps a copy of a file of the data folder under such a name and leaves the file in place: a
// second name of the same file (a hard link; a copy of its bytes where the folder has none), so the
// copy needs no room and stays when the file is later replaced. A name that an earlier call gave
// to this same file is given again. Empty when no copy could be kept.
std::string KeepCopyAside(const platform::FolderItemPtr& file);

}  // namespace SnapquilModule
