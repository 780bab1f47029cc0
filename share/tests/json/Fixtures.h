#pragma once

// Small described types that drive the engine's generic paths in the tests,
// and the two reading roads as one-line outcomes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "json/Json.h"

namespace fixture {

using namespace storvane;

struct Money {
    std::int64_t amount_minor = 0;
    std::string currency;
    bool operator==(Money const&) const = default;
};
STORVANE_JSON_RECORD(Money, amount_minor, currency)

// An optional field last, so that the array form shows its null element.
struct Profile {
    std::string name;
    std::optional<std::string> note;
    bool operator==(Profile const&) const = default;
};
STORVANE_JSON_RECORD(Profile, name, note)

struct Single {
    std::int64_t id = 0;
    bool operator==(Single const&) const = default;
};
STORVANE_JSON_RECORD(Single, id)

struct ErrorBody {
    std::string code;
    std::string message;
    bool operator==(ErrorBody const&) const = default;
};
STORVANE_JSON_RECORD(ErrorBody, code, message)

enum class Policy { full_conversation };
STORVANE_JSON_ENUM(Policy, full_conversation)

enum class Scope { read, write };
STORVANE_JSON_ENUM(Scope, read, write)

enum class GroupKind { main, orders, custom };
STORVANE_JSON_ENUM(GroupKind, main, orders, custom)

// A wire name that is a C++ keyword.
enum class Fallback { default_, other };
STORVANE_JSON_ENUM(Fallback, default_, other)

// An adjacently tagged enumeration: a kind without payload first.
struct Welcome {
    bool operator==(Welcome const&) const = default;
};
STORVANE_JSON_RECORD(Welcome)
struct UserDisabled {
    std::string reason;
    bool operator==(UserDisabled const&) const = default;
};
STORVANE_JSON_RECORD(UserDisabled, reason)
struct StoreActionRequired {
    std::int64_t store_id = 0;
    std::string reason;
    bool operator==(StoreActionRequired const&) const = default;
};
STORVANE_JSON_RECORD(StoreActionRequired, store_id, reason)

struct Notification : std::variant<Welcome, UserDisabled, StoreActionRequired> {
    using variant::variant;
};
STORVANE_JSON_TAGGED(Notification, adjacent)

// An internally tagged enumeration.
struct Settled {
    bool operator==(Settled const&) const = default;
};
STORVANE_JSON_RECORD(Settled)
struct Adjusted {
    std::string reason;
    bool operator==(Adjusted const&) const = default;
};
STORVANE_JSON_RECORD(Adjusted, reason)
struct Transfer {
    std::int64_t amount_minor = 0;
    std::optional<std::string> note;
    bool operator==(Transfer const&) const = default;
};
STORVANE_JSON_RECORD(Transfer, amount_minor, note)

struct BillEvent : std::variant<Settled, Adjusted, Transfer> {
    using variant::variant;
};
STORVANE_JSON_TAGGED(BillEvent, internal)

// A record that holds every kind of value, nested values included.
struct Envelope {
    uuid::Uuid id;
    time::Timestamp at;
    std::vector<std::int64_t> ids;
    std::optional<Money> price;
    Scope scope = Scope::read;
    Notification notification;
    BillEvent event;
    bool operator==(Envelope const&) const = default;
};
STORVANE_JSON_RECORD(Envelope, id, at, ids, price, scope, notification, event)

// "ok", or the error of reading the whole text as T, position included.
template <class T> std::string text_outcome(std::string_view text) {
    auto read = json::parse<T>(text);
    return read ? "ok" : read.error().to_string();
}

// "ok", or the error of reading the text's tree as T (never a position).
template <class T> std::string tree_outcome(std::string_view text, json::Tree tree = json::Tree::buffered) {
    auto value = json::parse_value(text);
    if (!value) return "syntax: " + value.error().to_string();
    auto read = json::read_tree<T>(*value, tree);
    return read ? "ok" : read.error().to_string();
}

// A message with the position suffix of JSON text.
inline std::string at(std::string_view message, std::size_t column, std::size_t line = 1) {
    return std::string(message) + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// One input and what each road makes of it: "ok" or the error text, with
// its position on the text road.
struct RoadCase {
    std::string_view text;
    std::string text_outcome;
    std::string tree_outcome;
};

template <class T> void expect_roads(std::span<RoadCase const> cases) {
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(text_outcome<T>(c.text), c.text_outcome);
        EXPECT_EQ(tree_outcome<T>(c.text), c.tree_outcome);
    }
}

// `count` arrays, one inside the other.
inline std::string nested_arrays(std::size_t count) {
    return std::string(count, '[') + std::string(count, ']');
}

} // namespace fixture
