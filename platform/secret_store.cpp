/*
 * Stores, finds and removes secrets through libsecret, with app, account and kind as the key.
 * Lookup, Store and Clear depend on Available, whose answer is cached in gAvailable;
 * gRefusalLogged limits the log to one refusal. Library errors are freed here and reach the caller
 * only as an empty text or false.
 */
#include "platform/secret_store.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>

#include "platform/log.h"

namespace platform::SecretStore {

namespace {

// The attribute names must match those passed in the calls below; the null name ends the list.
const SecretSchema* Schema() {
  static const SecretSchema schema = {
      "SnapquilVaxil.Credential",
      SECRET_SCHEMA_NONE,
      {
          {"app", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"kind", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

int gAvailable = -1;  // -1 not asked yet
bool gRefusalLogged = false;

// A session bus we can reach without starting one: the address in the environment, or the
// runtime folder's bus socket.
bool SessionBusKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  // The error_code form makes a failed check count as no bus instead of throwing.
  return runtime && *runtime && std::filesystem::exists(std::string(runtime) + "/bus", ec);
}

void LogRefusal(const char* why) {
  if (gRefusalLogged) return;
  gRefusalLogged = true;
  DebugLog(std::string("SecretStore: secrets cannot be stored (") + why + "); the store keeps none this run");
}

}  // namespace

bool Available() {
  if (gAvailable < 0) {
    // Set before asking, so a failure is remembered as well and later calls do not wait on it
    // again.
    gAvailable = 0;
    if (SessionBusKnown()) {
      GError* error = nullptr;
      SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
      if (service && !error) gAvailable = 1;
      if (error) g_error_free(error);
      if (service) g_object_unref(service);
    }
  }
  return gAvailable == 1;
}

std::string Lookup(const std::string& app, const std::string& account, const std::string& kind) {
  if (!Available()) return "";
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(Schema(), nullptr, &error, "app", app.c_str(), "account",
                                             account.c_str(), "kind", kind.c_str(), nullptr);
  // An error and a missing entry both end as an empty text; the value is copied before libsecret
  // frees it.
  std::string out = value ? value : "";
  if (value) secret_password_free(value);
  if (error) g_error_free(error);
  return out;
}

bool Store(const std::string& app, const std::string& account, const std::string& kind, const std::string& secret) {
  // Lookup returns an empty text for no entry, so an empty secret is the same as none.
  if (secret.empty()) return Clear(app, account, kind);
  if (!Available()) {
    LogRefusal("no Secret Service");
    return false;
  }
  const std::string label = "SnapquilVaxil " + app + (account.empty() ? "" : " " + account) + " " + kind;
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                           &error, "app", app.c_str(), "account", account.c_str(), "kind",
                                           kind.c_str(), nullptr);
  if (error) g_error_free(error);
  if (!ok) LogRefusal("the Secret Service refused");
  return ok;
}

bool Clear(const std::string& app, const std::string& account, const std::string& kind) {
  if (!Available()) return false;
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "app", app.c_str(), "account", account.c_str(), "kind",
                             kind.c_str(), nullptr);
  // Judged by the error, not the return value, which is also false when nothing matched: clearing
  // an absent entry succeeds.
  bool ok = error == nullptr;
  if (error) g_error_free(error);
  return ok;
}

void ResetForTests() {
  gAvailable = -1;
  gRefusalLogged = false;
}

}  // namespace platform::SecretStore
