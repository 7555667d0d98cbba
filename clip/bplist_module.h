#pragma once
// UTF-16 big-endian text of binary property lists to and from the UTF-8 text the program uses.
#include <string>
#include <string_view>

namespace BplistModule {

// UTF-16 big-endian code units (no byte-order mark) as UTF-8 text. An odd last byte is dropped.
std::string UTF16BEto8(std::string_view bytes);

// UTF-8 text as UTF-16 big-endian code units, two bytes each, no byte-order mark.
std::string UTF8To16BE(std::string_view text);

}  // namespace BplistModule
