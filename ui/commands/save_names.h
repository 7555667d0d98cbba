#pragma once
// Default file names for saved clips.
#include <string>

// A clip title as a file name: no path separators, control characters or invalid bytes, no
// leading dots, blanks, "~" or "-", at most 200 bytes; the date-time stamp when nothing is left.
std::string DefaultFileName(const std::string& title);
// The current local date and time as "yyyyMMdd-HHmmss".
std::string DateStampName();
