/*
 * Hands the text back unchanged, as a copy.
 */
#include "plugins/text_mbs.h"

namespace plugins {

std::string DecodingFromHTMLMBS(const std::string& text) { return text; }

}  // namespace plugins
