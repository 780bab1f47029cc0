// The protection of the stored session token: AES-256-GCM under a per-user
// key kept in the user's keyring (a stand-in here; the real Secret Service
// in KeyringTest) or, where none answers, in a file only its owner can read.

#include "auth/TokenVault.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "auth/SecretStore.h"
#include "auth/SessionKey.h"
#include "support/TempDirectory.h"

using namespace storvane;
using namespace storvane::testing;

namespace {

constexpr char const* token = "bearer-token-3f9a";

// The mask keeps the permission bits with setuid, setgid and sticky and drops the file type, so a
// plain 0600 can be compared exactly. A failed stat is recorded without ending the test, and the
// zeroed struct then yields mode 0.
mode_t mode_of(std::filesystem::path const& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class TokenVaultTest : public ::testing::Test {
  protected:
    // The order of these members matters: key_file is built from directory and vault from
    // key_file, and members are initialised in the order they are declared. The folders share and
    // storvane are not created here, so the first seal has to make them.
    TempDirectory directory;
    std::filesystem::path key_file = directory.path() / "share" / "storvane" / "session.key";
    auth::TokenVault vault{key_file};
};

TEST_F(TokenVaultTest, ASealedTokenOpensAgainAndShowsNothingOfTheToken) {
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed) << sealed.error().message;
    EXPECT_TRUE(sealed->starts_with("v1:"));
    EXPECT_EQ(sealed->find(token), std::string::npos);
    auto again = vault.seal(token);
    ASSERT_TRUE(again);
    EXPECT_NE(*sealed, *again) << "every seal has a nonce of its own";
    // Comparing the result with a string holds only if it carries a value and that value is equal,
    // so a refusal fails here as well.
    EXPECT_EQ(vault.open(*sealed), std::string(token));
    EXPECT_EQ(vault.open(*again), std::string(token));
    // An empty token is valid input and comes back as an empty string, unlike an empty sealed
    // text, which is refused.
    EXPECT_EQ(vault.open(*vault.seal("")), std::string());
}

TEST_F(TokenVaultTest, TheKeyIsMadeOnceForItsOwnerAlone) {
    ASSERT_TRUE(vault.seal(token));
    // The file is exactly as long as the key, with no header or line end around it.
    EXPECT_EQ(std::filesystem::file_size(key_file), auth::SessionKey::size);
    EXPECT_EQ(mode_of(key_file), 0600u);
    EXPECT_EQ(mode_of(key_file.parent_path()), 0700u);
    std::ifstream first(key_file, std::ios::binary);
    // Stream buffer iterators hand over every byte; formatted reading would skip key bytes that
    // happen to be whitespace.
    std::string const bytes{std::istreambuf_iterator<char>(first), {}};
    ASSERT_TRUE(vault.seal(token));
    std::ifstream second(key_file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), bytes) << "the key stays";
    EXPECT_EQ(std::filesystem::directory_iterator(key_file.parent_path())->path(), key_file)
        << "no temporary file is left";
}

TEST_F(TokenVaultTest, AKeyThatOthersCouldReadIsNarrowedToItsOwner) {
    ASSERT_TRUE(vault.seal(token));
    // 0644 lets group and others read the key. The next seal still succeeds and has to bring the
    // mode back to 0600 on the way.
    ASSERT_EQ(::chmod(key_file.c_str(), 0644), 0);
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(mode_of(key_file), 0600u);
}

TEST_F(TokenVaultTest, WhatDoesNotOpenIsRefused) {
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed);
    std::string flipped = *sealed;
    // Swapping in 'B' where an 'A' stands, and 'A' anywhere else, guarantees a real change. Both
    // letters belong to the base64 alphabet, so the text still decodes and must be refused for its
    // content.
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    struct Case {
        char const* name;
        std::string text;
    };
    // Each case is refused with the same bare message, whatever the cause. The cut text keeps
    // "v1:" and nine characters more; the last case keeps the whole sealed body and changes only
    // the prefix, so the version has to be checked too.
    for (auto const& c : {Case{"changed", flipped}, Case{"plain token", token}, Case{"empty", ""},
                          Case{"cut short", sealed->substr(0, 12)}, Case{"not base64", "v1:!!!!"},
                          Case{"another version", "v2:" + sealed->substr(3)}}) {
        SCOPED_TRACE(c.name);
        auto opened = vault.open(c.text);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().message, "the stored session token could not be unprotected");
    }
}

TEST_F(TokenVaultTest, AnotherKeyOrNoKeyOpensNothing) {
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed);
    auth::TokenVault other(directory.path() / "other" / "session.key");
    // Sealing first gives the other vault a key of its own. Without it the next check would fail
    // for want of a key and say nothing about a wrong one.
    ASSERT_TRUE(other.seal("x"));
    EXPECT_FALSE(other.open(*sealed));

    std::filesystem::remove(key_file);
    auto opened = vault.open(*sealed);
    ASSERT_FALSE(opened);
    // Where the key itself cannot be had, a colon and the reason follow the message, unlike the
    // bare text for a sealed token that does not open.
    EXPECT_TRUE(opened.error().message.starts_with("the stored session token could not be unprotected: "));
    EXPECT_FALSE(std::filesystem::exists(key_file)) << "opening never makes a key";
}

