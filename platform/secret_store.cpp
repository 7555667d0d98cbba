#include "platform/secret_store.h"

namespace platform::SecretStore {

bool Available() { return false; }
std::string Lookup(const std::string&, const std::string&, const std::string&) { return ""; }
bool Store(const std::string&, const std::string&, const std::string&, const std::string&) { return false; }
bool Clear(const std::string&, const std::string&, const std::string&) { return false; }
void ResetForTests() {}

}  // namespace platform::SecretStore
