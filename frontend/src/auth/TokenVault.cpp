/*
 * Turns a session token into printable text for storage and back again. Both directions work on
 * one byte layout, nonce then ciphertext then tag, so the offsets in seal and open must stay in
 * step. Both also feed the same label to the cipher as extra authenticated data; a change to the
 * label, the sizes or the prefix makes text that is already stored unreadable. The key comes from
 * the shared key source: seal may create it, while open just looks it up.
 */
#include "auth/TokenVault.h"

#include <memory>
#include <optional>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "auth/SessionKey.h"
#include "http/Base64.h"

namespace storvane::auth {

namespace {

constexpr std::string_view sealed_prefix = "v1:";
constexpr std::string_view sealed_label = "storvane local_session.token v1";
constexpr std::size_t nonce_size = 12;
constexpr std::size_t tag_size = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext new_context() {
    return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

unsigned char const* bytes_of(std::string_view text) {
    return reinterpret_cast<unsigned char const*>(text.data());
}

// Erases what it held when it goes: the plaintext of a token.
struct Cleansed {
    std::vector<unsigned char> bytes;
    ~Cleansed() {
        // A plain memset before the memory is freed could be optimised away; OPENSSL_cleanse is
        // not. As a destructor it runs on the failure returns of open as well.
        if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
    }
};

VaultError unprotectable() {
    return VaultError{"the stored session token could not be unprotected"};
}

} // namespace

VaultResult<std::string> TokenVault::seal(std::string_view token) const {
    auto key = keys_.find_or_make();
    if (!key) return std::unexpected(std::move(key.error()));

    // One buffer holds all three parts: a 20-byte token takes 12 + 20 + 16 = 48 bytes, which
    // become 64 base64 characters, or 67 with the prefix.
    std::vector<unsigned char> sealed(nonce_size + token.size() + tag_size);
    // The nonce is drawn anew for each call, since GCM loses its protection when a nonce repeats
    // under the same key.
    if (RAND_bytes(sealed.data(), static_cast<int>(nonce_size)) != 1)
        return std::unexpected(VaultError{"unable to protect the session token: the random source failed"});
    auto context = new_context();
    int length = 0;
    // The order matters: cipher, nonce length, key and nonce, label, text, tag. A null output
    // pointer marks the label as authenticated but not encrypted. GCM keeps the text's length, so
    // the final step adds no bytes and the tag goes right behind the ciphertext.
    bool ok = context &&
              EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonce_size, nullptr) == 1 &&
              EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key->data(), sealed.data()) == 1 &&
              EVP_EncryptUpdate(context.get(), nullptr, &length, bytes_of(sealed_label),
                                static_cast<int>(sealed_label.size())) == 1 &&
              EVP_EncryptUpdate(context.get(), sealed.data() + nonce_size, &length, bytes_of(token),
                                static_cast<int>(token.size())) == 1 &&
              EVP_EncryptFinal_ex(context.get(), sealed.data() + nonce_size + length, &length) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tag_size,
                                  sealed.data() + nonce_size + token.size()) == 1;
    if (!ok) return std::unexpected(VaultError{"unable to protect the session token: the cipher failed"});
    return std::string(sealed_prefix) + http::to_base64(sealed);
}

VaultResult<std::string> TokenVault::open(std::string_view sealed_text) const {
    if (!sealed_text.starts_with(sealed_prefix)) return std::unexpected(unprotectable());
    auto sealed = http::from_base64(sealed_text.substr(sealed_prefix.size()));
    // This check keeps the subtraction for text_size from wrapping below zero: 28 bytes is the
    // smallest input, and means an empty token.
    if (!sealed || sealed->size() < nonce_size + tag_size) return std::unexpected(unprotectable());
    auto key = keys_.find();
    if (!key) return std::unexpected(VaultError{unprotectable().message + ": " + key.error().message});

    std::size_t const text_size = sealed->size() - nonce_size - tag_size;
    // The extra byte keeps data() non-null for an empty token; a null output pointer would make
    // the cipher take the ciphertext as more label data.
    Cleansed token{std::vector<unsigned char>(text_size + 1)};
    auto context = new_context();
    int length = 0;
    int final_length = 0;
    // The plaintext is unverified until the final call has compared the tag, so the tag is set
    // before it and nothing is returned unless the whole chain succeeds.
    bool ok = context &&
              EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonce_size, nullptr) == 1 &&
              EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key->data(), sealed->data()) == 1 &&
              EVP_DecryptUpdate(context.get(), nullptr, &length, bytes_of(sealed_label),
                                static_cast<int>(sealed_label.size())) == 1 &&
              EVP_DecryptUpdate(context.get(), token.bytes.data(), &length, sealed->data() + nonce_size,
                                static_cast<int>(text_size)) == 1 &&
              EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tag_size,
                                  sealed->data() + nonce_size + text_size) == 1 &&
              EVP_DecryptFinal_ex(context.get(), token.bytes.data() + length, &final_length) == 1;
    if (!ok) return std::unexpected(unprotectable());
    return std::string(reinterpret_cast<char const*>(token.bytes.data()), text_size);
}

} // namespace storvane::auth
