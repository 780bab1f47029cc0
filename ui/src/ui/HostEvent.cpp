/*
 * Turns the JSON text of an event message into a HostEvent, and applies or computes changes to a
 * field's text. Changes count UTF-16 units while the strings hold UTF-8, so the helpers walk bytes
 * and convert as they go. A change is located from the end of the text with fewer units to keep,
 * and nothing is written until both byte positions are found and the part not walked passes a
 * length check.
 */
#include "ui/HostEvent.h"

#include <algorithm>
#include <cstdint>

#include "base/Try.h"
#include "json/Json.h"

namespace storvane::ui {

namespace {

struct ValueChangeMessage {
    std::uint32_t start = 0;
    std::uint32_t removed = 0;
    std::uint32_t end = 0;
    std::string text;
};
STORVANE_JSON_RECORD(ValueChangeMessage, start, removed, end, text)

struct HostEventMessage {
    std::uint32_t id = 0;
    std::string type;
    std::optional<std::string> value;
    std::optional<ValueChangeMessage> change;
    std::optional<std::uint32_t> writes;
    std::optional<bool> checked;
};
STORVANE_JSON_RECORD(HostEventMessage, id, type, value, change, writes, checked)

bool continuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xc0) == 0x80;
}

// The UTF-16 units of the UTF-8 sequence that starts with `byte`: two for a
// character beyond the basic plane, else one (a stray byte shows as U+FFFD).
std::uint32_t units_of(char byte) {
    // Only the lead bytes 0xF0 to 0xF7 match: 0xF0 >> 3 is 0x1e, while 0xE2 >> 3 is 0x1c and gives
    // one unit.
    return (static_cast<unsigned char>(byte) >> 3) == 0x1e ? 2 : 1;
}

// The byte `units` UTF-16 units after `at`, if the text has them and they
// end between two characters.
std::optional<std::size_t> forward(std::string const& text, std::size_t at, std::uint32_t units) {
    while (units > 0) {
        if (at >= text.size()) return std::nullopt;
        auto const step = units_of(text[at]);
        // One unit left before a two-unit character would end inside a surrogate pair, so the
        // position is refused.
        if (step > units) return std::nullopt;
        units -= step;
        do
            ++at;
        while (at < text.size() && continuation(text[at]));
    }
    return at;
}

// The byte `units` UTF-16 units before `at`, likewise.
std::optional<std::size_t> backward(std::string const& text, std::size_t at, std::uint32_t units) {
    while (units > 0) {
        if (at == 0) return std::nullopt;
        std::size_t lead = at - 1;
        // Steps back over at most three continuation bytes, the most a four-byte character has.
        while (lead > 0 && at - lead < 4 && continuation(text[lead]))
            --lead;
        auto const step = units_of(text[lead]);
        if (step > units) return std::nullopt;
        units -= step;
        at = lead;
    }
    return at;
}

std::uint32_t utf16_length(std::string_view text) {
    std::uint32_t units = 0;
    for (char byte : text)
        if (!continuation(byte)) units += units_of(byte);
    return units;
}

} // namespace

json::Result<HostEvent> parse_host_event(std::string_view text) {
    auto message = SV_TRY(json::parse<HostEventMessage>(text));
    auto type = event_type_from_name(message.type);
    if (!type) return json::fail("unknown event type `" + message.type + "`");
    std::optional<ValueChange> change;
    if (message.change)
        change = ValueChange{message.change->start, message.change->removed, message.change->end,
                             std::move(message.change->text)};
    return HostEvent{message.id,
                     *type,
                     std::move(message.value),
                     std::move(change),
                     message.writes.value_or(0),
                     std::move(message.checked)};
}

bool apply_value_change(std::string& value, ValueChange const& change) {
    std::optional<std::size_t> from;
    std::optional<std::size_t> to;
    // For "a", a four-byte character and "b", with start 1, removed 2 and end 1, the forward walk
    // gives bytes 1 and 5, leaving one byte for the end.
    if (change.start <= change.end) {
        from = forward(value, 0, change.start);
        if (from) to = forward(value, *from, change.removed);
    } else {
        to = backward(value, value.size(), change.end);
        if (to) from = backward(value, *to, change.removed);
    }
    if (!from || !to) return false;
    // The part not walked has at least one byte and at most three for each
    // of its units.
    auto const fits = [](std::size_t bytes, std::uint32_t units) {
        // Three units may take 3 to 9 bytes; a two-unit character takes four, within its range of
        // 2 to 6.
        return bytes >= units && bytes <= std::size_t{3} * units;
    };
    if (change.start <= change.end ? !fits(value.size() - *to, change.end) : !fits(*from, change.start))
        return false;
    value.replace(*from, *to - *from, change.text);
    return true;
}

ValueChange value_change(std::string_view before, std::string_view after) {
    std::size_t const most = std::min(before.size(), after.size());
    std::size_t start = 0;
    while (start < most && before[start] == after[start])
        ++start;
    // Different characters can share leading bytes, as é (C3 A9) and è (C3 A8) do, so a cut inside
    // a character moves back to its lead byte.
    while (start > 0 && start < after.size() && continuation(after[start]))
        --start;
    std::size_t end = 0;
    // The limit keeps the common end from overlapping the common start: "aa" to "aaa" gives start
    // 2, end 0 and "a" as the text.
    while (end < most - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
        ++end;
    while (end > 0 && continuation(after[after.size() - end]))
        --end;
    return {utf16_length(before.substr(0, start)),
            utf16_length(before.substr(start, before.size() - start - end)),
            utf16_length(before.substr(before.size() - end)),
            std::string(after.substr(start, after.size() - start - end))};
}

} // namespace storvane::ui
