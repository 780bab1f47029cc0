/*
 * Derives the codec of an enumeration from its Boost.Describe description, with a value written as
 * a string. The name table and the array of values come from the same list of enumerators, so one
 * position links them: writing goes from value to position to name, reading from name to position
 * to value. The error for an unknown name is the one NameTable gives.
 */
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <boost/describe/enum.hpp>
#include <boost/describe/enumerators.hpp>
#include <boost/mp11/algorithm.hpp>

#include "base/Try.h"
#include "json/Codec.h"
#include "json/Describe.h"
#include "json/Names.h"

namespace storvane::json {

template <class T>
concept PlainEnum = std::is_enum_v<T> && requires(T const* p) {
    { json_enum_name(p) } -> std::convertible_to<std::string_view>;
};

template <PlainEnum T> struct EnumNames {
    using Enumerators = boost::describe::describe_enumerators<T>;
    static constexpr std::size_t count = boost::mp11::mp_size<Enumerators>::value;

    // Wire names in declaration order.
    static NameTable const& table() {
        static NameTable const names = [] {
            std::vector<std::string> out;
            boost::mp11::mp_for_each<Enumerators>([&](auto d) {
                std::string_view name = d.name;
                // Exactly one trailing underscore is dropped, so default_ is "default" on the wire
                // and x__ would be "x_".
                if (name.ends_with('_')) name.remove_suffix(1);
                out.emplace_back(name);
            });
            return NameTable(std::move(out));
        }();
        return names;
    }

    static constexpr std::array<T, count> values = [] {
        std::array<T, count> out{};
        std::size_t k = 0;
        // Must keep the order of table(), since read() takes a position found in the one as an
        // index into the other.
        boost::mp11::mp_for_each<Enumerators>([&](auto d) { out[k++] = d.value; });
        return out;
    }();

    // When two enumerators share a value the earlier one is found, so its name is the one written.
    static std::size_t position(T value) {
        for (std::size_t k = 0; k < count; ++k)
            if (values[k] == value) return k;
        return 0;
    }
};

// The wire name of a plain enumeration's value.
template <PlainEnum T> std::string_view wire_name(T value) {
    return EnumNames<T>::table()[EnumNames<T>::position(value)];
}

// Selected through the Enable parameter: see the codec of records.
template <class T> struct Codec<T, std::enable_if_t<PlainEnum<T>>> {
    using Names = EnumNames<T>;

    static void write(std::string& out, T value) { write_string(out, wire_name(value)); }
    static Result<T> read(Cursor& c) { return Names::values[SV_TRY(read_name(c, Names::table()))]; }
    static Result<T> read(Value const& v, Tree) {
        return Names::values[SV_TRY(read_name(v, Names::table()))];
    }
};

} // namespace storvane::json
