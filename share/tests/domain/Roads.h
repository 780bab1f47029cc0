#pragma once

// Table-test helpers that read one JSON input on both roads: straight from
// the text (the entry-point road, with the position suffix) and from a tree
// parsed first (without one).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "domain/Codecs.h"
#include "json/Json.h"

namespace storvane::domain::testing {

// What reading gave: the compact text of the value read, or the error text.
template <class T> std::string outcome(json::Result<T> const& read) {
    return read ? json::to_json(*read) : read.error().to_string();
}

template <class T> std::string read_text(std::string_view input) {
    return outcome(json::parse<T>(input));
}

template <class T> std::string read_tree(std::string_view input) {
    auto tree = json::parse_value(input);
    if (!tree) return "not JSON: " + tree.error().to_string();
    return outcome(json::read_tree<T>(*tree));
}

// "missing field `x` at line 1 column 9" -> "missing field `x`".
inline std::string without_position(std::string text) {
    if (auto at = text.rfind(" at line "); at != std::string::npos) text.erase(at);
    return text;
}

struct ReadCase {
    std::string name;
    std::function<std::string(std::string_view)> text;
    std::function<std::string(std::string_view)> tree;
    std::string input;
    std::string on_text; // the value written back, or the error with its position
    std::string on_tree; // the same on the tree road
};

// A case whose tree road gives what the text road gives, less the position,
// unless `on_tree` says otherwise. "$U" and "$M" stand for the two ids.
template <class T>
ReadCase reads(std::string name, std::string input, std::string on_text,
               std::optional<std::string> on_tree = std::nullopt) {
    std::string tree = on_tree ? *on_tree : without_position(on_text);
    return {std::move(name),
            read_text<T>,
            read_tree<T>,
            with_ids(std::move(input)),
            with_ids(std::move(on_text)),
            with_ids(std::move(tree))};
}

inline void expect_both_roads(ReadCase const& c) {
    EXPECT_EQ(c.text(c.input), c.on_text) << "text road";
    EXPECT_EQ(c.tree(c.input), c.on_tree) << "tree road";
}

// A value, its exact written text, and both readers giving the value back.
struct RoundTrip {
    std::string name;
    std::function<void()> check;
};

template <class T> RoundTrip round_trip(std::string name, T value, std::string written) {
    auto check = [value = std::move(value), written = with_ids(std::move(written))] {
        EXPECT_EQ(json::to_json(value), written);
        auto from_text = json::parse<T>(written);
        ASSERT_TRUE(from_text) << from_text.error().to_string();
        EXPECT_TRUE(*from_text == value);
        auto tree = json::parse_value(written);
        ASSERT_TRUE(tree) << tree.error().to_string();
        auto from_tree = json::read_tree<T>(*tree);
        ASSERT_TRUE(from_tree) << from_tree.error().to_string();
        EXPECT_TRUE(*from_tree == value);
    };
    return {std::move(name), std::move(check)};
}

inline void check_round_trip(RoundTrip const& row) {
    row.check();
}

// For types that are only ever written.
template <class T> RoundTrip writes(std::string name, T value, std::string written) {
    auto check = [value = std::move(value), written = with_ids(std::move(written))] {
        EXPECT_EQ(json::to_json(value), written);
    };
    return {std::move(name), std::move(check)};
}

} // namespace storvane::domain::testing
