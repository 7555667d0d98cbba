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

// HTML character references decoded: the HTML 4 named entities ("&lt;", "&eacute;", ...) and
// numeric ones ("&#60;", "&#x3C;"); a reference that is unknown, unterminated or names no valid
// character stays as it is. The input is taken as UTF-8; invalid bytes become U+FFFD.
std::string DecodingFromHTMLMBS(const std::string& text);

// The file item for an absolute POSIX path; nullptr when the path cannot be resolved (empty,
// relative, or holding a zero byte).
std::shared_ptr<platform::FolderItem> PathToFolderItemMBS(const std::string& path);

}  // namespace plugins
