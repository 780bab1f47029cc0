// Feeds arbitrary bytes to the text cursor, the tree parser and a typed read
// of a record that holds every kind of value. Besides crashes and sanitizer
// reports it traps on broken promises: an error position outside the input,
// or a value that does not read back as itself once written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "json/Json.h"

namespace fuzz {

using namespace storvane;

struct Share {
    std::uint16_t share_bps = 0;
    std::uint8_t years = 0;
    bool operator==(Share const&) const = default;
};
STORVANE_JSON_RECORD(Share, share_bps, years)

enum class Kind { main, orders, custom };
STORVANE_JSON_ENUM(Kind, main, orders, custom)

struct Welcome {
    bool operator==(Welcome const&) const = default;
};
STORVANE_JSON_RECORD(Welcome)
struct Disabled {
    std::string reason;
    bool operator==(Disabled const&) const = default;
};
STORVANE_JSON_RECORD(Disabled, reason)
struct Notice : std::variant<Welcome, Disabled> {
    using variant::variant;
};
STORVANE_JSON_TAGGED(Notice, adjacent)

struct Settled {
    bool operator==(Settled const&) const = default;
};
STORVANE_JSON_RECORD(Settled)
struct Moved {
    std::int64_t amount_minor = 0;
    std::optional<std::string> note;
    bool operator==(Moved const&) const = default;
};
STORVANE_JSON_RECORD(Moved, amount_minor, note)
struct Event : std::variant<Settled, Moved> {
    using variant::variant;
};
STORVANE_JSON_TAGGED(Event, internal)

struct Message {
    std::int64_t id = 0;
    uuid::Uuid author;
    std::optional<time::Timestamp> at;
    bool flag = false;
    std::vector<Share> shares;
    Kind kind = Kind::main;
    std::vector<Notice> notices;
    std::optional<Event> event;
    bool operator==(Message const&) const = default;
};
STORVANE_JSON_RECORD(Message, id, author, at, flag, shares, kind, notices, event)

void check_position(json::JsonReadError const& error, std::string_view input) {
    if (!error.has_position) return;
    std::size_t lines = 1;
    for (char c : input)
        lines += c == '\n';
    if (error.line < 1 || error.line > lines || error.column > input.size()) __builtin_trap();
}

// Faults that a read finds and a skip does not look for: the nesting
// budget, and what a string's bytes or escapes decode to (a skip does not
// pair surrogates).
bool only_a_read_refuses(json::JsonReadError const& error) {
    return error.message == "recursion limit exceeded" || error.message == "invalid unicode code point" ||
           error.message == "lone leading surrogate in hex escape" ||
           error.message == "unexpected end of hex escape";
}

template <class T, class Equal> void check_round_trip(T const& value, Equal equal) {
    std::string written = json::to_json(value);
    auto again = json::parse<T>(written);
    if (!again || !equal(*again, value)) __builtin_trap();
}

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    using namespace storvane;
    std::string_view const input(reinterpret_cast<char const*>(data), size);

    auto tree = json::parse_value(input);
    if (tree) {
        std::string written;
        json::write_value(written, *tree);
        auto again = json::parse_value(written);
        if (!again || !(*again == *tree)) __builtin_trap();
        if (auto read = json::read_tree<fuzz::Message>(*tree))
            fuzz::check_round_trip(*read, std::equal_to<>());
        (void)json::read_tree<std::vector<fuzz::Event>>(*tree);
    } else {
        fuzz::check_position(tree.error(), input);
    }

    auto message = json::parse<fuzz::Message>(input);
    if (message)
        fuzz::check_round_trip(*message, std::equal_to<>());
    else
        fuzz::check_position(message.error(), input);

    // The cursor's skip takes any depth and must agree with the parser on
    // what is well-formed within the nesting budget: it refuses what the
    // parser refuses, with the same error, except where the parser decodes
    // a string that the skip only scans.
    json::Cursor cursor(input);
    auto skipped = cursor.skip_value();
    if (skipped) skipped = cursor.end_document();
    if (tree && !skipped) __builtin_trap();
    if (!tree && !fuzz::only_a_read_refuses(tree.error()) && (skipped || skipped.error() != tree.error()))
        __builtin_trap();
    if (!skipped) fuzz::check_position(skipped.error(), input);
    return 0;
}
