#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace storvane::ui {

// `blur` is the field's own event (it does not bubble): the user left it.
// `cancel` is a modal dialog's own event (it does not bubble either): the
// user pressed Escape while the dialog held the keyboard (see `modal` in
// Node.h). `view` is a windowed list's own event: the page reports where
// the list's view is (see WindowedList.h).
enum class EventType : std::uint8_t { click, input, change, submit, blur, cancel, view };

std::string_view event_type_name(EventType type);
std::optional<EventType> event_type_from_name(std::string_view name);

// What the page script does on the spot when the event reaches the element,
// before the event travels to the program: the program answers later, too
// late for the browser's default action or for the event's propagation.
enum class EventFlags : std::uint8_t {
    none = 0,
    prevent_default = 1,
    stop_propagation = 2,
    // Only the first click of a double (or triple) click reaches the
    // handler: for a control that acts at once on its row, where the second
    // click of a double click would land on the row that moved into its
    // place, or send the command twice.
    single_click = 8,
};

constexpr EventFlags operator|(EventFlags a, EventFlags b) {
    return static_cast<EventFlags>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has_flag(EventFlags flags, EventFlags flag) {
    return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(flag)) != 0;
}

inline constexpr EventFlags prevent_default = EventFlags::prevent_default;
inline constexpr EventFlags stop_propagation = EventFlags::stop_propagation;
inline constexpr EventFlags single_click = EventFlags::single_click;

// An event as a handler sees it: the field's value for input and change
// events (as the page read it when the event fired), and its checked state.
struct Event {
    EventType type = EventType::click;
    std::string value;
    bool checked = false;
};

} // namespace storvane::ui
