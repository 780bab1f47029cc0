// The session key in a real Secret Service: GNOME Keyring in a private D-Bus
// session with an unlocked login keyring, and a session with no bus at all.
// Run by keyring-session.sh, which starts and stops the daemon in a
// temporary home and names the case in STORVANE_KEYRING.

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include "auth/SecretServiceStore.h"
#include "auth/SessionKey.h"
#include "auth/TokenVault.h"
#include "support/TempDirectory.h"

using namespace storvane;
using namespace storvane::testing;

namespace {

constexpr char const* token = "bearer-token-3f9a";
// The password keyring-session.sh gives the login keyring.
constexpr char const* keyring_password = "storvane-test-keyring";
constexpr char const* login_collection = "/org/freedesktop/secrets/collection/login";

// The program's item as a user's keyring manager finds it: by the
// attributes that name the program and the purpose, whatever the schema.
SecretSchema const by_attributes = {
    "storvane.desktop.SessionKey",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
        {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
    },
};

std::string message_of(GError* error) {
    std::string text = error ? error->message : "";
    if (error) g_error_free(error);
    return text;
}

// The program's items, unlocked, as the keyring holds them.
struct Item {
    std::string label;
    std::string secret;
};

std::vector<Item> program_items() {
    GError* error = nullptr;
    GList* found = secret_password_search_sync(
        &by_attributes, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
        nullptr, &error, "application", "storvane-desktop", "purpose", "session-token-key",
        static_cast<char const*>(nullptr));
    EXPECT_EQ(message_of(error), "");
    std::vector<Item> items;
    for (GList* entry = found; entry; entry = entry->next) {
        auto* item = static_cast<SecretItem*>(entry->data);
        Item seen;
        gchar* label = secret_item_get_label(item);
        seen.label = label ? label : "";
        g_free(label);
        if (SecretValue* value = secret_item_get_secret(item)) {
            gsize length = 0;
            gchar const* bytes = secret_value_get(value, &length);
            seen.secret.assign(bytes, length);
            secret_value_unref(value);
        }
        items.push_back(std::move(seen));
    }
    g_list_free_full(found, g_object_unref);
    return items;
}

void forget_program_items() {
    GError* error = nullptr;
    secret_password_clear_sync(&by_attributes, nullptr, &error, "application", "storvane-desktop", "purpose",
                               "session-token-key", static_cast<char const*>(nullptr));
    EXPECT_EQ(message_of(error), "");
}

// An item of the program's attributes with `secret` as it stands.
void put_program_item(std::string const& secret) {
    GError* error = nullptr;
    SecretValue* value =
        secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "application/octet-stream");
    secret_password_store_binary_sync(
        &by_attributes, SECRET_COLLECTION_DEFAULT, "Storvane Desktop session key", value, nullptr, &error,
        "application", "storvane-desktop", "purpose", "session-token-key", static_cast<char const*>(nullptr));
    secret_value_unref(value);
    EXPECT_EQ(message_of(error), "");
}

void lock_every_keyring() {
    GError* error = nullptr;
    SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    ASSERT_TRUE(secrets) << message_of(error);
    GList* collections = secret_service_get_collections(secrets);
    secret_service_lock_sync(secrets, collections, nullptr, nullptr, &error);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(secrets);
    EXPECT_EQ(message_of(error), "");
}

// Unlocks the login keyring with its password through the daemon's own
// interface: the Secret Service's Unlock would need a prompt, and the test
// session has no display for one.
void unlock_login_keyring() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    ASSERT_TRUE(bus) << message_of(error);
    GVariant* opened = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service",
        "OpenSession", g_variant_new("(sv)", "plain", g_variant_new_string("")), G_VARIANT_TYPE("(vo)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    ASSERT_TRUE(opened) << message_of(error);
    GVariant* output = nullptr;
    gchar* session = nullptr;
    g_variant_get(opened, "(vo)", &output, &session);
    GVariant* master = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, keyring_password, std::strlen(keyring_password), 1),
        "text/plain");
    GVariant* unlocked = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
        "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface", "UnlockWithMasterPassword",
        g_variant_new("(o@(oayays))", login_collection, master), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        &error);
    EXPECT_TRUE(unlocked) << message_of(error);
    if (unlocked) g_variant_unref(unlocked);
    g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", session, "org.freedesktop.Secret.Session",
                                "Close", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    g_free(session);
    g_variant_unref(output);
    g_variant_unref(opened);
    g_object_unref(bus);
}

