/*
 * Resolves the path to a file item once, at construction; existence checks then ask that same
 * item, and a nil item counts as missing.
 */
#include "statusitem/specific_folder.h"

#include "platform/date.h"
#include "plugins/text_mbs.h"

SpecificFolderClass::SpecificFolderClass(const std::string& path, double lastCheckSeconds)
    : mFile(plugins::PathToFolderItemMBS(path)), mPath(path), mLastCheck(lastCheckSeconds) {}

bool SpecificFolderClass::Exists() const { return mFile && mFile->Exists() && mFile->Directory(); }

std::string SpecificFolderClass::GetLastCheck() const {
  return platform::Date::FromTotalSeconds(mLastCheck).SQLDate();
}
