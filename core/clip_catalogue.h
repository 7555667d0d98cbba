#pragma once
// The catalogue of clip lists, "ClipdataFileInfo.txt" in the data folder: line 1 the current list's
// file name, line 2 its display name, then 8 lines per list (file name, display name, clip count,
// five empty lines).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ClipDataFileClass {
 public:
  // The default list: "clipdata001", "Clipboard", no clips.
  ClipDataFileClass();
  // A new list of that display name with the next free file name, whose empty clip file is made
  // at once.
  explicit ClipDataFileClass(const std::string& dataName);

  std::string mFileName;
  std::string mDataName;
  int32_t mCount = 0;

  // (Re)writes the list's clip file empty (version 1, no clips). False when it cannot be written.
  bool SaveClipdataFile() const;
};

namespace ClipDataModule {

extern std::string gTargetClipdataFileName;  // the current list's file
extern int32_t gTargetClipdataCount;
extern std::string gTargetClipdataName;      // the current list's display name
extern std::vector<std::shared_ptr<ClipDataFileClass>> gClipDataFile;

inline constexpr const char* kDefaultClipFileName = "clipdata001";
inline constexpr const char* kCatalogueFileName = "ClipdataFileInfo.txt";

// "clipdata" in any letter case followed by three or more digits ("clipdata001", "Clipdata002"):
// the only names used as paths.
bool IsClipFileName(const std::string& name);
// "Clipdata" and n with at least three digits.
std::string ClipFileNameOf(int n);

// Reads the catalogue (the default one first when it is missing). One that does not read cleanly
// is logged with what was dropped and written again at once: when its layout holds, its lists are
// read as they stand (names not of our form and repeats dropped, a count that is no count taken
// from the list's clip file); when it does not (not text, lines missing or too many, too large),
// the lists are found again from the clip files in the data folder, under the names the damaged
// file still gives them. The damaged file is kept aside under a second name before the new one
// replaces it, so a write that fails leaves it in place for the next start. With no catalogue but
// clip files and such a copy kept aside, the lists are found again with the names of the newest
// copy.
void SnapquilClipdataFileRead();
// Rewrites the catalogue atomically; false (logged) when it could not be written.
bool SnapquilClipdataFileWrite();
// Makes the list of that display name current, after writing the clips of the list being left.
// No such list, or the current clips cannot be written: the alert sounds and nothing changes.
void ClipdataFileChg(const std::string& dataName);
void ClipdataFileNew(const std::string& dataName);
void SetClipdataFileDataCount(const std::string& dataName, int32_t count);
// The same for the list of that clip file: display names may repeat until a switch checks them.
void SetClipdataFileDataCountOfFile(const std::string& fileName, int32_t count);

// Back to the start values (tests).
void ResetState();

}  // namespace ClipDataModule
