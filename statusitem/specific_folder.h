#pragma once
// A favourite folder: its path, its file item and the time it was last checked.
#include <memory>
#include <string>

#include "platform/files.h"

class SpecificFolderClass {
 public:
  // mFile is the item for the path, nil when the path cannot be resolved.
  SpecificFolderClass(const std::string& path, double lastCheckSeconds);

  platform::FolderItemPtr mFile;
  std::string mPath;
  double mLastCheck = 0;  // the platform's total seconds

  // The item is set and the folder is there.
  bool Exists() const;
  // mLastCheck as SQL date text, day only ("YYYY-MM-DD").
  std::string GetLastCheck() const;
};
