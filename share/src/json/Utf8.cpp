/*
 * Checks and produces UTF-8. The check walks the bytes once, taking eight at a time while they are
 * all ASCII and otherwise judging one sequence by its lead byte, and it stops at the first
 * malformed one. The encoder picks one of four lengths from the size of the code point and appends
 * to the caller's string.
 */
#include "json/Utf8.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace storvane::json {

bool is_valid_utf8(std::string_view bytes) {
    auto const* p = reinterpret_cast<unsigned char const*>(bytes.data());
    auto const* end = p + bytes.size();
    while (p < end) {
        // Eight ASCII bytes at a time.
        if (end - p >= 8) {
            // memcpy reads the word without needing p to be aligned. The mask tests the top bit of
            // each byte, so byte order does not matter.
            std::uint64_t chunk;
            std::memcpy(&chunk, p, 8);
            if ((chunk & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The bound is tested before the byte is read, so a sequence cut off by the end is
        // refused.
        auto cont = [&](int k) { return p + k < end && (p[k] & 0xc0) == 0x80; };
        if (c >= 0xc2 && c <= 0xdf) {
            if (!cont(1)) return false;
            p += 2;
        } else if (c >= 0xe0 && c <= 0xef) {
            if (!cont(1) || !cont(2)) return false;
            if (c == 0xe0 && p[1] < 0xa0) return false; // overlong
            if (c == 0xed && p[1] > 0x9f) return false; // surrogate
            p += 3;
        } else if (c >= 0xf0 && c <= 0xf4) {
            if (!cont(1) || !cont(2) || !cont(3)) return false;
            if (c == 0xf0 && p[1] < 0x90) return false; // overlong
            if (c == 0xf4 && p[1] > 0x8f) return false; // above U+10FFFF
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        // U+00E9 gives 0xc0 | 3 = 0xc3, then 0x80 | 0x29 = 0xa9.
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

} // namespace storvane::json
