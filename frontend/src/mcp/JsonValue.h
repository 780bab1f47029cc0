#pragma once

#include <string_view>
#include <vector>

#include "json/JsonReadError.h"
#include "json/Value.h"

namespace storvane::mcp {

// A JSON value as an agent sent it, in the form every reader of the local
// agent server visits: each object holds a key once (a key written twice
// keeps its later value) and lists its members in ascending byte order of
// their keys. Arrays keep their order; numbers keep their class.
class JsonValue {
  public:
    // null.
    JsonValue() = default;
    // Brings every object inside `tree` into that form.
    explicit JsonValue(json::Value tree);

    static JsonValue empty_object() { return JsonValue(json::Value(json::Value::Object{})); }

    json::Value const& tree() const { return tree_; }
    bool is_object() const { return tree_.kind() == json::Value::Kind::object; }
    bool is_array() const { return tree_.kind() == json::Value::Kind::array; }

    // The value of `key` in an object (itself in the same form); none when
    // this is not an object or the key is absent.
    json::Value const* find(std::string_view key) const;
    // Moves the value of `key` out of an object (null left in its place);
    // null when absent.
    JsonValue take(std::string_view key);
    // Moves the elements out of an array (each in the same form), leaving
    // it empty; none when this is not an array.
    std::vector<JsonValue> take_elements();

    friend bool operator==(JsonValue const&, JsonValue const&) = default;

  private:
    struct Normalised {};
    JsonValue(json::Value tree, Normalised) : tree_(std::move(tree)) {}

    json::Value tree_;
};

// Parses one JSON document (the engine's syntax, UTF-8 and nesting rules).
json::Result<JsonValue> parse_json_value(std::string_view text);

} // namespace storvane::mcp
