#pragma once
// Byte and text helpers of the plug-in pack.
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class FolderItem;
}

namespace plugins {

// 0 when the two byte strings are equal byte for byte; else <0 or >0 by the first differing
// byte (unsigned), a shorter prefix first.
int StrCompBytesMBS(std::string_view a, std::string_view b);

// The text percent-encoded: every byte but A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex).
std::string EncodingToURLMBS(const std::string& text);

// HTML character references decoded: the HTML 4 named entities ("&lt;", "&eacute;", ...) and
// numeric ones ("&#60;", "&#x3C;"); a reference that is unknown, unterminated or names no valid
// character stays as it is. The input is taken as UTF-8; invalid bytes become U+FFFD.
std::string DecodingFromHTMLMBS(const std::string& text);

// The text encoded for HTML: & < > " ' become &amp; &lt; &gt; &quot; &#x27;; everything else
// stays as it is.
std::string EncodingToHTMLMBS(const std::string& text);

// Title case: the first letter of every word (word boundaries as ICU finds them) in upper case
// (title case), the rest of each word as it was. Invalid UTF-8 is made valid first (U+FFFD).
std::string TitleCaseMBS(const std::string& text);

// Base64 (standard alphabet, padded) in lines of at most 76 characters joined by LF, no final LF.
std::string EncodeBase64LinesMBS(const std::string& bytes);
// Base64 decoded: characters outside the alphabet (line breaks, blanks, stray bytes) are skipped,
// the data ends at the first "="; a last incomplete group gives the bytes it holds.
std::string DecodeBase64MBS(const std::string& text);

// The bytes as UTF-8: each maximal invalid sequence becomes one U+FFFD (as Unicode recommends);
// valid text comes back unchanged.
std::string ValidUTF8MBS(const std::string& bytes);

// The file item for an absolute POSIX path; nullptr when the path cannot be resolved (empty,
// relative, or holding a zero byte).
std::shared_ptr<platform::FolderItem> PathToFolderItemMBS(const std::string& path);

}  // namespace plugins
