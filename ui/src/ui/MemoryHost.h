#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/Component.h"
#include "ui/MemoryDom.h"
#include "ui/Runtime.h"
#include "ui/Scheduler.h"
#include "ui/Tasks.h"

namespace storvane::ui {

// The host of component tests: a runtime on a scheduler with a manual
// clock, whose edits and events pass through the JSON protocol into an
// in-memory document, and which plays the page script's part in event
// dispatch (bubbling, preventDefault, stopPropagation, disabled controls,
// the implicit submission of a form by its submit button, the focus that
// typing and clicking move and the blur of the field they leave, the keys
// it handles itself, and the keyboard that a modal dialog holds). Native
// form validation and the sanitising of number fields are the browser's
// and are not imitated.
//
//   MemoryHost host;
//   host.render<Counter>({.start = 1});
//   host.click(*host.find_by_role("button", "Add"));
//   EXPECT_EQ(host.find("p")->text_content(), "Count: 2");
class MemoryHost {
  public:
    MemoryHost();
    ~MemoryHost();
    MemoryHost(MemoryHost const&) = delete;
    MemoryHost& operator=(MemoryHost const&) = delete;

    template <class T> void provide_root(T value) { runtime_.provide_root(std::move(value)); }

    // Mounts the root and settles.
    void render(Node root);
    template <auto Fn>
        requires std::same_as<detail::PropsType<Fn>, void>
    void render() {
        render(component<Fn>());
    }
    template <auto Fn>
        requires(!std::same_as<detail::PropsType<Fn>, void>)
    void render(detail::PropsType<Fn> props) {
        render(component<Fn>(std::move(props)));
    }

    // Runs queued work, renders and due timers until nothing is ready.
    void settle();
    // Moves the manual clock on by `by`, firing the timers due on the way in
    // order, and settles.
    void advance(Clock::duration by);
    // Settles, and waits for work from other threads (the pool, the I/O
    // context) until `done()` holds or the time-out passes in real time.
    bool run_until(std::function<bool()> const& done, Clock::duration timeout = std::chrono::seconds(10));

    Scheduler& scheduler() { return scheduler_; }
    Runtime& runtime() { return runtime_; }
    // Tasks that belong to the test rather than to a component.
    TaskScope tasks() const { return tasks_.scope(); }

    // ---- reading the document ----
    std::string html() const;      // the interface's HTML (inside the root)
    std::string head_html() const; // what components placed in the head
    DomNode const* find(std::string_view selector) const;
    std::vector<DomNode const*> find_all(std::string_view selector) const;
    // The innermost element whose text, with white space collapsed and
    // trimmed, is `text`.
    DomNode const* find_by_text(std::string_view text) const;
    // The first element with the ARIA role (explicit, or implied by its tag:
    // button, link, textbox, checkbox, radio, combobox, heading, form, list,
    // listitem, img) whose accessible name (aria-label, text, title,
    // placeholder, alt) is `name`, or any name when `name` is empty.
    DomNode const* find_by_role(std::string_view role, std::string_view name = {}) const;

    // ---- the user's side; each settles afterwards ----
    struct Dispatched {
        bool default_prevented = false;
    };
    // How `type` enters a text. `whole_text`: one input event with the whole
    // text. `per_key`: one input event per character, as a browser sends
    // them, each key added to what the field shows at that moment, so that
    // a program that rewrites the field while it is typed into is caught.
    enum class Typing { whole_text, per_key };
    void set_typing(Typing typing) { typing_ = typing; }

    // Focuses the nearest focusable element (a field, a button, a link) at
    // or above the target, or nothing, as a press does, then clicks.
    // `count` is the click's place in a run of clicks at one spot (the
    // event's `detail`): the second click of a double click is 2, whatever
    // lies under the pointer by then.
    Dispatched click(DomNode const& target, int count = 1);
    // Focuses the field and types `text` over what it holds (as after
    // selecting it all), as the typing mode says.
    Dispatched type(DomNode const& field, std::string text);
    // Focuses the field and types `text` key by key at the end of what it
    // holds.
    Dispatched type_at_end(DomNode const& field, std::string_view text);
    // Focuses the field, sets the value (a select's option, say), then fires
    // input and change.
    Dispatched change(DomNode const& field, std::string value);
    Dispatched submit(DomNode const& form);
    // Leaves the focused element (the Tab key, a click on nothing): its blur.
    void blur();
    // A key that the page script handles itself, named as Playwright names
    // it. "Tab" and "Shift+Tab" move the focus to the next or the previous
    // focusable control of the dialog that holds the keyboard (see
    // ui::modal), round from its last to its first, or of the document when
    // no dialog does; "Escape" fires the holding dialog's cancel event.
    void press(std::string_view key);
    // The focused element, if any.
    DomNode const* focused() const;
    // Scrolls a windowed list (see WindowedList.h) so that its view starts
    // `top` pixels below the list's top and is `height` pixels tall, as the
    // page would report it. Until then a list's view is at its top, 600
    // pixels tall. Focusing a row out of view scrolls it into view, rows
    // taken as the list's row height tall.
    void scroll(DomNode const& list, long top, long height = 600);

    // The JSON of the last batch of edits, and how many edits all batches had.
    std::string const& last_batch() const { return last_batch_; }
    std::size_t edit_count() const { return edit_count_; }

  private:
    void apply(EditList const& edits);
    Dispatched fire(DomNode& target, EventType type, int count = 1);
    // The field's value in a message, as the page script writes it: what a
    // key changed in a field that reports its own input, else the whole.
    void write_value(std::string& message, DomNode const& listener, DomNode const& target, EventType type);
    DomNode& mutable_node(DomNode const& node);
    // Moves the focus to `id` (0: nothing); the element left gets its blur.
    void focus(DomId id);
    // After a batch: the focus moves into each modal dialog it brought and
    // back from each it removed, once the batch's render has ended.
    void track_modals();
    // Numbers the drawn rows of the windowed lists, as the page does.
    void number_rows();
    // Sends each windowed list's view where it differs from the last sent;
    // false when none did.
    bool report_views();

    struct ListView {
        long top = 0;
        long height = 600;
        std::string reported;
    };

    struct OpenModal {
        DomId modal = 0;
        DomId opener = 0; // what had the focus when it appeared
    };

    Scheduler scheduler_{ClockKind::manual};
    MemoryDom dom_;
    Runtime runtime_;
    TaskSet tasks_;
    std::string last_batch_;
    std::size_t edit_count_ = 0;
    Typing typing_ = Typing::whole_text;
    DomId focused_ = 0;
    std::vector<OpenModal> modals_; // in the order they appeared
    std::optional<DomId> focus_after_batch_;
    struct SharedValue {
        std::string value;
        std::uint32_t writes = 0;
    };
    // Each field's value as the runtime knows it too (see Edit.h).
    std::unordered_map<DomId, SharedValue> shared_;
    std::unordered_map<DomId, ListView> views_;
};

} // namespace storvane::ui
