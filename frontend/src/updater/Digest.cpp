/*
 * Computes SHA-256 digests of memory and of files, and checks and compares their text form. Both
 * computing functions end in to_hex, so their results are lower case, while the check and the
 * comparison also accept upper case for digests that come from elsewhere.
 */
#include "updater/Digest.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace storvane::updater {

namespace {

// Changes only A to Z, whatever the locale.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

using Sha256 = std::array<unsigned char, SHA256_DIGEST_LENGTH>;

std::string to_hex(Sha256 const& digest) {
    constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * digest.size());
    // High half first: the byte 0xaf gives "a" and then "f".
    for (unsigned char byte : digest) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0f];
    }
    return hex;
}

} // namespace

std::string sha256_hex(std::string_view bytes) {
    Sha256 digest{};
    SHA256(reinterpret_cast<unsigned char const*>(bytes.data()), bytes.size(), digest.data());
    return to_hex(digest);
}

std::optional<std::string> file_sha256_hex(std::filesystem::path const& path) {
    // "e": closed at exec, like every descriptor of the program.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rbe"), &std::fclose);
    if (!file) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    // The program may be large: a piece at a time, never the whole file.
    std::vector<char> piece(1 << 16);
    for (;;) {
        auto const got = std::fread(piece.data(), 1, piece.size(), file.get());
        // An empty file skips the update and still gets a valid digest, that of no bytes.
        if (got > 0 && EVP_DigestUpdate(context.get(), piece.data(), got) != 1) return std::nullopt;
        // A short read means the end or an error; ferror after the loop tells which, so a partly
        // read file yields no digest.
        if (got < piece.size()) break;
    }
    if (std::ferror(file.get())) return std::nullopt;
    Sha256 digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size())
        return std::nullopt;
    return to_hex(digest);
}

bool is_sha256_hex(std::string_view text) {
    return text.size() == 64 && std::ranges::all_of(text, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

bool same_digest(std::string_view a, std::string_view b) {
    // Texts of different lengths are unequal. The form is not checked here; that is
    // is_sha256_hex's part.
    return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

} // namespace storvane::updater
