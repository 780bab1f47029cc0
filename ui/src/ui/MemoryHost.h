#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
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
// the implicit submission of a form by its submit button). Native form
// validation is the browser's and is not imitated.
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

    template <class T>
    void provide_root(T value) {
        runtime_.provide_root(std::move(value));
    }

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
    bool run_until(std::function<bool()> const& done,
                   Clock::duration timeout = std::chrono::seconds(10));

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
    Dispatched click(DomNode const& target);
    // Sets the field's value as typing does, then fires input.
    Dispatched type(DomNode const& field, std::string value);
    // Sets the value (a select's option, say), then fires input and change.
    Dispatched change(DomNode const& field, std::string value);
    Dispatched submit(DomNode const& form);

    // The JSON of the last batch of edits, and how many edits all batches had.
    std::string const& last_batch() const { return last_batch_; }
    std::size_t edit_count() const { return edit_count_; }

private:
    void apply(EditList const& edits);
    Dispatched fire(DomNode& target, EventType type);
    DomNode& mutable_node(DomNode const& node);

    Scheduler scheduler_{ClockKind::manual};
    MemoryDom dom_;
    Runtime runtime_;
    TaskSet tasks_;
    std::string last_batch_;
    std::size_t edit_count_ = 0;
};

} // namespace storvane::ui
