#pragma once

#include "ui/Event.h"
#include "ui/Node.h"

#include "json/JsonReadError.h"
#include <optional>
#include <string>
#include <string_view>

namespace storvane::ui {

// One event message of the host protocol (see Edit.h).
struct HostEvent {
    DomId id = 0;
    EventType type = EventType::click;
    std::optional<std::string> value;
    std::optional<bool> checked;
};

json::Result<HostEvent> parse_host_event(std::string_view text);

} // namespace storvane::ui
