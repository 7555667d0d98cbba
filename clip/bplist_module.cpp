/*
 * Converts text between UTF-16 big-endian and UTF-8 through the platform converters, answering
 * empty input itself.
 */
#include "clip/bplist_module.h"

#include "platform/text.h"

namespace BplistModule {

std::string UTF16BEto8(std::string_view bytes) {
  if (bytes.empty()) return {};
  return platform::UTF16BEToUTF8(bytes);
}

std::string UTF8To16BE(std::string_view text) {
  if (text.empty()) return {};
  return platform::UTF8ToUTF16BE(text);
}

}  // namespace BplistModule
