#include "ui/HostEvent.h"

#include "json/Json.h"
#include <cstdint>

namespace storvane::ui {

namespace {

struct HostEventMessage {
    std::uint32_t id = 0;
    std::string type;
    std::optional<std::string> value;
    std::optional<bool> checked;
};
STORVANE_JSON_RECORD(HostEventMessage, id, type, value, checked)

} // namespace

json::Result<HostEvent> parse_host_event(std::string_view text) {
    auto message = SV_TRY(json::parse<HostEventMessage>(text));
    auto type = event_type_from_name(message.type);
    if (!type) return json::fail("unknown event type `" + message.type + "`");
    return HostEvent{message.id, *type, std::move(message.value), std::move(message.checked)};
}

} // namespace storvane::ui
