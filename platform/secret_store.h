#pragma once
// The desktop's secure credential store (Secret Service through libsecret). An entry is found by
// application, account and kind. With no Secret Service, look-ups give empty texts and writes are
// refused (false); secrets never go to a file instead.
#include <string>

namespace platform::SecretStore {

// Whether a Secret Service answers (asked once per run; ResetForTests asks again).
bool Available();
// The stored secret, empty when there is none or no service.
std::string Lookup(const std::string& app, const std::string& account, const std::string& kind);
// Stores (replaces) the secret; an empty secret removes the entry. False when it could not be
// stored (no service, a refusal); the first refusal of a run is logged once.
bool Store(const std::string& app, const std::string& account, const std::string& kind,
           const std::string& secret);
// Removes the entry; true when none is left.
bool Clear(const std::string& app, const std::string& account, const std::string& kind);

void ResetForTests();

}  // namespace platform::SecretStore
