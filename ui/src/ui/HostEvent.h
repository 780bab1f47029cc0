#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/JsonReadError.h"
#include "ui/Event.h"
#include "ui/Node.h"

namespace storvane::ui {

// What a key changed in a field's value, counted in UTF-16 units as the
// page counts them: of the value both sides knew, `start` units at the
// beginning and `end` units at the end stay, and the `removed` units between
// them give way to `text`.
struct ValueChange {
    std::uint32_t start = 0;
    std::uint32_t removed = 0;
    std::uint32_t end = 0;
    std::string text;
};

// One event message of the host protocol (see Edit.h).
struct HostEvent {
    DomId id = 0;
    EventType type = EventType::click;
    std::optional<std::string> value;
    std::optional<ValueChange> change;
    std::uint32_t writes = 0; // the values set by the program that `change` follows
    std::optional<bool> checked;
};

json::Result<HostEvent> parse_host_event(std::string_view text);

// Applies the change to the UTF-8 `value`, walking only the shorter of the
// two parts that stay (the other is checked by its length in bytes); false,
// and `value` untouched, when it does not fit.
bool apply_value_change(std::string& value, ValueChange const& change);

// The change that turns `before` into `after` (UTF-8 both), as the page
// reports it: the longest common start and end, at whole characters.
ValueChange value_change(std::string_view before, std::string_view after);

} // namespace storvane::ui
