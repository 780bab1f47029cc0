/*
 * Files raw JSON texts in the service's data under the integers found inside them, leaving the
 * text itself unchanged. Both functions read their keys before they move the text, and a refused
 * text changes nothing.
 */
#include "Inbox.h"

#include "json/Value.h"

namespace storvane::test_support {

namespace {

std::expected<std::int64_t, std::string> integer_member(std::string const& text, std::string_view key) {
    auto value = json::parse_value(text);
    if (!value) return std::unexpected("not JSON: " + value.error().to_string());
    if (value->kind() != json::Value::Kind::object) return std::unexpected(std::string("not a JSON object"));
    for (auto const& [name, member] : value->as_object()) {
        if (name != key) continue;
        // A larger unsigned value would turn negative in the cast, so it counts as no integer. A
        // signed one is returned as it is, negative or not.
        if (member.kind() == json::Value::Kind::unsigned_integer && member.as_unsigned() <= INT64_MAX)
            return static_cast<std::int64_t>(member.as_unsigned());
        if (member.kind() == json::Value::Kind::signed_integer) return member.as_signed();
    }
    return std::unexpected("no integer \"" + std::string(key) + "\"");
}

} // namespace

std::expected<void, std::string> store_message(ServiceData& data, std::string message_json) {
    auto const inbox_id = integer_member(message_json, "inbox_id");
    if (!inbox_id) return std::unexpected(inbox_id.error());
    data.messages.insert_or_assign(*inbox_id, std::move(message_json));
    return {};
}

std::expected<void, std::string> store_category(ServiceData& data, std::string category_json) {
    auto const id = integer_member(category_json, "id");
    if (!id) return std::unexpected(id.error());
    auto const revision = integer_member(category_json, "revision");
    if (!revision) return std::unexpected(revision.error());
    // The new text replaces the stored one whatever the two revisions are; a lower revision also
    // wins.
    data.categories.insert_or_assign(*id, std::pair{*revision, std::move(category_json)});
    return {};
}

} // namespace storvane::test_support