std::string file_text(std::filesystem::path const& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool running_as(char const* expected) {
    char const* given = std::getenv("STORVANE_KEYRING");
    return given && std::string(given) == expected;
}

class KeyringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(running_as("running")) << "run by keyring-session.sh, with a keyring daemon";
        unlock_login_keyring();
        forget_program_items();
    }
    void TearDown() override { unlock_login_keyring(); }

    TempDirectory directory;
    std::filesystem::path key_file = directory.path() / "share" / "storvane" / "session.key";
    std::shared_ptr<auth::SecretStore> keyring = auth::secret_service_store();
    auth::TokenVault vault{key_file, keyring};
};

TEST_F(KeyringTest, TheKeyIsMadeInTheKeyringUnderTheProgramsOwnNameAndNoFileIsWritten) {
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed) << sealed.error().message;
    auto items = program_items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].label, "Storvane Desktop session key");
    EXPECT_EQ(items[0].secret.size(), auth::SessionKey::size);
    EXPECT_FALSE(std::filesystem::exists(key_file));
    EXPECT_FALSE(std::filesystem::exists(key_file.parent_path())) << "not even the folder";

    EXPECT_EQ(vault.open(*sealed), std::string(token));
    auto again = auth::TokenVault(directory.path() / "other.key", auth::secret_service_store()).seal(token);
    ASSERT_TRUE(again);
    EXPECT_EQ(program_items().size(), 1u) << "one key per user";
    EXPECT_EQ(vault.open(*again), std::string(token));
}

TEST_F(KeyringTest, AKeyFileMovesIntoTheKeyringAndTheFileIsRemoved) {
    auth::TokenVault file_only(key_file);
    auto sealed = file_only.seal(token);
    ASSERT_TRUE(sealed);
    auto const file_key = file_text(key_file);

    EXPECT_EQ(vault.open(*sealed), std::string(token));
    EXPECT_FALSE(std::filesystem::exists(key_file));
    auto items = program_items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].secret, file_key);
    EXPECT_EQ(vault.open(*sealed), std::string(token)) << "from the keyring now";
}

TEST_F(KeyringTest, AnItemOfAnotherSizeIsNoKeyAndIsReplaced) {
    put_program_item("short");
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed) << sealed.error().message;
    auto items = program_items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].secret.size(), auth::SessionKey::size);
    EXPECT_EQ(vault.open(*sealed), std::string(token));
}

TEST_F(KeyringTest, ALockedKeyringCountsAsNoSessionAndTheNextSignInStillWorks) {
    auto before = vault.seal(token);
    ASSERT_TRUE(before);
    lock_every_keyring();

    EXPECT_FALSE(vault.open(*before)) << "the key cannot be had: no stored session";
    auto after = vault.seal(token);
    ASSERT_TRUE(after) << after.error().message;
    EXPECT_EQ(vault.open(*after), std::string(token));
    EXPECT_EQ(std::filesystem::file_size(key_file), auth::SessionKey::size)
        << "the new key waits in the file";

    unlock_login_keyring();
    EXPECT_EQ(vault.open(*after), std::string(token));
    EXPECT_FALSE(std::filesystem::exists(key_file)) << "and moves into the keyring once it opens";
    EXPECT_EQ(program_items().size(), 1u);
}

TEST(NoKeyring, TheKeyFileServesWhereNoSessionBusAnswers) {
    ASSERT_TRUE(running_as("absent")) << "run by keyring-session.sh, without a session bus";
    TempDirectory directory;
    auto const key_file = directory.path() / "share" / "storvane" / "session.key";
    auto keyring = auth::secret_service_store();
    std::array<unsigned char, auth::session_key_size> key{};
    auto asked = keyring->find_session_key(key);
    ASSERT_FALSE(asked);
    EXPECT_TRUE(asked.error().message.starts_with("the keyring could not be asked for the session key: "))
        << asked.error().message;

    auth::TokenVault vault(key_file, keyring);
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed) << sealed.error().message;
    EXPECT_EQ(std::filesystem::file_size(key_file), auth::SessionKey::size);
    EXPECT_EQ(vault.open(*sealed), std::string(token));
    EXPECT_EQ(auth::TokenVault(key_file).open(*sealed), std::string(token)) << "the file, as before";
}

} // namespace
