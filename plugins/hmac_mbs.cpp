/*
 * Wraps two OpenSSL calls so that raw bytes come back in a std::string and a failed call becomes a
 * std::runtime_error naming the function.
 */
#include "plugins/hmac_mbs.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace plugins {

std::string HMAC_SHA1MBS(const std::string& key, const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, &length)) {
    throw std::runtime_error("HMAC_SHA1MBS");
  }
  // The explicit length keeps zero bytes inside the digest, which would end a C string early.
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string RandomBytesMBS(int count) {
  if (count <= 0) return {};
  std::string out(static_cast<size_t>(count), '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1) {
    throw std::runtime_error("RandomBytesMBS");
  }
  return out;
}

}  // namespace plugins
