/*
 * Puts a JSON tree into a form where each object's keys are unique and sorted, which lets lookups
 * use binary search. The public constructor does that work for the whole tree; the moving readers
 * hand out parts through the private tagged constructor, since a part of a normalised tree is
 * normalised already.
 */
#include "mcp/JsonValue.h"

#include <algorithm>
#include <utility>

namespace storvane::mcp {

namespace {

void normalise(json::Value& value) {
    if (value.kind() == json::Value::Kind::array) {
        for (auto& item : value.as_array())
            normalise(item);
        return;
    }
    if (value.kind() != json::Value::Kind::object) return;
    auto& members = value.as_object();
    // Stable, so that the members of one key stay in document order and the
    // last of each run is the one written last.
    std::stable_sort(
        members.begin(), members.end(),
        [](json::Value::Member const& a, json::Value::Member const& b) { return a.first < b.first; });
    // Compacts in place: {"b":1,"a":2,"b":3} sorts to a:2, b:1, b:3; b:1 is skipped because its
    // neighbour has the same key, b:3 moves into its slot, and the tail is erased.
    auto kept = members.begin();
    for (auto it = members.begin(); it != members.end(); ++it) {
        auto next = std::next(it);
        if (next != members.end() && next->first == it->first) continue;
        if (kept != it) *kept = std::move(*it);
        ++kept;
    }
    members.erase(kept, members.end());
    // Runs after the erase, so values that lost to a later duplicate are not visited.
    for (auto& member : members)
        normalise(member.second);
}

// The member of `key` in a normalised object, by binary search.
template <class Members>
auto member_of(Members& members, std::string_view key) -> decltype(&members.front()) {
    auto it = std::lower_bound(
        members.begin(), members.end(), key,
        [](json::Value::Member const& member, std::string_view k) { return member.first < k; });
    if (it == members.end() || it->first != key) return nullptr;
    return &*it;
}

} // namespace

JsonValue::JsonValue(json::Value tree) : tree_(std::move(tree)) {
    normalise(tree_);
}

json::Value const* JsonValue::find(std::string_view key) const {
    if (!is_object()) return nullptr;
    auto const* member = member_of(tree_.as_object(), key);
    return member ? &member->second : nullptr;
}

JsonValue JsonValue::take(std::string_view key) {
    if (!is_object()) return {};
    auto* member = member_of(tree_.as_object(), key);
    if (!member) return {};
    // The key stays with a null value, so the order that the binary search relies on is unchanged.
    return JsonValue(std::exchange(member->second, json::Value()), Normalised{});
}

std::vector<JsonValue> JsonValue::take_elements() {
    std::vector<JsonValue> elements;
    if (!is_array()) return elements;
    // The tree remains an array, now empty, so a second call returns no elements.
    auto items = std::exchange(tree_.as_array(), {});
    elements.reserve(items.size());
    for (auto& item : items)
        elements.push_back(JsonValue(std::move(item), Normalised{}));
    return elements;
}

json::Result<JsonValue> parse_json_value(std::string_view text) {
    auto tree = json::parse_value(text);
    if (!tree) return std::unexpected(std::move(tree).error());
    return JsonValue(std::move(*tree));
}

} // namespace storvane::mcp
