/*
 * Plays both the user and the browser for a UI under test, against a document held in memory. A
 * render produces edits, which go through JSON into the document; a user action goes the other
 * way, as a JSON message for each reporting listener, into the runtime. Both paths meet in
 * settle(), which repeats queued work, pending focus moves and list view reports until none is
 * left. Since an event can re-render and remove nodes, the user actions keep ids across an event
 * and look the nodes up again. Focus, open dialogs, field values and list views are kept here,
 * beside the document.
 */
#include "ui/MemoryHost.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <utility>

#include "json/Writer.h"
#include "ui/Fatal.h"
#include "ui/Selector.h"
#include "ui/WindowedList.h"

namespace storvane::ui {

namespace {

// Work items one settle may run before the UI is declared never to settle
// (a task that posts itself for ever).
constexpr std::size_t settle_limit = 10'000'000;

// Leading blanks are dropped because a run counts only once something has been written, and a
// trailing run is dropped because no character follows to flush it: "  a \n b " becomes "a b".
// Just the five ASCII blanks count, so a UTF-8 no-break space stays.
std::string collapse_white_space(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Visits elements depth first, a parent before its children, and leaves out text nodes and the
// starting node itself. A visitor that returns true ends the whole walk, and that true is passed
// up through each level.
template <class Visit> bool walk(DomNode const& node, Visit&& visit) {
    for (auto* child : node.children()) {
        if (child->is_text()) continue;
        if (visit(*child) || walk(*child, visit)) return true;
    }
    return false;
}

// An explicit role wins over the tag, even an empty one. An element that no rule covers gets an
// empty role.
std::string implicit_role(DomNode const& node) {
    if (auto role = node.attribute("role")) return *role;
    auto const& tag = node.tag();
    auto type = node.attribute("type").value_or("");
    if (tag == "button") return "button";
    if (tag == "a") return node.attribute("href") ? "link" : "";
    if (tag == "textarea") return "textbox";
    if (tag == "select") return "combobox";
    if (tag == "form") return "form";
    if (tag == "ul" || tag == "ol") return "list";
    if (tag == "li") return "listitem";
    if (tag == "img") return "img";
    // The length is tested first, so the second character exists when it is read; the digit range
    // lets h1 to h6 through and keeps out "hr".
    if (tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6') return "heading";
    if (tag == "input") {
        if (type == "button" || type == "submit" || type == "reset") return "button";
        if (type == "checkbox" || type == "radio") return type;
        // An input without a type attribute is a text field, hence the empty string among the
        // types.
        if (type.empty() || type == "text" || type == "email" || type == "password" || type == "search" ||
            type == "tel" || type == "url")
            return "textbox";
    }
    return "";
}

std::string accessible_name(DomNode const& node) {
    // A label that is present settles the name even when it is blank; the text and the later
    // attributes are then not consulted.
    for (auto attr : {"aria-label"})
        if (auto name = node.attribute(attr)) return collapse_white_space(*name);
    if (auto text = collapse_white_space(node.text_content()); !text.empty()) return text;
    for (auto attr : {"title", "placeholder", "alt"})
        if (auto name = node.attribute(attr)) return collapse_white_space(*name);
    return "";
}

bool is_field(DomNode const& node) {
    return node.tag() == "input" || node.tag() == "textarea" || node.tag() == "select";
}

// An absent type is an empty optional, which compares unequal to both strings, so a plain input is
// no check box.
bool is_check_box(DomNode const& node) {
    auto type = node.attribute("type");
    return node.tag() == "input" && (type == "checkbox" || type == "radio");
}

// The search starts at the node itself, so a form is its own enclosing form.
DomNode const* enclosing(DomNode const& node, std::string_view tag) {
    for (DomNode const* up = &node; up; up = up->parent())
        if (!up->is_text() && up->tag() == tag) return up;
    return nullptr;
}

// Looks upwards as well, so that a click on an icon or a span inside a disabled button is refused
// too. The presence of the attribute decides, whatever its value.
bool in_disabled_control(DomNode const& node) {
    for (DomNode const* up = &node; up; up = up->parent())
        if (!up->is_text() && (up->tag() == "button" || is_field(*up)) && up->attribute("disabled"))
            return true;
    return false;
}

// A tabindex of any value counts here, "-1" included: such an element takes the focus from a
// click, while tab_order() leaves it out.
bool is_focusable(DomNode const& node) {
    if (node.is_text() || node.attribute("disabled")) return false;
    return is_field(node) || node.tag() == "button" || (node.tag() == "a" && node.attribute("href")) ||
           node.attribute("tabindex");
}

// The keys that type `text`: one per UTF-8 character.
std::vector<std::string> keys_of(std::string_view text) {
    std::vector<std::string> keys;
    for (char c : text) {
        // UTF-8 continuation bytes have the form 10xxxxxx and join the key before them: "é" is the
        // bytes C3 A9 and becomes one key. A combining mark is a character of its own and so a key
        // of its own.
        bool const continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (continuation && !keys.empty())
            keys.back() += c;
        else
            keys.emplace_back(1, c);
    }
    return keys;
}

bool is_modal(DomNode const& node) {
    return !node.is_text() && node.attribute(modal) == "true";
}

// The modal dialogs in document order: the last holds the keyboard.
std::vector<DomNode const*> modal_dialogs(DomNode const& root) {
    std::vector<DomNode const*> found;
    walk(root, [&](DomNode const& node) {
        if (is_modal(node)) found.push_back(&node);
        // Returning false keeps the walk going, since the callers need the complete list and not
        // the first match.
        return false;
    });
    return found;
}

// What Tab moves through below `root`, in document order.
std::vector<DomNode const*> tab_order(DomNode const& root) {
    std::vector<DomNode const*> order;
    walk(root, [&](DomNode const& node) {
        // An absent attribute also differs from "-1" and "hidden", so a control without either
        // attribute is included. Positive tabindex values do not change the order.
        if (is_focusable(node) && node.attribute("tabindex") != "-1" && node.attribute("type") != "hidden")
            order.push_back(&node);
        return false;
    });
    return order;
}

// Where the focus goes in a dialog that appears: its first field, else its
// first control, else nowhere.
DomId first_focus(DomNode const& dialog) {
    // Works on the Tab order, so a hidden or disabled field or one with tabindex "-1" is not
    // chosen. The result 0 stands for no focus.
    auto const order = tab_order(dialog);
    for (auto const* node : order)
        if (is_field(*node)) return node->id();
    return order.empty() ? 0 : order.front()->id();
}

std::vector<DomNode*> windowed_lists(DomNode& root) {
    std::vector<DomNode*> found;
    walk(root, [&](DomNode const& node) {
        // walk() hands out const nodes; the root came in as mutable, so the cast only gives back
        // what the walk took away.
        if (node.attribute(windowed)) found.push_back(const_cast<DomNode*>(&node));
        return false;
    });
    return found;
}

// Begins at the node itself and returns the nearest list, so with nested lists a node belongs to
// the inner one.
DomNode const* enclosing_list(DomNode const& node) {
    for (DomNode const* up = &node; up; up = up->parent())
        if (!up->is_text() && up->attribute(windowed)) return up;
    return nullptr;
}

long number_attribute(DomNode const& node, std::string_view name, long otherwise) {
    auto text = node.attribute(name);
    long number = 0;
    // Parsing stops at the first character that is no digit, so "48px" reads as 48. A missing
    // attribute, text without a leading number or a number too large for long gives the fallback.
    if (!text || std::from_chars(text->data(), text->data() + text->size(), number).ec != std::errc())
        return otherwise;
    return number;
}

// The drawn rows of a windowed list, each with its index in the whole list.
template <class Visit> void for_each_row(DomNode& list, Visit&& visit) {
    // A spacer stands for rows that are not drawn and moves the index on by their number: a spacer
    // of 20 followed by three rows visits them as 20, 21 and 22. A spacer without a readable
    // number counts as 0.
    long index = 0;
    for (DomNode* child : list.children()) {
        if (child->is_text()) continue;
        if (child->attribute(spacer_rows))
            index += number_attribute(*child, spacer_rows, 0);
        else
            visit(*child, index++);
    }
}

// A button element without a type submits by default, whereas an input has to say so.
bool is_submit_button(DomNode const& node) {
    auto type = node.attribute("type");
    return (node.tag() == "button" && (!type || type == "submit")) ||
           (node.tag() == "input" && type == "submit");
}

} // namespace

// The scheduler is declared before the runtime and the task set in the class, so it exists when
// both are built from it; keep that order.
MemoryHost::MemoryHost()
    : runtime_(scheduler_, [this](EditList const& edits) { apply(edits); }),
      tasks_(scheduler_.executor().shared_core()) {}

// The tasks are cancelled in the body, while the scheduler, the document and the runtime are still
// alive; the members are destroyed only afterwards.
MemoryHost::~MemoryHost() {
    tasks_.cancel_all();
}

void MemoryHost::apply(EditList const& edits) {
    // Through the wire form, as the page receives it.
    last_batch_ = to_json(edits);
    auto parsed = parse_edits(last_batch_);
    if (!parsed) fatal("a batch of edits does not read back: " + parsed.error().to_string());
    edit_count_ += parsed->size();
    // Notes each value the program writes into a field and counts the writes. write_value() later
    // computes a key's change against this value and sends the count along.
    for (auto const& edit : *parsed)
        if (edit.op == EditOp::set_value) {
            auto& shared = shared_[edit.id];
            shared.value = edit.value;
            ++shared.writes;
        }
    dom_.apply(*parsed);
    // A removed element loses the focus without a blur, as in the browser.
    if (focused_ && !dom_.find(focused_)) focused_ = 0;
    // Both steps read the document as the batch left it, so they come after it has been applied
    // and after a lost focus has been cleared; track_modals() relies on that cleared focus to know
    // when to give it back.
    number_rows();
    track_modals();
}

void MemoryHost::number_rows() {
    for (DomNode* list : windowed_lists(dom_.main())) {
        // The list's own attribute holds the size of the whole list, which is more than the number
        // of rows drawn when spacers stand in for the rest.
        std::string const size = *list->attribute(windowed);
        bool const table_body = list->tag() == "tbody";
        for_each_row(*list, [&](DomNode& row, long index) {
            // ARIA counts from 1 and the head takes row 1, so the body row with index 0 becomes
            // row 2.
            if (table_body) {
                // A table's head has one row.
                MemoryDom::set_attribute(row, "aria-rowindex", std::to_string(index + 2));
                return;
            }
            // There is no head to count here, so index 0 becomes position 1.
            MemoryDom::set_attribute(row, "aria-posinset", std::to_string(index + 1));
            MemoryDom::set_attribute(row, "aria-setsize", size);
        });
    }
}

// A true result tells settle() that events went out and that it has to run once more. The loop
// ends when the values stop changing.
bool MemoryHost::report_views() {
    std::vector<std::string> messages;
    DomNode const* active = focused();
    for (DomNode* list : windowed_lists(dom_.main())) {
        if (!list->listener(event_type_name(EventType::view))) continue;
        auto& view = views_[list->id()];
        // Stays -1 when the focus is outside this list, in a list nested within it, or in none of
        // its drawn rows.
        long focused_row = -1;
        if (active && enclosing_list(*active) == list)
            for_each_row(*list, [&](DomNode& row, long index) {
                for (DomNode const* up = active; up && up != list; up = up->parent())
                    if (up == &row) focused_row = index;
            });
        std::string value =
            std::to_string(view.top) + ' ' + std::to_string(view.height) + ' ' + std::to_string(focused_row);
        // The last report starts out empty, so a list that listens is told its view at least once,
        // as "0 600 -1" if nothing has scrolled or been focused.
        if (value == view.reported) continue;
        view.reported = value;
        std::string message = "{\"id\":";
        json::write_u64(message, list->id());
        message += ",\"type\":\"view\",\"value\":";
        json::write_string(message, value);
        message += '}';
        messages.push_back(std::move(message));
    }
    // Sent only after the loop, because handling a message may change the very lists that the loop
    // walks.
    for (auto const& message : messages)
        if (auto status = runtime_.dispatch_json(message); !status)
            fatal("an event message does not read: " + status.error().to_string());
    return !messages.empty();
}

void MemoryHost::scroll(DomNode const& list, long top, long height) {
    if (!list.attribute(windowed)) fatal("only a windowed list scrolls in the in-memory host");
    auto& view = views_[list.id()];
    // Nothing is sent from here; settle() finds that the view differs from the last report and
    // sends it.
    view.top = top;
    view.height = height;
    settle();
}

void MemoryHost::track_modals() {
    auto const shown = modal_dialogs(dom_.main());
    auto is_shown = [&](DomId id) {
        return std::ranges::any_of(shown, [id](DomNode const* node) { return node->id() == id; });
    };
    // A focus move still pending from an earlier batch counts as done, so that several batches
    // before the next settle step build on each other.
    DomId focus = focus_after_batch_.value_or(focused_);
    // With 0 the focus is free to go back to an opener. If it still sits on a living element,
    // closing a dialog does not move it.
    if (!dom_.find(focus)) focus = 0;
    // The latest dialog gone first: the focus goes back along the way it came.
    for (auto it = modals_.rbegin(); it != modals_.rend(); ++it)
        if (!is_shown(it->modal) && focus == 0 && dom_.find(it->opener)) focus = it->opener;
    // Erased only now, since the loop above needs the openers of the dialogs that are gone.
    // Example: button 5 opened A, and button 9 inside A opened B. If both go at once, 9 is gone
    // with A, so the focus returns to 5.
    std::erase_if(modals_, [&](OpenModal const& open) { return !is_shown(open.modal); });
    for (auto const* dialog : shown) {
        if (std::ranges::any_of(modals_, [&](OpenModal const& open) { return open.modal == dialog->id(); }))
            continue;
        // The focus is saved before it moves on. When one batch brings two dialogs, the second
        // one's opener is the control focused in the first, so closing them one by one retraces
        // the steps.
        modals_.push_back({dialog->id(), focus});
        focus = first_focus(*dialog);
    }
    // Only records the target, for settle() to act on. If the focus is already right, an older
    // pending target is dropped.
    if (focus != focused_)
        focus_after_batch_ = focus;
    else
        focus_after_batch_.reset();
}

void MemoryHost::render(Node root) {
    runtime_.mount(std::move(root));
    settle();
}

void MemoryHost::settle() {
    for (;;) {
        // A return value equal to the limit means that the run was cut off by it and did not end
        // for lack of work.
        if (scheduler_.run_ready(settle_limit) == settle_limit)
            fatal("the UI does not settle: work keeps queueing more work");
        // Moved here, not while the batch is applied: the blur of the
        // element left is an event, handled after the render.
        auto const target = std::exchange(focus_after_batch_, std::nullopt);
        if (target) {
            // The work done since the batch may have removed the target; the focus then goes
            // nowhere.
            focus(dom_.find(*target) ? *target : 0);
            continue;
        }
        if (!report_views()) return;
    }
}

// Stops at each deadline on the way, so a timer sees its own time, and one set by a handler still
// fires if it falls within the span. With timers at 10 and 30 ms, advancing by 20 from 0 stops at
// 10, then at 20; the second timer waits. A deadline exactly at the target fires.
void MemoryHost::advance(Clock::duration by) {
    auto target = scheduler_.now() + by;
    for (;;) {
        settle();
        auto next = scheduler_.next_deadline();
        if (!next || *next > target) break;
        scheduler_.advance(*next - scheduler_.now());
    }
    // Covers what is left between the last deadline and the target.
    scheduler_.advance(target - scheduler_.now());
    settle();
}

bool MemoryHost::run_until(std::function<bool()> const& done, Clock::duration timeout) {
    // Measured on the real clock, since the scheduler's manual clock does not move while other
    // threads work.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        settle();
        // Tested before the deadline, so the condition is checked at least once, even with a
        // time-out of zero.
        if (done()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        scheduler_.wait_for_post(deadline - now);
    }
}

std::string MemoryHost::html() const {
    return MemoryDom::inner_html(dom_.main());
}

std::string MemoryHost::head_html() const {
    return MemoryDom::inner_html(dom_.head());
}

DomNode const* MemoryHost::find(std::string_view selector) const {
    Selector parsed(selector);
    DomNode const* found = nullptr;
    // Returns the first match in document order; the root element itself is not a candidate.
    walk(dom_.main(), [&](DomNode const& node) {
        if (parsed.matches(node)) found = &node;
        return found != nullptr;
    });
    return found;
}

std::vector<DomNode const*> MemoryHost::find_all(std::string_view selector) const {
    Selector parsed(selector);
    std::vector<DomNode const*> found;
    walk(dom_.main(), [&](DomNode const& node) {
        if (parsed.matches(node)) found.push_back(&node);
        return false;
    });
    return found;
}

DomNode const* MemoryHost::find_by_text(std::string_view text) const {
    std::string wanted = collapse_white_space(text);
    DomNode const* found = nullptr;
    walk(dom_.main(), [&](DomNode const& node) {
        if (collapse_white_space(node.text_content()) != wanted) return false;
        // An element whose child element has the same text gives way to that child, which the walk
        // reaches next: in a p holding only a b with "Hi", the b is found.
        bool inner = false;
        for (auto* child : node.children())
            if (!child->is_text() && collapse_white_space(child->text_content()) == wanted) inner = true;
        if (!inner) found = &node;
        return found != nullptr;
    });
    return found;
}

DomNode const* MemoryHost::find_by_role(std::string_view role, std::string_view name) const {
    DomNode const* found = nullptr;
    walk(dom_.main(), [&](DomNode const& node) {
        if (implicit_role(node) == role && (name.empty() || accessible_name(node) == name)) found = &node;
        return found != nullptr;
    });
    return found;
}

// Turns a const node from the find functions into one that can be changed. The id has to lead to
// this very object, not just to some node with that id.
DomNode& MemoryHost::mutable_node(DomNode const& node) {
    DomNode* found = dom_.find(node.id());
    if (!found || found != &node) fatal("the node is no longer in the document");
    return *found;
}

void MemoryHost::write_value(std::string& message, DomNode const& listener, DomNode const& target,
                             EventType type) {
    auto value = target.value();
    // Read before the next line, which creates the entry and would make each field look known.
    bool const known = shared_.contains(listener.id());
    auto& shared = shared_[listener.id()];
    // A difference makes sense only against a value both sides share. An ancestor's entry may hold
    // the value of another field whose event bubbled up to it, so only the target's own listener
    // gets one.
    if (type == EventType::input && &listener == &target && target.tag() != "select" && known) {
        auto const change = value_change(shared.value, value);
        message += ",\"change\":{\"start\":";
        json::write_u64(message, change.start);
        message += ",\"removed\":";
        json::write_u64(message, change.removed);
        message += ",\"end\":";
        json::write_u64(message, change.end);
        message += ",\"text\":";
        json::write_string(message, change.text);
        message += "},\"writes\":";
        json::write_u64(message, shared.writes);
    } else {
        message += ",\"value\":";
        json::write_string(message, value);
    }
    // Remembered whichever form was sent, so the next input on the same field can go out as a
    // change.
    shared.value = std::move(value);
}

// Calling this may re-render the page, as it settles before it returns: pointers and references to
// nodes, the target's included, must be looked up again afterwards.
MemoryHost::Dispatched MemoryHost::fire(DomNode& target, EventType type, int count) {
    auto type_name = event_type_name(type);
    Dispatched outcome;
    std::vector<std::string> messages;
    // The page decides every listener's flags when the event fires; the
    // program learns of the event afterwards, one message per listener.
    // A blur stays on its element; the other events bubble.
    bool const bubbles = type != EventType::blur && type != EventType::cancel;
    for (DomNode* node = &target; node; node = bubbles ? node->parent() : nullptr) {
        auto flags = node->listener(type_name);
        if (!flags) continue;
        // Read before the test for reporting, so a listener that reports nothing, or skips the
        // second click of a double click, still prevents the default.
        if (*flags & static_cast<std::uint8_t>(EventFlags::prevent_default)) outcome.default_prevented = true;
        bool const repeated_click = type == EventType::click && count > 1 &&
                                    (*flags & static_cast<std::uint8_t>(EventFlags::single_click));
        if (!(*flags & report_nothing) && !repeated_click) {
            std::string message = "{\"id\":";
            json::write_u64(message, node->id());
            message += ",\"type\":";
            json::write_string(message, type_name);
            if (is_field(target) && (type == EventType::input || type == EventType::change))
                write_value(message, *node, target, type);
            if (is_check_box(target)) {
                message += ",\"checked\":";
                json::write_bool(message, target.checked());
            }
            message += '}';
            messages.push_back(std::move(message));
        }
        // Comes last in the loop, so the listener that stops the event still gets its own message.
        if (*flags & static_cast<std::uint8_t>(EventFlags::stop_propagation)) break;
    }
    // Dispatched after the climb, because a handler's changes to the document could break the
    // parent chain being followed.
    for (auto const& message : messages)
        if (auto status = runtime_.dispatch_json(message); !status)
            fatal("an event message does not read: " + status.error().to_string());
    settle();
    return outcome;
}

void MemoryHost::focus(DomId id) {
    if (id == focused_) return;
    // The focus has already moved when the blur is fired, so code that runs because of the blur
    // sees the new state, and a nested call for the same id returns at once.
    DomId left = std::exchange(focused_, id);
    // The browser scrolls a focused row into view.
    if (DomNode const* node = dom_.find(id))
        if (DomNode const* list = enclosing_list(*node)) {
            DomNode const* row = node;
            while (row->parent() != list)
                row = row->parent();
            long const height = number_attribute(*list, row_height_attr, 48);
            long index = 0;
            for_each_row(const_cast<DomNode&>(*list), [&](DomNode& drawn, long at) {
                if (&drawn == row) index = at;
            });
            // Moves the view by the least that shows the whole row. With rows of 48 and a view of
            // 600 at 0, row 12 spans 576 to 624, so the top becomes 24. With the view at 240, row
            // 3 starts at 144 and the top becomes 144. The new view goes out with the next
            // report_views().
            auto& view = views_[list->id()];
            if (index * height < view.top)
                view.top = index * height;
            else if ((index + 1) * height > view.top + view.height)
                view.top = (index + 1) * height - view.height;
        }
    // Only a listener makes the blur an event the program sees (and a render
    // that may follow it).
    if (DomNode* node = dom_.find(left); node && node->listener(event_type_name(EventType::blur)))
        fire(*node, EventType::blur);
}

void MemoryHost::blur() {
    focus(0);
}

DomNode const* MemoryHost::focused() const {
    return dom_.find(focused_);
}

void MemoryHost::press(std::string_view key) {
    auto const dialogs = modal_dialogs(dom_.main());
    // The last modal dialog in the document holds the keyboard, and Tab stays among its controls.
    DomNode const* holder = dialogs.empty() ? nullptr : dialogs.back();
    if (key == "Escape") {
        // Only tells the program; the dialog goes away if the program removes it in response.
        if (holder) fire(mutable_node(*holder), EventType::cancel);
        return;
    }
    bool const back = key == "Shift+Tab";
    if (!back && key != "Tab")
        fatal("the in-memory host presses Tab, Shift+Tab and Escape, not " + std::string(key));
    auto const order = tab_order(holder ? *holder : dom_.main());
    if (order.empty()) return;
    auto const at = std::ranges::find(order, focused());
    // Used when the focus is on none of these controls: Tab then enters at the first and Shift+Tab
    // at the last.
    std::size_t next = back ? order.size() - 1 : 0;
    if (at != order.end()) {
        auto const index = static_cast<std::size_t>(at - order.begin());
        // Going back adds size - 1 instead of subtracting 1, which would wrap the unsigned index
        // below 0. With three controls, back from 0 is (0 + 2) % 3 = 2.
        next = (index + (back ? order.size() - 1 : 1)) % order.size();
    }
    focus(order[next]->id());
    settle();
}

MemoryHost::Dispatched MemoryHost::click(DomNode const& target, int count) {
    if (in_disabled_control(mutable_node(target))) return {};
    // The press moves the focus before the click, and the blur of the field
    // it leaves may re-render the page; so may the click's handlers: nodes
    // are looked up again by id after each.
    DomId id = target.id();
    DomId focus_target = 0;
    for (DomNode const* up = &target; up && !focus_target; up = up->parent())
        if (is_focusable(*up)) focus_target = up->id();
    focus(focus_target);
    // The blur's render may have removed the target or disabled it; the click is then lost.
    DomNode* pressed = dom_.find(id);
    if (!pressed || in_disabled_control(*pressed)) return {};
    DomNode& node = *pressed;
    // The button is noted before the click, by id, because the click's handlers may replace the
    // nodes around it.
    DomId button = 0;
    for (DomNode const* up = &node; up && !button; up = up->parent())
        if (!up->is_text() && is_submit_button(*up)) button = up->id();
    // The box changes before the event fires, so the message carries the new state; the old one is
    // kept in case the default is prevented. A radio button only ever turns on.
    bool toggles = is_check_box(node);
    bool was_checked = node.checked();
    if (toggles) dom_.set_checked(node, node.attribute("type") == "radio" ? true : !was_checked);

    auto outcome = fire(node, EventType::click, count);
    DomNode* after = dom_.find(id);
    if (toggles && after) {
        if (outcome.default_prevented)
            dom_.set_checked(*after, was_checked);
        else if (after->checked() != was_checked) {
            // Reached only if the state really changed, so a click on a radio button that was
            // already on fires neither event. The change event needs another lookup, as the input
            // event may have rendered.
            fire(*after, EventType::input);
            if (DomNode* again = dom_.find(id)) fire(*again, EventType::change);
        }
    }
    // Looks for the form only now, from the button as it stands after the click, so a button that
    // was removed or is outside a form submits nothing.
    if (!toggles && button && !outcome.default_prevented)
        if (DomNode* still = dom_.find(button))
            if (auto const* form = enclosing(*still, "form")) submit(*form);
    return outcome;
}

MemoryHost::Dispatched MemoryHost::change(DomNode const& field, std::string value) {
    DomId id = mutable_node(field).id();
    // Leaving another field may re-render through its blur, which is why the node is fetched by id
    // after the focus has moved.
    focus(id);
    DomNode* node = dom_.find(id);
    if (!node) return {};
    dom_.set_value(*node, std::move(value));
    fire(*node, EventType::input);
    DomNode* after = dom_.find(id);
    // The result is that of the change event; the input event's outcome is not passed on.
    return after ? fire(*after, EventType::change) : Dispatched{};
}

MemoryHost::Dispatched MemoryHost::type(DomNode const& field, std::string text) {
    DomId id = mutable_node(field).id();
    focus(id);
    // An empty text has no keys, so it is entered as a whole in either mode: the field is cleared
    // with one input event.
    if (typing_ == Typing::whole_text || text.empty()) {
        DomNode* node = dom_.find(id);
        if (!node) return {};
        dom_.set_value(*node, std::move(text));
        return fire(*node, EventType::input);
    }
    // Each key goes after what the field shows once the previous key's
    // input has been handled: the first replaces the selected text.
    Dispatched outcome;
    bool first = true;
    for (auto const& key : keys_of(text)) {
        DomNode* node = dom_.find(id);
        if (!node) break;
        // Builds on the value the document holds now. Typing "ab" over "x" gives "a", then "ab";
        // if the program turns the "a" into "A" in between, the second key gives "Ab".
        dom_.set_value(*node, first ? key : node->value() + key);
        first = false;
        outcome = fire(*node, EventType::input);
    }
    // The outcome is that of the last key entered; typing stops early if the field disappears.
    return outcome;
}

// Goes key by key in both typing modes. An empty text moves the focus but fires no input event.
MemoryHost::Dispatched MemoryHost::type_at_end(DomNode const& field, std::string_view text) {
    DomId id = mutable_node(field).id();
    focus(id);
    Dispatched outcome;
    for (auto const& key : keys_of(text)) {
        DomNode* node = dom_.find(id);
        if (!node) break;
        dom_.set_value(*node, node->value() + key);
        outcome = fire(*node, EventType::input);
    }
    return outcome;
}

// Fires the event on the form and does nothing more; what a submission leads to is left to the
// program's listeners.
MemoryHost::Dispatched MemoryHost::submit(DomNode const& form) {
    return fire(mutable_node(form), EventType::submit);
}

} // namespace storvane::ui
