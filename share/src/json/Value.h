#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "json/Cursor.h"
#include "json/ErrorText.h"

namespace storvane::json {

// A JSON value held in memory: the tree that a reader parses when it must
// look at something else first (a tagged value's kind). Objects keep their
// members in document order, a repeated key as a further member. Numbers
// keep their class: unsigned, signed (negative) or floating point.
class Value {
  public:
    enum class Kind : std::uint8_t {
        null,
        boolean,
        unsigned_integer,
        signed_integer,
        floating,
        string,
        array,
        object
    };

    using Array = std::vector<Value>;
    using Member = std::pair<std::string, Value>;
    using Object = std::vector<Member>;

    Value() = default;
    explicit Value(bool b) : data_(b) {}
    static Value of_unsigned(std::uint64_t v) { return Value(Data(std::in_place_index<2>, v)); }
    static Value of_signed(std::int64_t v) { return Value(Data(std::in_place_index<3>, v)); }
    static Value of_float(double v) { return Value(Data(std::in_place_index<4>, v)); }
    explicit Value(std::string s) : data_(std::move(s)) {}
    explicit Value(Array a) : data_(std::move(a)) {}
    explicit Value(Object o) : data_(std::move(o)) {}

    Kind kind() const { return static_cast<Kind>(data_.index()); }
    bool is_null() const { return kind() == Kind::null; }

    bool as_bool() const { return std::get<1>(data_); }
    std::uint64_t as_unsigned() const { return std::get<2>(data_); }
    std::int64_t as_signed() const { return std::get<3>(data_); }
    double as_float() const { return std::get<4>(data_); }
    std::string const& as_string() const { return std::get<5>(data_); }
    Array const& as_array() const { return std::get<6>(data_); }
    Object const& as_object() const { return std::get<7>(data_); }
    Array& as_array() { return std::get<6>(data_); }
    Object& as_object() { return std::get<7>(data_); }

    // The words of the invalid-type error for this value.
    Found found() const;

    friend bool operator==(Value const&, Value const&) = default;

  private:
    using Data =
        std::variant<std::monostate, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;
    explicit Value(Data d) : data_(std::move(d)) {}

    Data data_;
};

// Parses one value at the cursor into a tree (the nesting budget applies).
Result<Value> read_value(Cursor& cursor);

// Parses a whole document into a tree: one value, then only blanks.
Result<Value> parse_value(std::string_view text);

// Writes a tree back as compact JSON.
void write_value(std::string& out, Value const& value);

} // namespace storvane::json
