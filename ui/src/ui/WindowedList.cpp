/*
 * Draws a long list as a window of rows. From the last view the page reported it works out which
 * rows cross that view, widens the range by the overscan, adds the selected and the focused row,
 * and fills the gaps with spacers as tall as the rows they replace. The list's `view` event closes
 * the loop: its text is parsed, focus and measured heights go into plain state, and the view
 * signal is set only when the position or a height changed. Writing the plain state alone draws
 * nothing, so a new height must also raise `measures`.
 */
#include "ui/WindowedList.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_map>

#include "ui/Hooks.h"

namespace storvane::ui::detail {

namespace {

// Until the page has reported its view, the list draws what a tall window
// would show from the top.
constexpr long first_view_height = 1080;

struct View {
    long top = 0;
    long height = 0;
    std::uint64_t measures = 0; // changes when a drawn row's measured height does
    friend bool operator==(View const&, View const&) = default;
};

struct KeyHash {
    std::size_t operator()(Key const& key) const { return key.hash(); }
};

// What the list knows of the page beyond the view: the row with the focus
// and the heights measured so far (only those that differ from the frame's).
struct PageState {
    Key focused;
    std::unordered_map<Key, long, KeyHash> heights;
};

struct Report {
    long top = 0;
    long height = 0;
    long focused = -1;
    std::vector<std::pair<std::size_t, long>> heights;
};

// Takes one number off the front of `text`, skipping spaces before it. Returns false when no
// number follows or it does not fit a long; `out` then keeps its old value.
bool read_number(std::string_view& text, long& out) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (error != std::errc()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// Gives the whole report or none. "120 600 -1 3:72" reads as top 120, height 600, no focused row,
// and row 3 being 72 pixels high; a missing colon, a negative row or a trailing space refuses all
// of it.
std::optional<Report> read_report(std::string_view text) {
    Report report;
    if (!read_number(text, report.top) || !read_number(text, report.height) ||
        !read_number(text, report.focused))
        return std::nullopt;
    while (!text.empty()) {
        long index = 0;
        long height = 0;
        if (!read_number(text, index) || text.empty() || text.front() != ':') return std::nullopt;
        text.remove_prefix(1);
        if (!read_number(text, height) || index < 0 || height < 0) return std::nullopt;
        report.heights.emplace_back(static_cast<std::size_t>(index), height);
    }
    return report;
}

} // namespace

Node WindowedList(WindowedListProps const& props) {
    auto view = use_signal(View{});
    auto& page = use_once([] { return PageState{}; });
    RowSet const& rows = *props.rows;
    ListFrame const& frame = props.frame;
    std::size_t const count = rows.size();
    long const estimate = std::max(1, frame.row_height);
    std::size_t const overscan = static_cast<std::size_t>(std::max(0, frame.overscan));
    View const shown = view.get();

    // With no height on record every row has the estimate, so offsets come from a multiplication
    // instead of a pass over the keys.
    bool const uniform = page.heights.empty();
    auto height_of = [&](std::size_t index) {
        if (uniform) return estimate;
        auto found = page.heights.find(rows.key(index));
        return found == page.heights.end() ? estimate : found->second;
    };
    auto span = [&](std::size_t from, std::size_t to) {
        if (uniform) return static_cast<long>(to - from) * estimate;
        long sum = 0;
        for (std::size_t k = from; k < to; ++k)
            sum += height_of(k);
        return sum;
    };

    // The rows that cross the view, found from the top.
    long const top = std::max(0L, shown.top);
    // Uses the unclamped top: when the list starts below the view's top, the negative value
    // shortens the part of the list in view.
    long const bottom = shown.top + (shown.height > 0 ? shown.height : first_view_height);
    std::size_t first = 0;
    std::size_t last = 0;
    // With rows of 48, top 100 and height 600, first is 100 / 48 = 2 and last is (700 + 47) / 48 =
    // 15, so rows 2 to 14 cross the view.
    if (uniform) {
        first = std::min(count, static_cast<std::size_t>(top / estimate));
        last = std::min(count, static_cast<std::size_t>(std::max(0L, bottom + estimate - 1) / estimate));
    } else {
        long at = 0;
        while (first < count && at + height_of(first) <= top)
            at += height_of(first++);
        last = first;
        while (last < count && at < bottom)
            at += height_of(last++);
    }
    first = first > overscan ? first - overscan : 0;
    last = std::min(count, last + overscan);
    // With no overscan and the view wholly above the list both ends are 0; row 0 is drawn all the
    // same.
    if (last == first && count > 0) last = std::min(count, first + 1);

    std::vector<std::size_t> drawn;
    drawn.reserve(last - first + 2);
    for (std::size_t k = first; k < last; ++k)
        drawn.push_back(k);
    auto keep = [&](std::size_t index) {
        if (index < count && (index < first || index >= last)) drawn.push_back(index);
    };
    if (props.selected) keep(*props.selected);
    if (!page.focused.empty())
        for (std::size_t k = 0; k < count; ++k)
            if (rows.key(k) == page.focused) {
                keep(k);
                break;
            }
    // Kept rows were appended after the window, but the spacer loop needs ascending indexes.
    std::ranges::sort(drawn);

    std::string_view const spacer_tag = frame.tag == "ul" || frame.tag == "ol" ? "li"
                                        : frame.tag == "tbody"                 ? "tr"
                                                                               : "div";
    std::size_t gaps = 0;
    std::vector<Node> children;
    children.reserve(drawn.size() + 3);
    auto spacer = [&](std::size_t from, std::size_t to) {
        if (to <= from) return;
        children.push_back(el(spacer_tag)
                               .attr("aria-hidden", "true")
                               .attr(spacer_rows, std::to_string(to - from))
                               .attr("style", "height:" + std::to_string(span(from, to)) + "px")
                               .key("\x01spacer" + std::to_string(gaps++)));
    };
    // `next` is the first row not yet accounted for. Of 50 rows with 0 to 22 and 40 drawn, the
    // spacers stand for 17 rows (23 to 39) and 9 rows (41 to 49).
    std::size_t next = 0;
    for (std::size_t index : drawn) {
        spacer(next, index);
        children.push_back(rows.render(index));
        next = index + 1;
    }
    spacer(next, count);

    auto on_view = [view, &page, rows = props.rows, estimate](Event const& event) {
        auto report = read_report(event.value);
        if (!report) return;
        View next = view.peek();
        next.top = report->top;
        next.height = report->height;
        if (report->focused >= 0 && static_cast<std::size_t>(report->focused) < rows->size())
            page.focused = rows->key(static_cast<std::size_t>(report->focused));
        else
            page.focused = Key();
        bool measured = false;
        for (auto [index, height] : report->heights) {
            if (index >= rows->size() || height == 0) continue;
            Key key = rows->key(index);
            auto found = page.heights.find(key);
            long const before = found == page.heights.end() ? estimate : found->second;
            if (before == height) continue;
            // `before` differs from `height` here, so a height equal to the estimate means the row
            // has an entry and `found` may be erased. Once the map is empty the list counts as
            // uniform again.
            if (height == estimate)
                page.heights.erase(found);
            else
                page.heights.insert_or_assign(std::move(key), height);
            measured = true;
        }
        if (measured) ++next.measures;
        // The focus alone draws nothing new until it leaves the window.
        if (next != view.peek()) view.set(next);
    };

    Element list = el(frame.tag);
    list.cls(frame.classes)
        .attr(windowed, std::to_string(count))
        .attr(row_height_attr, std::to_string(estimate))
        .on(EventType::view, std::move(on_view));
    if (frame.measured) list.attr("data-measured", "true");
    if (!frame.label.empty()) list.attr("aria-label", frame.label);
    if (!frame.role.empty()) list.attr("role", frame.role);
    return std::move(list)(std::move(children));
}

} // namespace storvane::ui::detail
