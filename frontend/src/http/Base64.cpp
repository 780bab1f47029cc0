/*
 * Converts between bytes and padded Base64 with OpenSSL's block functions, sizing each buffer
 * beforehand and trimming it to the real length afterwards.
 */
#include "http/Base64.h"

#include <openssl/evp.h>

namespace storvane::http {

std::string to_base64(std::span<unsigned char const> bytes) {
    // Each started group of 3 bytes takes 4 characters, so 4 bytes need 4 * ((4 + 2) / 3) = 8. The
    // NUL that EVP_EncodeBlock appends falls on the string's own terminator.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int const written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string to_base64(std::string_view text) {
    return to_base64(std::span(reinterpret_cast<unsigned char const*>(text.data()), text.size()));
}

std::optional<std::vector<unsigned char>> from_base64(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    std::vector<unsigned char> out(3 * (text.size() / 4));
    int const decoded = EVP_DecodeBlock(out.data(), reinterpret_cast<unsigned char const*>(text.data()),
                                        static_cast<int>(text.size()));
    if (decoded < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t padding = 0;
    if (text.ends_with("=="))
        padding = 2;
    else if (text.ends_with('='))
        padding = 1;
    // "TQ==" decodes to 3 counted bytes; less 2 of padding, 1 remains.
    out.resize(static_cast<std::size_t>(decoded) - padding);
    return out;
}

} // namespace storvane::http
