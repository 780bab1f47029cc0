#pragma once

#include <cstdint>

#include "json/ErrorText.h"

namespace storvane::json {

// A JSON number in its class: a non-negative integer that fits 64 bits, a
// negative integer that fits 64 bits, or a double for everything else
// (a fraction, an exponent, -0, or an integer beyond both ranges).
struct Number {
    enum class Kind : std::uint8_t { unsigned_integer, signed_integer, floating };
    Kind kind = Kind::unsigned_integer;
    union {
        std::uint64_t u;
        std::int64_t i;
        double f;
    };

    Number() : u(0) {}
    static Number of_unsigned(std::uint64_t v) {
        Number n;
        n.kind = Kind::unsigned_integer;
        n.u = v;
        return n;
    }
    static Number of_signed(std::int64_t v) {
        Number n;
        n.kind = Kind::signed_integer;
        n.i = v;
        return n;
    }
    static Number of_float(double v) {
        Number n;
        n.kind = Kind::floating;
        n.f = v;
        return n;
    }

    Found found() const {
        switch (kind) {
        case Kind::unsigned_integer:
            return Found::of_unsigned(u);
        case Kind::signed_integer:
            return Found::of_signed(i);
        case Kind::floating:
            return Found::of_float(f);
        }
        return {};
    }
};

} // namespace storvane::json
