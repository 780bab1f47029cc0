#include "ui/Event.h"

#include <array>

namespace storvane::ui {

namespace {
constexpr std::array<std::string_view, 7> names{"click", "input",  "change", "submit",
                                                "blur",  "cancel", "view"};
}

std::string_view event_type_name(EventType type) {
    return names[static_cast<std::size_t>(type)];
}

std::optional<EventType> event_type_from_name(std::string_view name) {
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == name) return static_cast<EventType>(k);
    return std::nullopt;
}

} // namespace storvane::ui