TEST_F(TokenVaultTest, ADamagedKeyIsReplacedWhenSealingAndWhatItSealedIsLost) {
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed);
    // The temporary stream closes at the end of the statement, so the five bytes are in the file
    // before the vault reads it. Opening only refuses such a key; sealing is what replaces it.
    std::ofstream(key_file, std::ios::trunc) << "short";
    EXPECT_FALSE(vault.open(*sealed));
    auto resealed = vault.seal(token);
    ASSERT_TRUE(resealed) << resealed.error().message;
    EXPECT_EQ(std::filesystem::file_size(key_file), auth::SessionKey::size);
    EXPECT_EQ(vault.open(*resealed), std::string(token));
    EXPECT_FALSE(vault.open(*sealed));
}

TEST_F(TokenVaultTest, AKeyPathThatIsALinkIsNeitherFollowedNorReplaced) {
    auto const target = directory.path() / "elsewhere.key";
    // The target has the full length of a key, so its size gives no ground for refusal and the
    // link has to be the reason.
    std::ofstream(target) << std::string(auth::SessionKey::size, 'k');
    std::filesystem::create_directories(key_file.parent_path());
    std::filesystem::create_symlink(target, key_file);
    EXPECT_FALSE(vault.seal(token));
    EXPECT_TRUE(std::filesystem::is_symlink(key_file));
}

// A keyring in memory: it answers, refuses while locked, or is not there.
class FakeKeyring : public auth::SecretStore {
  public:
    using Key = std::array<unsigned char, auth::SessionKey::size>;
    // Looking up a key gives an error when absent but a plain false when locked, the same answer
    // as an open keyring with no key yet. Keeping a key works only when open.
    enum class State { open, locked, absent };

    auth::VaultResult<bool> find_session_key(std::span<unsigned char, auth::session_key_size> key) override {
        if (state == State::absent) return std::unexpected(auth::VaultError{"no keyring answers"});
        // A locked keyring that is not unlocked shows nothing.
        if (state == State::locked || !stored) return false;
        // The length comes from the span while the stored array is sized by SessionKey::size, so
        // the two size constants must agree. The caller's buffer is written only when the result
        // is true.
        std::memcpy(key.data(), stored->data(), key.size());
        return true;
    }

    auth::VaultResult<void>
    keep_session_key(std::span<unsigned char const, auth::session_key_size> key) override {
        if (state != State::open) return std::unexpected(auth::VaultError{"the keyring refuses"});
        // Any earlier key is dropped and replaced. A refusal returns before this point and leaves
        // the stored key untouched.
        stored.emplace();
        std::memcpy(stored->data(), key.data(), key.size());
        return {};
    }

    State state = State::open;
    std::optional<Key> stored;
};

// A file of the wrong length is recorded as a failure but still yields a key: the copy stops at
// the shorter of the two lengths, and missing bytes stay zero.
FakeKeyring::Key file_bytes(std::filesystem::path const& file) {
    std::ifstream in(file, std::ios::binary);
    std::string const bytes{std::istreambuf_iterator<char>(in), {}};
    FakeKeyring::Key key{};
    EXPECT_EQ(bytes.size(), key.size());
    std::memcpy(key.data(), bytes.data(), std::min(bytes.size(), key.size()));
    return key;
}

// Both vaults share one key file, but the inherited one knows no keyring. Sealing with one and
// opening with the other shows where the key was found.
class KeyringVaultTest : public TokenVaultTest {
  protected:
    // The fixture holds on to the same object the vault uses, so a test can change its state or
    // look at its key between calls.
    std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
    auth::TokenVault with_keyring{key_file, keyring};
};

TEST_F(KeyringVaultTest, TheKeyIsMadeInTheKeyringAndNoFileIsWritten) {
    auto sealed = with_keyring.seal(token);
    ASSERT_TRUE(sealed) << sealed.error().message;
    EXPECT_TRUE(keyring->stored);
    EXPECT_FALSE(std::filesystem::exists(key_file));
    EXPECT_EQ(with_keyring.open(*sealed), std::string(token));
    auto const kept = keyring->stored;
    ASSERT_TRUE(with_keyring.seal(token));
    EXPECT_EQ(keyring->stored, kept) << "the key stays";
    // No key file exists at this path, so the token can only open with the key from the shared
    // keyring.
    EXPECT_EQ(auth::TokenVault(directory.path() / "elsewhere.key", keyring).open(*sealed), std::string(token))
        << "the keyring's key, whatever the file's path";
}

