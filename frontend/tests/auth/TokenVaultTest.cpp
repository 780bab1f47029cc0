// The protection of the stored session token: AES-256-GCM under a per-user
// key file that only its owner can read.

#include "auth/TokenVault.h"

#include "auth/SessionKey.h"
#include "support/TempDirectory.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace storvane;
using namespace storvane::testing;

namespace {

constexpr char const* token = "bearer-token-3f9a";

mode_t mode_of(std::filesystem::path const& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class TokenVaultTest : public ::testing::Test {
  protected:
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
    EXPECT_EQ(vault.open(*sealed), std::string(token));
    EXPECT_EQ(vault.open(*again), std::string(token));
    EXPECT_EQ(vault.open(*vault.seal("")), std::string());
}

TEST_F(TokenVaultTest, TheKeyIsMadeOnceForItsOwnerAlone) {
    ASSERT_TRUE(vault.seal(token));
    EXPECT_EQ(std::filesystem::file_size(key_file), auth::SessionKey::size);
    EXPECT_EQ(mode_of(key_file), 0600u);
    EXPECT_EQ(mode_of(key_file.parent_path()), 0700u);
    std::ifstream first(key_file, std::ios::binary);
    std::string const bytes{std::istreambuf_iterator<char>(first), {}};
    ASSERT_TRUE(vault.seal(token));
    std::ifstream second(key_file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), bytes) << "the key stays";
    EXPECT_EQ(std::filesystem::directory_iterator(key_file.parent_path())->path(), key_file)
        << "no temporary file is left";
}

TEST_F(TokenVaultTest, AKeyThatOthersCouldReadIsNarrowedToItsOwner) {
    ASSERT_TRUE(vault.seal(token));
    ASSERT_EQ(::chmod(key_file.c_str(), 0644), 0);
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(mode_of(key_file), 0600u);
}

TEST_F(TokenVaultTest, WhatDoesNotOpenIsRefused) {
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed);
    std::string flipped = *sealed;
    flipped[flipped.size() - 3] = flipped[flipped.size() - 3] == 'A' ? 'B' : 'A';
    struct Case {
        char const* name;
        std::string text;
    };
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
    ASSERT_TRUE(other.seal("x"));
    EXPECT_FALSE(other.open(*sealed));

    std::filesystem::remove(key_file);
    auto opened = vault.open(*sealed);
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().message.starts_with("the stored session token could not be unprotected: "));
    EXPECT_FALSE(std::filesystem::exists(key_file)) << "opening never makes a key";
}

TEST_F(TokenVaultTest, ADamagedKeyIsReplacedWhenSealingAndWhatItSealedIsLost) {
    auto sealed = vault.seal(token);
    ASSERT_TRUE(sealed);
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
    std::ofstream(target) << std::string(auth::SessionKey::size, 'k');
    std::filesystem::create_directories(key_file.parent_path());
    std::filesystem::create_symlink(target, key_file);
    EXPECT_FALSE(vault.seal(token));
    EXPECT_TRUE(std::filesystem::is_symlink(key_file));
}

TEST(SessionKeyFolder, FollowsTheDesktopsDataFolderConvention) {
    auto const* saved_data = std::getenv("XDG_DATA_HOME");
    auto const* saved_home = std::getenv("HOME");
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

    saved_data ? ::setenv("XDG_DATA_HOME", data.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    saved_home ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

} // namespace
