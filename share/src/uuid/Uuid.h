#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

namespace storvane::uuid {

// A 128-bit identifier kept as its 16 bytes; written as 36 characters of
// lower-case hexadecimal grouped 8-4-4-4-12.
struct Uuid {
    std::array<std::uint8_t, 16> bytes{};

    // Reads the 32 digits alone, the grouped form, the grouped form in
    // braces, or the grouped form after "urn:uuid:"; digits in either case.
    // A refusal gives the reason ("invalid length: found 3").
    static std::expected<Uuid, std::string> parse(std::string_view text);

    std::string to_string() const;
    void append_to(std::string& out) const;
    bool is_nil() const { return bytes == std::array<std::uint8_t, 16>{}; }

    friend auto operator<=>(Uuid const&, Uuid const&) = default;
};

} // namespace storvane::uuid

template <> struct std::hash<storvane::uuid::Uuid> {
    std::size_t operator()(storvane::uuid::Uuid const& id) const noexcept {
        std::uint64_t a = 0, b = 0;
        for (int k = 0; k < 8; ++k) {
            a = (a << 8) | id.bytes[k];
            b = (b << 8) | id.bytes[8 + k];
        }
        return std::hash<std::uint64_t>{}(a ^ (b * 0x9e3779b97f4a7c15ull));
    }
};
