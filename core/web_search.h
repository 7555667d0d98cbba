#pragma once
// Web search in the browser and the URL encoding of non-ASCII parts of addresses.
#include <cstdint>
#include <string>

namespace SnapquilModule {

// Opens the search service's results for the text in the browser (kind 0; other kinds open
// nothing). The whole query is percent-encoded, so "#", "&", "%" and spaces stay part of it.
void DoWebSearch(const std::string& text, int32_t kind);
// Percent-encodes each "/"-separated field that holds a character outside ASCII (the whole
// field); all-ASCII fields and every "/" stay as they are.
std::string EncodeURLfor2Byte(const std::string& text);
// Applies EncodeURLfor2Byte to the address part after every "//" (up to the first space or line
// end) and keeps the rest of the text.
std::string URLencode2(const std::string& text);

// The search service's address (scheme and host), an installation setting.
std::string WebSearchAddress();

}  // namespace SnapquilModule
