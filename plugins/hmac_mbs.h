#pragma once
// Digests and random bytes of the plug-in pack (OpenSSL).
#include <string>

namespace plugins {

// The 20-byte HMAC-SHA1 of data under key.
std::string HMAC_SHA1MBS(const std::string& key, const std::string& data);
// count bytes from the system's cryptographic random source; throws on failure.
std::string RandomBytesMBS(int count);

}  // namespace plugins
