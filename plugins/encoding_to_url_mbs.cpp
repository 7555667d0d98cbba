/*
 * Passes the text as it is to the platform's URL component encoder.
 */
#include "platform/text.h"
#include "plugins/text_mbs.h"

namespace plugins {

std::string EncodingToURLMBS(const std::string& text) { return platform::EncodeURLComponent(text); }

}  // namespace plugins
