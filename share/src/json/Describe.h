#pragma once

#include <string_view>

#include <boost/describe/class.hpp>
#include <boost/describe/enum.hpp>

// Describes a record once: its name (for error texts) and its fields in
// declaration order, which are the JSON keys. The JSON engine derives the
// writer and both readers from this. Use in the record's namespace.
//   STORVANE_JSON_RECORD(Money, amount_minor, currency)
#define STORVANE_JSON_RECORD(Type, ...)                                                                      \
    BOOST_DESCRIBE_STRUCT(Type, (), (__VA_ARGS__))                                                           \
    [[maybe_unused]] inline constexpr std::string_view json_record_name(Type const*) {                       \
        return #Type;                                                                                        \
    }

// Describes a plain enumeration whose enumerators are its wire names
// (a trailing underscore, for a C++ keyword, is not part of the name).
//   STORVANE_JSON_ENUM(StoreGroupKind, main, orders, custom)
#define STORVANE_JSON_ENUM(Type, ...)                                                                        \
    BOOST_DESCRIBE_ENUM(Type, __VA_ARGS__)                                                                   \
    [[maybe_unused]] inline constexpr std::string_view json_enum_name(Type const*) {                         \
        return #Type;                                                                                        \
    }

// Describes a tagged enumeration: a type derived from std::variant whose
// alternatives are described records, one per kind in declaration order
// (a record without fields is a kind without payload). The kind's tag is its
// record name in snake_case.
//   STORVANE_JSON_TAGGED(BillEvent, internal)
#define STORVANE_JSON_TAGGED(Type, form)                                                                     \
    [[maybe_unused]] inline constexpr ::storvane::json::TaggedInfo json_tagged_info(Type const*) {           \
        return {#Type, ::storvane::json::TaggedForm::form};                                                  \
    }

namespace storvane::json {

enum class TaggedForm {
    adjacent, // {"type": tag, "data": {payload}}
    internal, // {"type": tag, payload keys...}
};

struct TaggedInfo {
    std::string_view name;
    TaggedForm form;
};

} // namespace storvane::json
