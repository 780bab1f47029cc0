/*
 * Derives the codec of a struct from its Boost.Describe description: an object keyed by member
 * name is written, and either such an object or an array in declaration order is read.
 * RecordFields holds the steps, working on a value the caller has already made, and Codec adds the
 * brackets, the choice of shape and the messages. Text and tree have parallel readers that share
 * the key look-up and the check for missing fields. The codec of tagged enumerations calls
 * RecordFields directly for its payloads.
 */
#pragma once

#include <array>
#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <boost/describe/members.hpp>
#include <boost/mp11/algorithm.hpp>

#include "base/Try.h"
#include "json/Codec.h"
#include "json/Describe.h"

namespace storvane::json {

// Opting in is a json_record_name overload that accepts a pointer to the type. The pointer passed
// is null and serves only to select the overload.
template <class T>
concept DescribedRecord = requires(T const* p) {
    { json_record_name(p) } -> std::convertible_to<std::string_view>;
};

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// The fields of a described record, in declaration order, and the steps
// that read them by key or by position on either road.
template <DescribedRecord T> struct RecordFields {
    using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
    static constexpr std::size_t count = boost::mp11::mp_size<Members>::value;

    static constexpr std::array<std::string_view, count> names = [] {
        std::array<std::string_view, count> out{};
        std::size_t k = 0;
        boost::mp11::mp_for_each<Members>([&](auto d) { out[k++] = d.name; });
        return out;
    }();

    // Marks the fields an object may leave out, judged by type alone: a member is optional exactly
    // when it is a std::optional.
    static constexpr std::array<bool, count> optional = [] {
        std::array<bool, count> out{};
        std::size_t k = 0;
        boost::mp11::mp_for_each<Members>([&](auto d) {
            using Field = std::remove_cvref_t<decltype(std::declval<T&>().*d.pointer)>;
            out[k++] = IsOptional<Field>::value;
        });
        return out;
    }();

    using Seen = std::bitset<count == 0 ? 1 : count>;

    // An exact, case-sensitive match; -1 means the key belongs to no field, which the object
    // readers treat as something to ignore.
    static int index_of(std::string_view key) {
        for (std::size_t k = 0; k < count; ++k)
            if (names[k] == key) return static_cast<int>(k);
        return -1;
    }

    // Writes the members as "key":value pairs, a comma before each but the
    // first when `first` is set.
    static void write_members(std::string& out, T const& value, bool first) {
        // Each member is written with its key whatever its value. With first false the output
        // starts with a comma, as in ,"id":7 after a tag already written.
        boost::mp11::mp_for_each<Members>([&](auto d) {
            if (!first) out += ',';
            first = false;
            write_string(out, d.name);
            out += ':';
            using Field = std::remove_cvref_t<decltype(value.*d.pointer)>;
            Codec<Field>::write(out, value.*d.pointer);
        });
    }

    static Status read_field([[maybe_unused]] std::size_t k, [[maybe_unused]] Cursor& c,
                             [[maybe_unused]] T& value) {
        Status status;
        // mp_with_index turns the run-time k into a compile-time constant, so the member's type
        // and codec can be picked. It needs k < count, and a record without fields has no index to
        // dispatch on.
        if constexpr (count > 0)
            boost::mp11::mp_with_index<count>(k, [&](auto i) {
                using D = boost::mp11::mp_at_c<Members, i>;
                using Field = std::remove_cvref_t<decltype(value.*D::pointer)>;
                auto field = Codec<Field>::read(c);
                // The lambda returns nothing, so a failure leaves through status; the member then
                // keeps the value it had.
                if (field)
                    value.*D::pointer = std::move(*field);
                else
                    status = fail(std::move(field).error());
            });
        return status;
    }

    static Status read_field([[maybe_unused]] std::size_t k, [[maybe_unused]] Value const& v,
                             [[maybe_unused]] Tree tree, [[maybe_unused]] T& value) {
        Status status;
        if constexpr (count > 0)
            boost::mp11::mp_with_index<count>(k, [&](auto i) {
                using D = boost::mp11::mp_at_c<Members, i>;
                using Field = std::remove_cvref_t<decltype(value.*D::pointer)>;
                auto field = Codec<Field>::read(v, tree);
                if (field)
                    value.*D::pointer = std::move(*field);
                else
                    status = fail(std::move(field).error());
            });
        return status;
    }

    // At the end of an object: the first required field not met, in
    // declaration order.
    static Status check_required(Seen const& seen) {
        // With required id, optional note and required amount, an object holding only note is
        // reported as missing id. An optional field not met keeps what the record was created
        // with.
        for (std::size_t k = 0; k < count; ++k)
            if (!seen[k] && !optional[k]) return fail(missing_field(names[k]));
        return {};
    }

    // The members of an object on JSON text, after its "{" was taken.
    static Status read_object(Cursor& c, T& value) {
        Seen seen;
        bool first = true;
        while (SV_TRY(c.next_key(first))) {
            std::string_view key = SV_TRY(c.read_key());
            int k = index_of(key);
            // Unknown keys are passed over together with their values, and repeats of them go
            // unnoticed because they have no bit in seen.
            if (k < 0) {
                SV_CHECK(c.colon());
                SV_CHECK(c.skip_value());
                continue;
            }
            // Tested before the second value is read, so the repeat is reported even when that
            // value is malformed. A first value of null counts as met too.
            if (seen[static_cast<std::size_t>(k)])
                return fail(duplicate_field(names[static_cast<std::size_t>(k)]));
            SV_CHECK(c.colon());
            SV_CHECK(read_field(static_cast<std::size_t>(k), c, value));
            seen.set(static_cast<std::size_t>(k));
        }
        return check_required(seen);
    }

    // The elements of an array on JSON text, after its "[" was taken; an
    // element beyond the fields is left for the array's closing check.
    static Status read_array(Cursor& c, T& value, std::string_view too_short) {
        bool first = true;
        for (std::size_t k = 0; k < count; ++k) {
            // Position is the only link to a field here, so optional ones may not be left out: two
            // elements for three fields give invalid length 2.
            if (!SV_TRY(c.next_element(first))) return fail(invalid_length(k, too_short));
            SV_CHECK(read_field(k, c, value));
        }
        return {};
    }

    static Status read_object(Value::Object const& members, Tree tree, T& value) {
        Seen seen;
        for (auto const& [key, item] : members) {
            int k = index_of(key);
            // The tree is already parsed, so an unknown member needs no skipping of its value.
            if (k < 0) continue;
            if (seen[static_cast<std::size_t>(k)])
                return fail(duplicate_field(names[static_cast<std::size_t>(k)]));
            SV_CHECK(read_field(static_cast<std::size_t>(k), item, tree, value));
            seen.set(static_cast<std::size_t>(k));
        }
        return check_required(seen);
    }

    static Status read_array(Value::Array const& items, Tree tree, T& value, std::string_view too_short) {
        for (std::size_t k = 0; k < count; ++k) {
            if (k >= items.size()) return fail(invalid_length(items.size(), too_short));
            SV_CHECK(read_field(k, items[k], tree, value));
        }
        // Surplus elements are looked for only after the fields were read, so a bad field is
        // reported first. Three items for two fields give invalid length 3; only the wording
        // depends on where the tree came from.
        if (items.size() > count)
            return fail(invalid_length(items.size(), tree == Tree::arguments
                                                         ? std::string("fewer elements in array")
                                                         : elements_in_sequence(count)));
        return {};
    }
};

// Selected through the Enable parameter, not by a constraint: g++ 12 gives
// the instantiations of a class template's constrained partial
// specializations internal linkage when there are two or more, so each file
// would keep its own copy and none could be compiled once for all.
template <class T> struct Codec<T, std::enable_if_t<DescribedRecord<T>>> {
    using Fields = RecordFields<T>;

    // Built on first use and then shared, so the references handed out stay valid.
    static std::string const& expecting() {
        static std::string const text =
            "struct " + std::string(json_record_name(static_cast<T const*>(nullptr)));
        return text;
    }
    static std::string const& too_short() {
        static std::string const text = with_elements(expecting(), Fields::count);
        return text;
    }

    static void write(std::string& out, T const& value) {
        out += '{';
        Fields::write_members(out, value, true);
        out += '}';
    }

    static Result<T> read(Cursor& c) {
        T value{};
        // The record is filled through the captured value; the bool carries no information beyond
        // success.
        SV_CHECK(read_here<bool>(c, [&]() -> Result<bool> {
            int b = c.peek();
            if (b == '{') {
                SV_CHECK(c.enter());
                c.eat();
                // The outcome of read_object is handed to close_object instead of being checked
                // first, so the closing step runs after a failed read as well.
                SV_CHECK(c.close_object(Fields::read_object(c, value)));
                return true;
            }
            if (b == '[') {
                SV_CHECK(c.enter());
                c.eat();
                SV_CHECK(c.close_array(Fields::read_array(c, value, too_short())));
                return true;
            }
            return fail(c.invalid_type_here(expecting()));
        }));
        return value;
    }

    // A tree has no brackets to close, so the shape alone picks the reader, and read_array itself
    // must refuse surplus elements.
    static Result<T> read(Value const& v, Tree tree) {
        T value{};
        if (v.kind() == Value::Kind::object)
            SV_CHECK(Fields::read_object(v.as_object(), tree, value));
        else if (v.kind() == Value::Kind::array)
            SV_CHECK(Fields::read_array(v.as_array(), tree, value, too_short()));
        else
            return fail(invalid_type(v.found(), expecting()));
        return value;
    }
};

} // namespace storvane::json
