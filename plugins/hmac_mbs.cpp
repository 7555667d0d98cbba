#include "plugins/hmac_mbs.h"

namespace plugins {

std::string HMAC_SHA1MBS(const std::string&, const std::string&) { return std::string(20, '\0'); }
std::string RandomBytesMBS(int count) { return std::string(count > 0 ? count : 0, '\0'); }

}  // namespace plugins
