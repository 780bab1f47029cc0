/*
 * Derives the codec of a variant of records, where a "type" tag names the alternative held.
 * TaggedKinds gathers the tags and messages of the kinds, indexed like the variant itself, and
 * Codec uses them for two layouts: the adjacent form keeps the payload under "data", the internal
 * form puts its fields beside the tag. Reading first finds the tag's position k, then
 * mp_with_index picks the matching record type and RecordFields fills it. As the tag may come
 * after the payload, whatever precedes it is held as a Value until the kind is known.
 */
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include <boost/mp11/algorithm.hpp>

#include "base/Try.h"
#include "json/Codec.h"
#include "json/Describe.h"
#include "json/Names.h"
#include "json/Record.h"

namespace storvane::json {

template <class T>
concept TaggedEnum = requires(T const* p) {
    { json_tagged_info(p) } -> std::same_as<TaggedInfo>;
};

// Declared for use in decltype only, so it needs no body. Deduction through a pointer also accepts
// a type derived from std::variant.
template <class... K> boost::mp11::mp_list<K...> kinds_of(std::variant<K...> const*);

// The kinds of a tagged enumeration: its variant's alternatives.
template <TaggedEnum T> using KindsOf = decltype(kinds_of(static_cast<T const*>(nullptr)));

template <TaggedEnum T> struct TaggedKinds {
    using Kinds = KindsOf<T>;
    static constexpr std::size_t count = boost::mp11::mp_size<Kinds>::value;
    // A compile-time constant, so the form can be chosen with if constexpr and the branches of the
    // other form are discarded.
    static constexpr TaggedInfo info = json_tagged_info(static_cast<T const*>(nullptr));

    // A kind is a unit when its record has no fields. The table answers that for a position known
    // only at run time.
    static constexpr std::array<bool, count> unit = [] {
        std::array<bool, count> out{};
        boost::mp11::mp_for_each<boost::mp11::mp_iota_c<count>>(
            [&](auto i) { out[i] = RecordFields<boost::mp11::mp_at_c<Kinds, i>>::count == 0; });
        return out;
    }();

    // The record's own name, "BillCreated", where tags() would give "bill_created". k must be
    // below count.
    static std::string_view kind_name(std::size_t k) {
        std::string_view name;
        boost::mp11::mp_with_index<count>(k, [&](auto i) {
            name = json_record_name(static_cast<boost::mp11::mp_at_c<Kinds, i> const*>(nullptr));
        });
        return name;
    }

    // The table and the three vectors are indexed by the kind's position in the variant.
    struct Texts {
        NameTable tags;
        std::string enumeration;            // "adjacently tagged enum E"
        std::vector<std::string> payload;   // "struct variant E::K"
        std::vector<std::string> too_short; // "struct variant E::K with N elements"
        std::vector<std::string> unit;      // "unit variant E::K"
    };

    static Texts const& texts() {
        static Texts const t = [] {
            std::vector<std::string> tags;
            // NameTable has no default constructor, so an empty one holds the place until the tags
            // are collected and the full table is moved in.
            Texts out{NameTable({}), {}, {}, {}, {}};
            std::string const prefix = std::string(info.name) + "::";
            out.enumeration = std::string(info.form == TaggedForm::adjacent ? "adjacently" : "internally") +
                              " tagged enum " + std::string(info.name);
            boost::mp11::mp_for_each<boost::mp11::mp_iota_c<count>>([&](auto i) {
                using K = boost::mp11::mp_at_c<Kinds, i>;
                std::string_view name = json_record_name(static_cast<K const*>(nullptr));
                // Pushed in the order of the alternatives, which makes value.index() a valid index
                // into the tags and a found tag a valid alternative.
                tags.push_back(snake_case(name));
                out.payload.push_back("struct variant " + prefix + std::string(name));
                out.too_short.push_back(with_elements(out.payload.back(), RecordFields<K>::count));
                out.unit.push_back("unit variant " + prefix + std::string(name));
            });
            out.tags = NameTable(std::move(tags));
            return out;
        }();
        return t;
    }
    static NameTable const& tags() { return texts().tags; }
};

// The wire tag of a tagged value's kind.
template <TaggedEnum T> std::string_view wire_tag(T const& value) {
    return TaggedKinds<T>::tags()[value.index()];
}

// Selected through the Enable parameter: see the codec of records.
template <class T> struct Codec<T, std::enable_if_t<TaggedEnum<T>>> {
    using Meta = TaggedKinds<T>;
    using Kinds = typename Meta::Kinds;
    static constexpr std::size_t count = Meta::count;
    static constexpr bool adjacent = Meta::info.form == TaggedForm::adjacent;

    // A kind with an id of 7 is written as {"type":"bill_created","data":{"id":7}} in the adjacent
    // form and {"type":"bill_created","id":7} in the internal one. A unit kind is its tag alone in
    // both, with no "data" key.
    static void write(std::string& out, T const& value) {
        out += "{\"type\":";
        write_string(out, Meta::tags()[value.index()]);
        // T may be a class derived from its variant, so the visitor is given the variant base
        // explicitly.
        std::visit(
            [&](auto const& kind) {
                using K = std::remove_cvref_t<decltype(kind)>;
                if constexpr (RecordFields<K>::count > 0) {
                    if constexpr (adjacent) {
                        out += ",\"data\":";
                        Codec<K>::write(out, kind);
                    } else {
                        // Passing false makes the first member start with a comma, needed because
                        // the tag already stands before it.
                        RecordFields<K>::write_members(out, kind, false);
                    }
                }
            },
            static_cast<typename T::variant const&>(value));
        out += '}';
    }

    // ---- payloads ----

    // The payload of kind k read straight from text: null for a kind without
    // payload, otherwise an object (the adjacent form has no array form).
    static Result<T> payload_from_text(std::size_t k, Cursor& c) {
        // Starts as a failure only because a Result<T> must hold something and T need not have a
        // default; the lambda replaces it on either outcome.
        Result<T> result = fail(JsonReadError{});
        boost::mp11::mp_with_index<count>(k, [&](auto i) {
            using K = boost::mp11::mp_at_c<Kinds, i>;
            K kind{};
            // One path for both kinds of kind: g++ 12 takes a lambda that
            // ends in `if constexpr` for one that may end without a return.
            constexpr bool unit = RecordFields<K>::count == 0;
            auto read = read_here<bool>(c, [&]() -> Result<bool> {
                int b = c.peek();
                // A unit kind accepts null and nothing else, so even {} is refused with the "unit
                // variant" message.
                if (unit && b == 'n') {
                    c.eat();
                    SV_CHECK(c.read_ident("ull"));
                    return true;
                }
                if (!unit && b == '{') {
                    SV_CHECK(c.enter());
                    c.eat();
                    // Fields are decoded straight from the cursor with no tree in between, which
                    // is possible only when the tag was read first.
                    SV_CHECK(c.close_object(RecordFields<K>::read_object(c, kind)));
                    return true;
                }
                return fail(c.invalid_type_here(unit ? Meta::texts().unit[i] : Meta::texts().payload[i]));
            });
            if (read)
                result = T(std::move(kind));
            else
                result = fail(std::move(read).error());
        });
        return result;
    }

    // The payload of kind k held as a tree, in the adjacent form: null for a
    // kind without payload, otherwise an object.
    static Result<T> adjacent_payload(std::size_t k, Value const& v, Tree tree) {
        // Serves trees, and also text whose "data" came before its "type" or was left out. As
        // above, the failure is a placeholder that each path replaces.
        Result<T> result = fail(JsonReadError{});
        boost::mp11::mp_with_index<count>(k, [&](auto i) {
            using K = boost::mp11::mp_at_c<Kinds, i>;
            K kind{};
            if constexpr (RecordFields<K>::count == 0) {
                // The same rule as on text: an empty object does not count as no payload.
                if (!v.is_null()) {
                    result = fail(invalid_type(v.found(), Meta::texts().unit[i]));
                    return;
                }
            } else {
                if (v.kind() != Value::Kind::object) {
                    result = fail(invalid_type(v.found(), Meta::texts().payload[i]));
                    return;
                }
                if (auto read = RecordFields<K>::read_object(v.as_object(), tree, kind); !read) {
                    result = fail(std::move(read).error());
                    return;
                }
            }
            result = T(std::move(kind));
        });
        return result;
    }

    // What an internal-form value holds besides its tag (the other members
    // of its object, or the elements after the tag), read as kind k.
    static Result<T> internal_payload(std::size_t k, Value const& held, Tree tree) {
        // held must be an object or an array, the only two shapes the callers build; the last
        // branch relies on it when it calls as_array().
        Result<T> result = fail(JsonReadError{});
        boost::mp11::mp_with_index<count>(k, [&](auto i) {
            using K = boost::mp11::mp_at_c<Kinds, i>;
            using Fields = RecordFields<K>;
            K kind{};
            // Begins as success, which a unit kind keeps unless elements follow its tag:
            // {"type":"closed","x":1} is accepted, while ["closed",1] gives invalid length 1.
            Status read;
            if constexpr (Fields::count == 0) {
                // Members beside the tag are ignored; elements after it are
                // not allowed.
                if (held.kind() == Value::Kind::array && !held.as_array().empty())
                    read = fail(invalid_length(held.as_array().size(), elements_in_sequence(0)));
            } else if (held.kind() == Value::Kind::object) {
                read = Fields::read_object(held.as_object(), tree, kind);
            } else {
                // The tag is no longer in held, so lengths count fields only: ["bill_created",1,2]
                // for a kind of three fields gives invalid length 2.
                read = Fields::read_array(held.as_array(), tree, kind, Meta::texts().too_short[i]);
            }
            if (read)
                result = T(std::move(kind));
            else
                result = fail(std::move(read).error());
        });
        return result;
    }

    // ---- the adjacent form ----

    enum class Key { tag, data, end };

    // The next "type" or "data" key of an object on text; other members are
    // skipped with their values. The colon after a relevant key is left.
    static Result<Key> next_relevant(Cursor& c, bool& first) {
        // The caller's first is passed by reference and must be the same variable for the whole
        // object, since next_key works with it from one key to the next. Returning before the
        // colon lets a repeated key be refused without touching its value.
        for (;;) {
            if (!SV_TRY(c.next_key(first))) return Key::end;
            std::string_view key = SV_TRY(c.read_key());
            if (key == "type") return Key::tag;
            if (key == "data") return Key::data;
            SV_CHECK(c.colon());
            SV_CHECK(c.skip_value());
        }
    }

    // Call it only once both keys have been met: either one turning up again is then a duplicate,
    // and the end of the object is success.
    static Status rest_of_object(Key next) {
        if (next == Key::tag) return fail(duplicate_field("type"));
        if (next == Key::data) return fail(duplicate_field("data"));
        return {};
    }

    // Starts after the "{" and sorts the object by which relevant key comes first. With "type"
    // first the payload is read directly; with "data" first it has to be held. On success out is
    // filled.
    static Status adjacent_object(Cursor& c, std::optional<T>& out) {
        bool first = true;
        switch (SV_TRY(next_relevant(c, first))) {
        case Key::end:
            return fail(missing_field("type"));
        case Key::tag: {
            SV_CHECK(c.colon());
            std::size_t k = SV_TRY(read_name(c, Meta::tags()));
            switch (SV_TRY(next_relevant(c, first))) {
            case Key::tag:
                return fail(duplicate_field("type"));
            case Key::end:
                if (!Meta::unit[k]) return fail(missing_field("data"));
                // A unit kind may omit "data", and a null Value stands in for it. The return is
                // immediate because the object has ended, so no further key may be asked for at
                // the bottom.
                out = SV_TRY(adjacent_payload(k, Value(), Tree::buffered));
                return {};
            case Key::data:
                SV_CHECK(c.colon());
                out = SV_TRY(payload_from_text(k, c));
                break;
            }
            break;
        }
        case Key::data: {
            SV_CHECK(c.colon());
            // The kind is still unknown, so the payload is parsed into a tree and decoded after
            // the tag. A fault in its syntax therefore shows before an unknown tag, a fault in its
            // fields only afterwards.
            Value held = SV_TRY(read_value(c));
            switch (SV_TRY(next_relevant(c, first))) {
            case Key::data:
                return fail(duplicate_field("data"));
            case Key::end:
                return fail(missing_field("type"));
            case Key::tag: {
                SV_CHECK(c.colon());
                std::size_t k = SV_TRY(read_name(c, Meta::tags()));
                out = SV_TRY(adjacent_payload(k, held, Tree::buffered));
                break;
            }
            }
            break;
        }
        }
        // Reached with tag and payload both read. It runs through the remaining members, so
        // unrelated ones are ignored and a second "type" or "data" fails.
        return rest_of_object(SV_TRY(next_relevant(c, first)));
    }

    // The form is [tag, payload], and both elements are required: a unit kind is written
    // ["closed",null], and ["closed"] alone gives invalid length 1. Elements after the second are
    // left to the closing step.
    static Status adjacent_array(Cursor& c, std::optional<T>& out) {
        bool first = true;
        if (!SV_TRY(c.next_element(first))) return fail(invalid_length(0, Meta::texts().enumeration));
        // A string is the only tag taken here, whereas the object form goes through read_name and
        // also takes {"closed":null}.
        std::size_t k = SV_TRY(read_variant_identifier(c, Meta::tags()));
        if (!SV_TRY(c.next_element(first))) return fail(invalid_length(1, Meta::texts().enumeration));
        out = SV_TRY(payload_from_text(k, c));
        return {};
    }

    // Follows the same order of cases as the two text readers, but can look at values in place
    // without copying them. In an array the tag may also be a number, the position of the kind.
    static Result<T> adjacent_tree(Value const& v, Tree tree) {
        if (v.kind() == Value::Kind::array) {
            auto const& items = v.as_array();
            if (items.empty()) return fail(invalid_length(0, Meta::texts().enumeration));
            std::size_t k = SV_TRY(read_variant_identifier(items[0], Meta::tags()));
            if (items.size() == 1) return fail(invalid_length(1, Meta::texts().enumeration));
            T value = SV_TRY(adjacent_payload(k, items[1], tree));
            // Checked after the payload, so a bad payload is reported ahead of surplus elements.
            if (items.size() > 2) return fail(invalid_length(items.size(), elements_in_sequence(2)));
            return value;
        }
        if (v.kind() != Value::Kind::object) return fail(invalid_type(v.found(), Meta::texts().enumeration));

        auto const& members = v.as_object();
        std::size_t at = 0;
        // Steps through the members and stops at "type" or "data"; at is moved past the match
        // before returning, so the next call resumes behind it. The pointer refers into v and
        // stays valid while v does.
        auto next = [&]() -> std::pair<Key, Value const*> {
            for (; at < members.size(); ++at) {
                auto const& [key, item] = members[at];
                if (key == "type" || key == "data") {
                    ++at;
                    return {key == "type" ? Key::tag : Key::data, &item};
                }
            }
            return {Key::end, nullptr};
        };
        std::optional<T> out;
        auto [first, first_value] = next();
        switch (first) {
        case Key::end:
            return fail(missing_field("type"));
        case Key::tag: {
            std::size_t k = SV_TRY(read_name(*first_value, Meta::tags()));
            auto [second, second_value] = next();
            switch (second) {
            case Key::tag:
                return fail(duplicate_field("type"));
            case Key::end:
                if (!Meta::unit[k]) return fail(missing_field("data"));
                // The walk has reached the end, so no repeated key can follow and the final check
                // is not needed.
                return adjacent_payload(k, Value(), tree);
            case Key::data:
                out = SV_TRY(adjacent_payload(k, *second_value, tree));
                break;
            }
            break;
        }
        case Key::data: {
            auto [second, second_value] = next();
            switch (second) {
            case Key::data:
                return fail(duplicate_field("data"));
            case Key::end:
                return fail(missing_field("type"));
            case Key::tag: {
                std::size_t k = SV_TRY(read_name(*second_value, Meta::tags()));
                // first_value still points at the "data" member met earlier; it is decoded only
                // now that k is known.
                out = SV_TRY(adjacent_payload(k, *first_value, tree));
                break;
            }
            }
            break;
        }
        }
        SV_CHECK(rest_of_object(next().first));
        // Each path that gets this far has filled out; the others have returned.
        return std::move(*out);
    }

    // ---- the internal form ----

    struct Held {
        std::size_t kind = 0;
        Value rest;
    };

    // The tag may stand anywhere in the object. Other members are held in their order with repeats
    // kept, so that RecordFields can still report a duplicate field once the kind is known.
    static Status internal_object(Cursor& c, Held& held) {
        std::optional<std::size_t> kind;
        Value::Object rest;
        bool first = true;
        while (SV_TRY(c.next_key(first))) {
            std::string_view key = SV_TRY(c.read_key());
            if (key == "type") {
                if (kind) return fail(duplicate_field("type"));
                SV_CHECK(c.colon());
                kind = SV_TRY(read_variant_identifier(c, Meta::tags()));
                continue;
            }
            // The key is only a view, so the name is copied before the cursor moves on to the
            // value.
            std::string owned(key);
            SV_CHECK(c.colon());
            rest.emplace_back(std::move(owned), SV_TRY(read_value(c)));
        }
        if (!kind) return fail(missing_field("type"));
        held = {*kind, Value(std::move(rest))};
        return {};
    }

    static Status internal_array(Cursor& c, Held& held) {
        bool first = true;
        // An empty array is reported as a missing "type", not as a wrong length as in the adjacent
        // form.
        if (!SV_TRY(c.next_element(first))) return fail(missing_field("type"));
        std::size_t kind = SV_TRY(read_variant_identifier(c, Meta::tags()));
        Value::Array rest;
        // Takes all elements there are, since the number allowed depends on the kind and is judged
        // later in internal_payload.
        while (SV_TRY(c.next_element(first)))
            rest.push_back(SV_TRY(read_value(c)));
        held = {kind, Value(std::move(rest))};
        return {};
    }

    static Result<T> internal_tree(Value const& v, Tree tree) {
        std::optional<std::size_t> kind;
        if (v.kind() == Value::Kind::object) {
            Value::Object rest;
            for (auto const& [key, item] : v.as_object()) {
                if (key == "type") {
                    if (kind) return fail(duplicate_field("type"));
                    // A tree may give the tag as a number, so {"type":0} selects the first kind;
                    // on text only a string is taken.
                    kind = SV_TRY(read_variant_identifier(item, Meta::tags()));
                } else {
                    // v is read-only and its tag must not reach the payload, so the other members
                    // are copied into a new object.
                    rest.emplace_back(key, item);
                }
            }
            if (!kind) return fail(missing_field("type"));
            return internal_payload(*kind, Value(std::move(rest)), tree);
        }
        if (v.kind() == Value::Kind::array) {
            auto const& items = v.as_array();
            if (items.empty()) return fail(missing_field("type"));
            std::size_t k = SV_TRY(read_variant_identifier(items[0], Meta::tags()));
            // Drops the tag; the range is valid because the array was found non-empty, and it is
            // empty for a tag alone.
            return internal_payload(k, Value(Value::Array(items.begin() + 1, items.end())), tree);
        }
        return fail(invalid_type(v.found(), Meta::texts().enumeration));
    }

    // ---- entry points ----

    static Result<T> read(Cursor& c) {
        if constexpr (adjacent) {
            // Optional because T need not have a default value; the readers fill it once the kind
            // is known.
            std::optional<T> out;
            SV_CHECK(read_here<bool>(c, [&]() -> Result<bool> {
                int b = c.peek();
                if (b == '{') {
                    SV_CHECK(c.enter());
                    c.eat();
                    SV_CHECK(c.close_object(adjacent_object(c, out)));
                    return true;
                }
                if (b == '[') {
                    SV_CHECK(c.enter());
                    c.eat();
                    SV_CHECK(c.close_array(adjacent_array(c, out)));
                    return true;
                }
                return fail(c.invalid_type_here(Meta::texts().enumeration));
            }));
            // Reached only when the check above passed, and both readers fill out before they
            // succeed.
            return std::move(*out);
        } else {
            // The tag and the rest are taken from the text first; the
            // payload is then read from what was held, so its errors carry
            // the position of the enclosing object or array, if any.
            Held held;
            SV_CHECK(read_here<bool>(c, [&]() -> Result<bool> {
                int b = c.peek();
                if (b == '{') {
                    SV_CHECK(c.enter());
                    c.eat();
                    // The closing step gets the outcome even when it is a failure. After success
                    // held has the position of a known kind, so internal_payload can use it as an
                    // index.
                    SV_CHECK(c.close_object(internal_object(c, held)));
                    return true;
                }
                if (b == '[') {
                    SV_CHECK(c.enter());
                    c.eat();
                    SV_CHECK(c.close_array(internal_array(c, held)));
                    return true;
                }
                return fail(c.invalid_type_here(Meta::texts().enumeration));
            }));
            return internal_payload(held.kind, held.rest, Tree::buffered);
        }
    }

    // The tree road needs no buffering step of its own, since the members can be looked at in
    // whatever order they stand.
    static Result<T> read(Value const& v, Tree tree) {
        if constexpr (adjacent)
            return adjacent_tree(v, tree);
        else
            return internal_tree(v, tree);
    }
};

} // namespace storvane::json
