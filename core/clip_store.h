#pragma once
// The clip store: the current list's clips (gData) kept in one binary clip file in the data
// folder. File: version (1 when written), count, then count records, newest first; integers are
// big-endian. "clipdata" is the single file of older versions, taken over when the current list's
// file is missing.
#include <memory>
#include <string>
#include <vector>

#include "core/clip_list_rows.h"

class DataClass;

namespace SnapquilModule {

// Empties the main window's clip list.
void DeleteAllClipRows(ClipListRows& list);

inline constexpr const char* kLegacyClipFileName = "clipdata";

// Reads the current list's file into gData. A damaged file keeps the clips read before the damage,
// is logged and renamed aside (so no later write replaces it); so is a file that cannot be read. An empty default list gets the six
// welcome clips.
void SnapquilDataRead();
// Writes gData to the current list's file, atomically. On success the catalogue gets the count
// and an old "clipdata" is removed; on failure (logged) nothing else changes and false is returned.
// While a read is filling the store it writes nothing (a failure).
bool SnapquilDataWrite();
// Rebuilds the main window's rows from gData (nothing when keep is true).
void SnapquilDataStore(bool keep);

// Saving as the history changes. Every routine that changes the stored clips (an add, a removal,
// an undo swap, an edit of a clip) calls SnapquilDataChanged. While saving is started (from the
// program's start to its way out) the current list's file is then written once, so that the write
// is over within kDataSaveDelay ms of the first change that is not yet in it (it starts as much
// earlier as the last write took, with a margin), however many changes follow in that time; a
// later change arms the next write. A failed write is logged and tried again at the next change.
// Before the start and after the stop changes are only counted, and no timer runs while nothing
// changed.
inline constexpr int kDataSaveDelay = 2000;
void StartDataSaving(int delayMilliseconds = kDataSaveDelay);
void StopDataSaving();
void SnapquilDataChanged();
// True while the store holds a change that the current list's file does not.
bool SnapquilDataUnsaved();

// Another list's clip file, read whole or written whole (moving clips into a list, trimming into
// "Old clipping"). A file that does not exist reads as no clips (kClipFileMissing); one that
// exists but cannot be read completely (damaged, unknown version, a record that does not read, a
// name that is not a clip file name) reads nothing (kClipFileUnreadable), and must then not be
// replaced.
enum ClipFileReadResult { kClipFileRead, kClipFileMissing, kClipFileUnreadable };
ClipFileReadResult ReadClipFile(const std::string& fileName, std::vector<std::shared_ptr<DataClass>>& clips);
// Writes the clips (version 1) to a new file put in place of the old one only once it is complete;
// false (logged as "WriteClipFile") when it could not be written, the old file then unchanged.
bool WriteClipFile(const std::string& fileName, const std::vector<std::shared_ptr<DataClass>>& clips);

// The name a damaged file was renamed to by the last read; empty when none was.
extern std::string gDamagedClipFileName;

}  // namespace SnapquilModule
