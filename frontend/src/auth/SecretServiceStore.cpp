// The Secret Service through libsecret: the only file of the program that
// sees GLib.
#include "auth/SecretServiceStore.h"

#include <cstring>
#include <string>

#include <libsecret/secret.h>

namespace storvane::auth {

namespace {

constexpr char const* application = "storvane-desktop";
constexpr char const* purpose = "session-token-key";
constexpr char const* label = "Storvane Desktop session key";

SecretSchema const schema = {
    "storvane.desktop.SessionKey",
    SECRET_SCHEMA_NONE,
    {
        {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

// The error's own text, never a secret, and the error freed.
std::unexpected<VaultError> failure(std::string what, GError* error) {
    std::string message = what + ": " + (error && error->message ? error->message : "no reason given");
    if (error) g_error_free(error);
    return std::unexpected(VaultError{std::move(message)});
}

class SecretServiceStore final : public SecretStore {
  public:
    VaultResult<bool> find_session_key(std::span<unsigned char, session_key_size> key) override {
        GError* error = nullptr;
        SecretValue* value =
            secret_password_lookup_binary_sync(&schema, nullptr, &error, "application", application,
                                               "purpose", purpose, static_cast<char const*>(nullptr));
        if (error) {
            if (value) secret_value_unref(value);
            return failure("the keyring could not be asked for the session key", error);
        }
        if (!value) return false;
        gsize length = 0;
        gchar const* bytes = secret_value_get(value, &length);
        // An item of another size is no key of ours: a new one replaces it.
        bool const usable = bytes && length == key.size();
        if (usable) std::memcpy(key.data(), bytes, key.size());
        // The value lives in memory that is wiped when it is freed.
        secret_value_unref(value);
        return usable;
    }

    VaultResult<void> keep_session_key(std::span<unsigned char const, session_key_size> key) override {
        SecretValue* value = secret_value_new(reinterpret_cast<gchar const*>(key.data()),
                                              static_cast<gssize>(key.size()), "application/octet-stream");
        GError* error = nullptr;
        gboolean const kept = secret_password_store_binary_sync(
            &schema, SECRET_COLLECTION_DEFAULT, label, value, nullptr, &error, "application", application,
            "purpose", purpose, static_cast<char const*>(nullptr));
        secret_value_unref(value);
        if (error || !kept) return failure("the keyring did not keep the session key", error);
        return {};
    }
};

} // namespace

std::shared_ptr<SecretStore> secret_service_store() {
    return std::make_shared<SecretServiceStore>();
}

} // namespace storvane::auth
