/*
 * Turns C++ values into JSON and back through one Codec specialization per type, chosen at compile
 * time. Optionals and lists delegate to the codec of their element, so support for a type extends
 * to its containers. Text is read in a single forward pass over a shared Cursor, and each codec
 * leaves it just behind its value; a tree is read by kind instead. Both roads meet in the same
 * conversion functions, which keeps limits and error words alike. The first failure ends the whole
 * read, and no partial value is returned.
 */
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Try.h"
#include "json/Cursor.h"
#include "json/ErrorText.h"
#include "json/Value.h"
#include "json/Writer.h"
#include "time/Timestamp.h"
#include "uuid/Uuid.h"

namespace storvane::json {

// Which tree a tree reader reads. Both have the same values; they differ in
// the words for an array form with too many elements.
enum class Tree : std::uint8_t {
    buffered,  // a value held while reading JSON text
    arguments, // the arguments of a tool call (keys unique and sorted)
};

// How one type is written and read, on both roads:
//   static void write(std::string& out, T const& value);
//   static Result<T> read(Cursor& cursor);              // JSON text
//   static Result<T> read(Value const& value, Tree tree); // JSON tree
// Defined for integers, booleans, strings, UUIDs, timestamps, optionals and
// lists here, and for described records, plain enumerations and tagged
// enumerations in their own headers.
template <class T, class Enable = void> struct Codec;

// Holds only if both readers return exactly Result<T>; a type that merely converts to it does not
// count.
template <class T>
concept Codable = requires(std::string& out, T const& value, Cursor& cursor, Value const& tree) {
    Codec<T>::write(out, value);
    { Codec<T>::read(cursor) } -> std::same_as<Result<T>>;
    { Codec<T>::read(tree, Tree::buffered) } -> std::same_as<Result<T>>;
};

// Reads a value at the cursor with `from_text`, which sees the first byte
// after the blanks; the error gets the cursor's position when it has none.
template <class T, class F> Result<T> read_here(Cursor& c, F&& from_text) {
    if (c.skip_blanks() == end_of_input) return fail(c.peek_error(syntax::eof_value));
    Result<T> value = from_text();
    // A nested read may have placed its error already; fix leaves that position alone, so the
    // innermost one is reported.
    if (!value) return fail(c.fix(std::move(value).error()));
    return value;
}

// ---- integers ------------------------------------------------------------

template <std::integral T> consteval std::string_view integer_name() {
    // Names the type by sign and width rather than by its C++ spelling, so that long and long long
    // of 8 bytes both give "i64" in errors.
    if constexpr (std::is_signed_v<T>) {
        if constexpr (sizeof(T) == 1)
            return "i8";
        else if constexpr (sizeof(T) == 2)
            return "i16";
        else if constexpr (sizeof(T) == 4)
            return "i32";
        else
            return "i64";
    } else {
        if constexpr (sizeof(T) == 1)
            return "u8";
        else if constexpr (sizeof(T) == 2)
            return "u16";
        else if constexpr (sizeof(T) == 4)
            return "u32";
        else
            return "u64";
    }
}

// Narrows a parsed number to T without wrapping or rounding. The range is checked in 64 bits
// before the cast: for u8, 255 passes and 256 fails as an invalid value.
template <std::integral T> Result<T> integer_from(Number const& n) {
    constexpr auto name = integer_name<T>();
    switch (n.kind) {
    case Number::Kind::unsigned_integer:
        if (n.u <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(n.u);
        return fail(invalid_value(Found::of_unsigned(n.u), name));
    case Number::Kind::signed_integer:
        if constexpr (std::is_signed_v<T>) {
            // Cursor::read_number gives this kind only to negative numbers, so the lower bound
            // alone is checked: for i8, -128 passes and -129 fails.
            if (n.i >= static_cast<std::int64_t>(std::numeric_limits<T>::min())) return static_cast<T>(n.i);
        }
        // For an unsigned T the branch above is not compiled, and every number of this kind ends
        // here.
        return fail(invalid_value(Found::of_signed(n.i), name));
    case Number::Kind::floating:
        break;
    }
    // Floating point is a wrong type even when its value is whole: 1.0 and 1e2 are refused. From
    // text, -0 and integers too large for 64 bits also arrive as floating point.
    return fail(invalid_type(Found::of_float(n.f), name));
}

// std::uint8_t and std::int8_t are ordinarily unsigned char and signed char, distinct from char,
// so they stay included and are written as numbers.
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>)
struct Codec<T> {
    static void write(std::string& out, T value) {
        if constexpr (std::is_signed_v<T>)
            write_i64(out, value);
        else
            write_u64(out, value);
    }
    static Result<T> read(Cursor& c) {
        return read_here<T>(c, [&]() -> Result<T> {
            int b = c.peek();
            // The byte is only peeked at, because read_number takes the sign and the first digit
            // itself.
            if (b == '-' || (b >= '0' && b <= '9')) return integer_from<T>(SV_TRY(c.read_number()));
            return fail(c.invalid_type_here(integer_name<T>()));
        });
    }
    // Rebuilds a Number from the tree's value so that integer_from applies the same limits as for
    // text.
    static Result<T> read(Value const& v, Tree) {
        switch (v.kind()) {
        case Value::Kind::unsigned_integer:
            return integer_from<T>(Number::of_unsigned(v.as_unsigned()));
        case Value::Kind::signed_integer:
            return integer_from<T>(Number::of_signed(v.as_signed()));
        case Value::Kind::floating:
            return integer_from<T>(Number::of_float(v.as_float()));
        default:
            return fail(invalid_type(v.found(), integer_name<T>()));
        }
    }
};

// ---- booleans and strings --------------------------------------------------

template <> struct Codec<bool> {
    static void write(std::string& out, bool value) { write_bool(out, value); }
    static Result<bool> read(Cursor& c) {
        return read_here<bool>(c, [&]() -> Result<bool> {
            int b = c.peek();
            if (b == 't') {
                c.eat();
                // The first letter settles the choice, so a misspelling such as "trux" is a syntax
                // error, not a wrong type. Bytes after the word are left: in "truex" the x is
                // refused by whatever reads next.
                SV_CHECK(c.read_ident("rue"));
                return true;
            }
            if (b == 'f') {
                c.eat();
                SV_CHECK(c.read_ident("alse"));
                return false;
            }
            return fail(c.invalid_type_here("a boolean"));
        });
    }
    static Result<bool> read(Value const& v, Tree) {
        if (v.kind() == Value::Kind::boolean) return v.as_bool();
        return fail(invalid_type(v.found(), "a boolean"));
    }
};

// Reads a JSON string at the cursor and hands its text to `convert`.
template <class T, class F> Result<T> read_string_as(Cursor& c, std::string_view expecting, F&& convert) {
    // `convert` must copy what it keeps. The text is a view into the input or, if the string had
    // escapes, into the cursor's scratch buffer, which the next read_string clears.
    return read_here<T>(c, [&]() -> Result<T> {
        if (c.peek() != '"') return fail(c.invalid_type_here(expecting));
        // read_string starts at the first byte of the content, so the opening quote has to be
        // taken first.
        c.eat();
        std::string_view text = SV_TRY(c.read_string());
        return convert(text);
    });
}

template <> struct Codec<std::string> {
    static void write(std::string& out, std::string const& value) { write_string(out, value); }
    static Result<std::string> read(Cursor& c) {
        return read_string_as<std::string>(c, "a string",
                                           [](std::string_view s) { return Result<std::string>(s); });
    }
    static Result<std::string> read(Value const& v, Tree) {
        if (v.kind() == Value::Kind::string) return v.as_string();
        return fail(invalid_type(v.found(), "a string"));
    }
};

// ---- UUIDs and timestamps ----------------------------------------------------

inline Result<uuid::Uuid> uuid_from(std::string_view text) {
    auto id = uuid::Uuid::parse(text);
    if (!id) return fail("UUID parsing failed: " + id.error());
    return *id;
}

template <> struct Codec<uuid::Uuid> {
    static constexpr std::string_view expecting = "a formatted UUID string";
    static void write(std::string& out, uuid::Uuid const& id) {
        // The quotes are added by hand and nothing is escaped, so append_to must give only
        // characters that may stand in a JSON string as they are.
        out += '"';
        id.append_to(out);
        out += '"';
    }
    static Result<uuid::Uuid> read(Cursor& c) { return read_string_as<uuid::Uuid>(c, expecting, uuid_from); }
    static Result<uuid::Uuid> read(Value const& v, Tree) {
        if (v.kind() == Value::Kind::string) return uuid_from(v.as_string());
        return fail(invalid_type(v.found(), expecting));
    }
};

inline Result<time::Timestamp> timestamp_from(std::string_view text) {
    auto t = time::parse_rfc3339(text);
    if (!t) return fail(std::move(t).error());
    return *t;
}

template <> struct Codec<time::Timestamp> {
    static constexpr std::string_view expecting = "an RFC 3339 formatted date and time string";
    static void write(std::string& out, time::Timestamp t) {
        out += '"';
        time::write_rfc3339(out, t);
        out += '"';
    }
    static Result<time::Timestamp> read(Cursor& c) {
        return read_string_as<time::Timestamp>(c, expecting, timestamp_from);
    }
    static Result<time::Timestamp> read(Value const& v, Tree) {
        if (v.kind() == Value::Kind::string) return timestamp_from(v.as_string());
        return fail(invalid_type(v.found(), expecting));
    }
};

// ---- optionals and lists -----------------------------------------------------

template <class T> struct Codec<std::optional<T>> {
    static void write(std::string& out, std::optional<T> const& value) {
        if (value)
            Codec<T>::write(out, *value);
        else
            write_null(out);
    }
    static Result<std::optional<T>> read(Cursor& c) {
        // Null has to be caught before the inner codec, which would refuse it or, if itself
        // optional, take it. At the end of the input the inner codec is still called and reports
        // the error.
        if (c.skip_blanks() == 'n') {
            c.eat();
            SV_CHECK(c.read_ident("ull"));
            return std::optional<T>();
        }
        return std::optional<T>(SV_TRY(Codec<T>::read(c)));
    }
    static Result<std::optional<T>> read(Value const& v, Tree tree) {
        if (v.is_null()) return std::optional<T>();
        return std::optional<T>(SV_TRY(Codec<T>::read(v, tree)));
    }
};

template <class T> struct Codec<std::vector<T>> {
    static void write(std::string& out, std::vector<T> const& items) {
        out += '[';
        bool first = true;
        for (auto const& item : items) {
            // The comma goes before each item but the first, so an empty list gives [] and two
            // items give [1,2].
            if (!first) out += ',';
            first = false;
            Codec<T>::write(out, item);
        }
        out += ']';
    }
    static Result<std::vector<T>> read(Cursor& c) {
        std::vector<T> items;
        // The items are gathered in the outer vector; the bool only satisfies read_here, which is
        // used for its blank skipping and error positions.
        SV_CHECK(read_here<bool>(c, [&]() -> Result<bool> {
            if (c.peek() != '[') return fail(c.invalid_type_here("a sequence"));
            SV_CHECK(c.enter());
            c.eat();
            // Runs in a lambda so that a failed element ends up in `content` instead of leaving
            // the reader: close_array is then reached on success and failure alike, once enter has
            // succeeded.
            auto content = [&]() -> Status {
                bool first = true;
                // next_element takes the commas and stops at the start of an element. It returns
                // false at the closing bracket without taking it, and refuses a trailing comma as
                // in [1,].
                while (SV_TRY(c.next_element(first)))
                    items.push_back(SV_TRY(Codec<T>::read(c)));
                return {};
            }();
            SV_CHECK(c.close_array(std::move(content)));
            return true;
        }));
        return items;
    }
    static Result<std::vector<T>> read(Value const& v, Tree tree) {
        if (v.kind() != Value::Kind::array) return fail(invalid_type(v.found(), "a sequence"));
        std::vector<T> items;
        items.reserve(v.as_array().size());
        // `tree` is passed down unchanged, since an element may be of a type whose error words
        // depend on it.
        for (auto const& item : v.as_array())
            items.push_back(SV_TRY(Codec<T>::read(item, tree)));
        return items;
    }
};

// ---- entry points ---------------------------------------------------------------

template <class T> void write(std::string& out, T const& value) {
    Codec<T>::write(out, value);
}

template <class T> std::string to_json(T const& value) {
    std::string out;
    Codec<T>::write(out, value);
    return out;
}

// Reads one whole document: the value, then only blanks to the end.
template <class T> Result<T> parse(std::string_view input) {
    Cursor cursor(input);
    T value = SV_TRY(Codec<T>::read(cursor));
    // Without this check, input such as "1 2" would be accepted as 1.
    SV_CHECK(cursor.end_document());
    return value;
}

// Callers that read tool-call arguments have to pass Tree::arguments, as the default words errors
// for buffered JSON.
template <class T> Result<T> read_tree(Value const& value, Tree tree = Tree::buffered) {
    return Codec<T>::read(value, tree);
}

} // namespace storvane::json