TEST_F(KeyringVaultTest, AKeyFileMovesIntoTheKeyringAndIsRemoved) {
    // Sealed before the program used the keyring; the keyring may even hold
    // an older key, made before a session without a keyring.
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed);
    // Read before the loop because a successful open removes the file; each round writes these
    // bytes back.
    auto const file_key = file_bytes(key_file);
    for (bool older_key_in_keyring : {false, true}) {
        SCOPED_TRACE(older_key_in_keyring ? "an older key in the keyring" : "an empty keyring");
        std::filesystem::create_directories(key_file.parent_path());
        std::ofstream(key_file, std::ios::binary)
            .write(reinterpret_cast<char const*>(file_key.data()), file_key.size());
        ::chmod(key_file.c_str(), 0600);
        keyring->stored.reset();
        // A key of bytes all 7 could not open the token, so this round shows that the file's key
        // is tried and wins over the one in the keyring.
        if (older_key_in_keyring) keyring->stored.emplace().fill(7);
        EXPECT_EQ(with_keyring.open(*sealed), std::string(token));
        EXPECT_EQ(keyring->stored, file_key);
        EXPECT_FALSE(std::filesystem::exists(key_file));
        EXPECT_EQ(with_keyring.open(*sealed), std::string(token)) << "from the keyring now";
    }
}

TEST_F(KeyringVaultTest, WithoutAKeyringTheFileServesAsBefore) {
    keyring->state = FakeKeyring::State::absent;
    auto sealed = with_keyring.seal(token);
    ASSERT_TRUE(sealed) << sealed.error().message;
    EXPECT_EQ(std::filesystem::file_size(key_file), auth::SessionKey::size);
    EXPECT_EQ(mode_of(key_file), 0600u);
    EXPECT_EQ(with_keyring.open(*sealed), std::string(token));
    EXPECT_EQ(vault.open(*sealed), std::string(token)) << "the same key file";
    EXPECT_FALSE(keyring->stored);

    // Once a keyring answers, the key moves there.
    auto const file_key = file_bytes(key_file);
    // Opening alone is enough to move the key; no new seal is needed.
    keyring->state = FakeKeyring::State::open;
    EXPECT_EQ(with_keyring.open(*sealed), std::string(token));
    EXPECT_EQ(keyring->stored, file_key);
    EXPECT_FALSE(std::filesystem::exists(key_file));
}

TEST_F(KeyringVaultTest, ALockedKeyringCountsAsNoSessionAndTheNextSignInStillWorks) {
    auto before = with_keyring.seal(token);
    ASSERT_TRUE(before);
    // A copy, so the later comparisons see the key as it was before locking.
    auto const keyring_key = keyring->stored;
    keyring->state = FakeKeyring::State::locked;
    auto opened = with_keyring.open(*before);
    ASSERT_FALSE(opened) << "the key cannot be had: no stored session";
    EXPECT_TRUE(opened.error().message.starts_with("the stored session token could not be unprotected"));

    // The locked keyring shows no key and there is no file, so sealing makes a fresh key; the
    // keyring refuses to keep it, and it goes to the file.
    auto after = with_keyring.seal(token);
    ASSERT_TRUE(after) << after.error().message;
    EXPECT_EQ(with_keyring.open(*after), std::string(token));
    EXPECT_EQ(mode_of(key_file), 0600u) << "a new key, in the file until the keyring takes it";
    EXPECT_EQ(keyring->stored, keyring_key) << "the locked keyring is left as it was";

    keyring->state = FakeKeyring::State::open;
    EXPECT_EQ(with_keyring.open(*after), std::string(token));
    EXPECT_FALSE(std::filesystem::exists(key_file));
    EXPECT_NE(keyring->stored, keyring_key) << "the newer key replaced the older one";
}

TEST_F(KeyringVaultTest, AKeyringThatRefusesTheMoveLeavesTheFileInUse) {
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed);
    // The lookup finds nothing and the move is refused, so the file holds the only copy of the key
    // and must stay.
    keyring->state = FakeKeyring::State::locked;
    EXPECT_EQ(with_keyring.open(*sealed), std::string(token));
    EXPECT_TRUE(std::filesystem::exists(key_file));
    EXPECT_FALSE(keyring->stored);
}

TEST(SessionKeyFolder, FollowsTheDesktopsDataFolderConvention) {
    auto const* saved_data = std::getenv("XDG_DATA_HOME");
    auto const* saved_home = std::getenv("HOME");
    // Copied because setenv may invalidate what getenv returned. Afterwards the saved pointers
    // serve only to tell a variable that was unset from one that was empty.
    std::string const data = saved_data ? saved_data : "";
    std::string const home = saved_home ? saved_home : "";

    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    EXPECT_EQ(auth::default_session_key_file(), "/srv/data/storvane/session.key");
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    ::setenv("HOME", "/home/ada", 1);
    EXPECT_EQ(auth::default_session_key_file(), "/home/ada/.local/share/storvane/session.key")
        << "a relative data folder is ignored";
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(auth::default_session_key_file(), "/home/ada/.local/share/storvane/session.key");

    // The environment belongs to the whole process, so later tests would see these values. The
    // checks above are non-fatal, so a mismatch still reaches this restore.
    saved_data ? ::setenv("XDG_DATA_HOME", data.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    saved_home ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
