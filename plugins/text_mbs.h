#pragma once
// Byte and text helpers of the plug-in pack.
#include <memory>
#include <string>

namespace platform {
class FolderItem;
}

namespace plugins {

// 0 when the two byte strings are equal byte for byte; else <0 or >0 by the first differing
// byte (unsigned), a shorter prefix first.
int StrCompBytesMBS(const std::string& a, const std::string& b);

// The text percent-encoded: every byte but A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex).
std::string EncodingToURLMBS(const std::string& text);

// The file item for an absolute POSIX path; nullptr when the path cannot be resolved (empty,
// relative, or holding a zero byte).
std::shared_ptr<platform::FolderItem> PathToFolderItemMBS(const std::string& path);

}  // namespace plugins
