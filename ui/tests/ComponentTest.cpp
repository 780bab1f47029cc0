// Components as other developers write them, run on the in-memory host.

#include <barrier>
#include <chrono>
#include <cstdlib>
#include <latch>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane::ui;
using namespace std::chrono_literals;
namespace asio = boost::asio;

namespace {

// ---- a counter --------------------------------------------------------------

struct CounterProps {
    int start = 0;
    bool operator==(CounterProps const&) const = default;
};

// The click handler holds its own copy of the signal. Copies share one value, so the update made
// there is what `count.get()` reads in the next render.
Node Counter(CounterProps const& props) {
    auto count = use_signal(props.start);
    return el("div").cls("flex gap-2")(el("p").cls("text-sm")("Count: ", count.get()),
                                       el("button").cls("rounded-lg px-3 py-2").on_click([count] {
                                           count.update([](int& n) { ++n; });
                                       })("Add"));
}

// Runs each case on a fresh host, so no count carries over. The cases 0 + 3 and -2 + 5 both end at
// 3, which shows that the start value from the props is counted in, and the case without clicks
// checks the first render alone.
TEST(UiComponent, CounterCountsClicks) {
    struct Case {
        int start;
        int clicks;
        char const* shown;
    };
    for (auto c : {Case{0, 0, "Count: 0"}, Case{0, 3, "Count: 3"}, Case{-2, 5, "Count: 3"}}) {
        MemoryHost host;
        host.render<Counter>({.start = c.start});
        for (int k = 0; k < c.clicks; ++k)
            host.click(*host.find_by_role("button", "Add"));
        EXPECT_EQ(host.find("p")->text_content(), c.shown) << c.start << " + " << c.clicks;
    }
    MemoryHost host;
    host.render<Counter>({.start = 1});
    // Pins the whole markup: the text and the number join into one "Count: 1", and the click
    // handler leaves no trace among the button's attributes.
    EXPECT_EQ(
        host.html(),
        R"(<div class="flex gap-2"><p class="text-sm">Count: 1</p><button class="rounded-lg px-3 py-2">Add</button></div>)");
}

// ---- routing between three screens by a signal ---------------------------------

enum class Screen { inbox, settings, help };

// The only one of the three screens with state, so that the routing test can tell a fresh mount
// from a kept one.
Node InboxScreen() {
    auto opened = use_signal(0);
    return el("section")(el("h1")("Inbox"),
                         el("button").on_click([opened] { opened.update([](int& n) { ++n; }); })("Open"),
                         el("p")("Opened ", opened.get()));
}
Node SettingsScreen() {
    return el("section")(el("h1")("Settings"));
}
Node HelpScreen() {
    return el("section")(el("h1")("Help"));
}

// The signal picks which component becomes the body, while the navigation stays in every render.
// Changing the signal thus replaces one screen component by another of a different type, which
// ends the state of the one that left.
Node Router() {
    auto screen = use_signal(Screen::inbox);
    // Makes a handler for each target: the outer call fixes `to`, and the inner closure keeps it
    // together with a copy of the signal until the click.
    auto go = [screen](Screen to) { return [screen, to] { screen.set(to); }; };
    Node body;
    switch (screen.get()) {
    case Screen::inbox:
        body = component<InboxScreen>();
        break;
    case Screen::settings:
        body = component<SettingsScreen>();
        break;
    case Screen::help:
        body = component<HelpScreen>();
        break;
    }
    return el("main")(el("nav")(el("button").on_click(go(Screen::inbox))("To inbox"),
                                el("button").on_click(go(Screen::settings))("To settings"),
                                el("button").on_click(go(Screen::help))("To help")),
                      std::move(body));
}

// Walks through the screens by their buttons, then returns to the inbox to check that its counter
// starts over.
TEST(UiComponent, RoutesBetweenThreeScreens) {
    MemoryHost host;
    host.render<Router>();
    struct Step {
        char const* click;
        char const* heading;
    };
    // "To help" comes twice in a row on purpose: choosing the screen already shown must leave it
    // in place.
    for (auto step : {Step{"To settings", "Settings"}, Step{"To help", "Help"}, Step{"To help", "Help"},
                      Step{"To inbox", "Inbox"}, Step{"To settings", "Settings"}}) {
        host.click(*host.find_by_role("button", step.click));
        EXPECT_EQ(host.find_by_role("heading")->text_content(), step.heading) << step.click;
        // Exactly one section means the screen left behind was removed, not merely followed by the
        // new one.
        EXPECT_EQ(host.find_all("section").size(), 1u);
    }
    // Leaving a screen unmounts it: coming back starts from fresh state.
    host.click(*host.find_by_role("button", "To inbox"));
    host.click(*host.find_by_role("button", "Open"));
    EXPECT_TRUE(host.find_by_text("Opened 1"));
    host.click(*host.find_by_role("button", "To help"));
    host.click(*host.find_by_role("button", "To inbox"));
    EXPECT_TRUE(host.find_by_text("Opened 0"));
}

// ---- a keyed list keeps each row's state ---------------------------------------

struct Item {
    // Identifies the item across changes of the list; it becomes the row's key, while the label is
    // only shown.
    std::uint64_t id;
    std::string label;
    bool operator==(Item const&) const = default;
};
using Items = Signal<std::vector<Item>>;

struct RowProps {
    Item item;
    bool operator==(RowProps const&) const = default;
};

// The draft lives in the row component and not in the item, so it survives a change of the list
// only if the same component instance is kept for that item.
Node Row(RowProps const& props) {
    auto draft = use_signal(std::string());
    return el("li")(el("span")(props.item.label),
                    el("input").value(draft.get()).on_input([draft](Event const& e) { draft.set(e.value); }));
}

// Reads the items from a signal in the context, so the test can replace them from outside. The key
// is the item's id; without it a row's draft could stay with a position instead of following its
// item.
Node List() {
    auto items = use_context<Items>();
    std::vector<Node> rows;
    for (auto const& item : items.get())
        rows.push_back(component<Row>({.item = item}).key(item.id));
    return el("ul")(std::move(rows));
}

// Derives each label from its id, so 4 gives "row 4" and the test can tell from the shown text
// which item a row stands for.
std::vector<Item> items_of(std::vector<std::uint64_t> const& ids) {
    std::vector<Item> out;
    for (auto id : ids)
        out.push_back({id, "row " + std::to_string(id)});
    return out;
}

// Each case starts from rows 1 to 5, gives every row a note of its own, then replaces the items. A
// row whose id stays must show its note and keep its DOM node, and a row with a new id must start
// with an empty field.
TEST(UiComponent, KeyedRowsKeepTheirStateWhenReorderedAndFiltered) {
    struct Case {
        char const* name;
        std::vector<std::uint64_t> next;
    };
    for (auto const& c :
         {Case{"reversed", {5, 4, 3, 2, 1}}, Case{"filtered", {2, 4}}, Case{"rotated", {3, 4, 5, 1, 2}},
          Case{"shuffled with new rows", {4, 9, 1, 5, 8}}, Case{"emptied", {}}}) {
        MemoryHost host;
        Items items(items_of({1, 2, 3, 4, 5}));
        host.provide_root(items);
        host.render<List>();
        std::map<std::string, DomId> node_of;
        // Types a different note into each row and remembers its node id under the label, since
        // positions mean nothing after the change.
        for (auto* li : host.find_all("li")) {
            auto label = li->children()[0]->text_content();
            host.type(*li->children()[1], "note for " + label);
            node_of[label] = li->id();
        }
        // The list is replaced from outside any handler, so the host has to settle before the page
        // shows it.
        items.set(items_of(c.next));
        host.settle();

        auto rows = host.find_all("li");
        // An assertion that stops the test, because the loop below indexes `c.next` by the rows
        // found. In the "emptied" case this count is the whole check.
        ASSERT_EQ(rows.size(), c.next.size()) << c.name;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            auto label = "row " + std::to_string(c.next[k]);
            EXPECT_EQ(rows[k]->children()[0]->text_content(), label) << c.name;
            // In "shuffled with new rows" the ids 4, 1 and 5 were there before and keep their
            // notes, while 9 and 8 are new.
            bool kept = node_of.contains(label);
            EXPECT_EQ(rows[k]->children()[1]->value(), kept ? "note for " + label : "")
                << c.name << " " << label;
            if (kept) {
                EXPECT_EQ(rows[k]->id(), node_of[label]) << c.name << ": a kept row is moved, not rebuilt";
            }
        }
    }
}

// ---- a form --------------------------------------------------------------------

Node SignUpForm() {
    auto name = use_signal(std::string());
    auto role = use_signal(std::string("merchant"));
    auto agreed = use_signal(false);
    auto sent = use_signal(std::string("nothing sent"));
    auto on_submit = [=] {
        // Reads the signals when the form is submitted, not when it was rendered. The parentheses
        // are needed: + binds tighter than ?:, so without them the joined string would become the
        // condition.
        sent.set(name.peek() + " as " + role.peek() + (agreed.peek() ? ", agreed" : ", not agreed"));
    };
    // The button below has no handler of its own; its submit type is what makes a click on it
    // reach this one. `prevent_default` is given at registration because the page has to act on it
    // before the handler's turn comes.
    return el("form").on_submit(on_submit, prevent_default)(
        el("input").attr("name", "name").flag("required").value(name.get()).on_input([name](Event const& e) {
            name.set(e.value);
        }),
        el("select")
            .value(role.get())
            .on_change([role](Event const& e) { role.set(e.value); })(
                el("option").attr("value", "merchant")("Merchant"),
                el("option").attr("value", "provider")("Provider")),
        el("input").attr("type", "checkbox").checked(agreed.get()).on_change([agreed](Event const& e) {
            agreed.set(e.checked);
        }),
        el("button").attr("type", "submit")("Create account"), el("p")(sent.get()));
}

// Fills in the three fields by events, submits by the button, and expects the sentence the handler
// built from the signals. A second, direct submit then shows whether the default was prevented.
TEST(UiComponent, FormSubmitReadsTheControlledFieldsAndPreventsTheDefault) {
    MemoryHost host;
    host.render<SignUpForm>();
    EXPECT_EQ(host.find("select")->value(), "merchant");

    host.type(*host.find("input[name=name]"), "Ada");
    host.change(*host.find("select"), "provider");
    host.click(*host.find("input[type=checkbox]"));
    host.click(*host.find_by_role("button", "Create account"));
    EXPECT_EQ(host.find("p")->text_content(), "Ada as provider, agreed");

    // The page applies preventDefault itself, at once.
    EXPECT_EQ(host.find("form")->listener("submit"), 1);
    EXPECT_TRUE(host.submit(*host.find("form")).default_prevented);
}

// ---- a controlled input and an unrelated re-render -------------------------------

Node Composer() {
    auto text = use_signal(std::string());
    // No handler sets this signal: its input goes on rendering the same value while the page shows
    // what was typed over it.
    auto fixed = use_signal(std::string("as rendered"));
    // State that neither field uses, there to make the component render again.
    auto ticks = use_signal(0);
    return el("div")(el("textarea").attr("id", "stored").value(text.get()).on_input([text](Event const& e) {
        text.set(e.value);
    }),
                     el("input").attr("id", "ignored").value(fixed.get()).on_input([](Event const&) {}),
                     el("button").on_click([ticks] { ticks.update([](int& n) { ++n; }); })("Tick"),
                     el("button").on_click([text] { text.set(""); })("Clear"),
                     el("p")("Ticks ", ticks.get()));
}

// Tells apart two reasons to write a field. A render whose value equals the one rendered before
// must leave the page's text alone, even where the two differ; a value that did change must be
// written.
TEST(UiComponent, ControlledInputIsNotResetByAnUnrelatedRender) {
    MemoryHost host;
    host.render<Composer>();
    auto const& stored = *host.find("#stored");
    auto const& ignored = *host.find("#ignored");

    // Taken after the first render, so that only edits caused by the typing would raise it.
    auto edits = host.edit_count();
    host.type(stored, "Hello");
    EXPECT_EQ(host.edit_count(), edits) << "the page already shows what was typed";
    host.type(ignored, "typed over");
    for (int k = 0; k < 2; ++k)
        host.click(*host.find_by_role("button", "Tick"));
    // Proves that both renders took place; without it the two checks below could pass because
    // nothing was drawn.
    EXPECT_TRUE(host.find_by_text("Ticks 2"));
    EXPECT_EQ(stored.value(), "Hello");
    EXPECT_EQ(ignored.value(), "typed over") << "an unchanged rendered value is not written again";

    // A change of the rendered value does reach the page.
    host.click(*host.find_by_role("button", "Clear"));
    // The rendered value went from "Hello" to empty, which counts as a change and reaches the
    // field.
    EXPECT_EQ(stored.value(), "");
}

// ---- typing key by key, focus and blur ----------------------------------------------

// A field that writes back what it stores in its usual form at once, as a
// careless amount field does, and one that keeps what was typed; both
// count their input events, and the log records every blur.
struct Typed {
    Signal<int> inputs{0};
    Signal<std::vector<std::string>> blurs{std::vector<std::string>()};
};

// Rounds to hundredths and prints them: "27" gives 2700 and "27.00", while "2.007" gives 200.7 +
// 0.5, cut to 201, and "2.01". Adding 100 and dropping the first digit pads the cents, so 1
// becomes 101 and then "01". Text without a number counts as 0 and gives "0.00".
std::string with_two_decimals(std::string const& typed) {
    auto hundredths = static_cast<long>(std::strtod(typed.c_str(), nullptr) * 100 + 0.5);
    auto cents = std::to_string(100 + hundredths % 100).substr(1);
    return std::to_string(hundredths / 100) + "." + cents;
}

// Two fields under a block that listens for blur as well. Should a field's blur bubble, the log
// would show "the enclosing block" next to the field's own name.
Node TypingForm() {
    auto const& typed = use_context<Typed>();
    auto amount = use_signal(std::string("0.00"));
    auto note = use_signal(std::string());
    auto counted = [inputs = typed.inputs] { inputs.update([](int& n) { ++n; }); };
    // Returns a handler that logs the given name. It keeps only the pointer, which is enough for
    // the string literals passed here, as they last as long as the program.
    auto blurred = [blurs = typed.blurs](char const* name) {
        return [blurs, name] { blurs.update([&](auto& names) { names.push_back(name); }); };
    };
    return el("div").on_blur(blurred("the enclosing block"))(el("input")
                                                                 .attr("name", "amount")
                                                                 .value(amount.get())
                                                                 .on_input([amount, counted](Event const& e) {
                                                                     counted();
                                                                     // Sets the signal to the rewritten text and not to
                                                                     // the typed one, so the field changes under the
                                                                     // typist: after the key "2" it shows "2.00".
                                                                     amount.set(with_two_decimals(e.value));
                                                                 })
                                                                 .on_blur(blurred("amount")),
                                                             el("textarea")
                                                                 .value(note.get())
                                                                 .on_input([note, counted](Event const& e) {
                                                                     counted();
                                                                     note.set(e.value);
                                                                 })
                                                                 .on_blur(blurred("note")),
                                                             el("button")("Done"), el("p")("Text"));
}

// Runs the same typing once as whole texts and once key by key, and compares what the rewriting
// field ends up with and how many input events came.
TEST(UiComponent, TypingKeyByKeySendsOneInputPerKeyOnWhatTheFieldShows) {
    struct Case {
        MemoryHost::Typing typing;
        char const* amount; // after typing "27"
        int inputs;         // for "27" and "añb"
    };
    // As a whole, "27" is one event and becomes "27.00"; "añb" is the second event. Per key, "2"
    // turns into "2.00", "7" makes it "2.007" and so "2.01". Those two events and three for "añb"
    // make 5, because ñ is one key although it takes two bytes.
    for (auto const& c :
         {Case{MemoryHost::Typing::whole_text, "27.00", 2}, Case{MemoryHost::Typing::per_key, "2.01", 5}}) {
        MemoryHost host;
        Typed typed;
        host.provide_root(typed);
        host.render<TypingForm>();
        host.set_typing(c.typing);
        // Per key, "7" follows the "2.00" the field was rewritten to.
        host.type(*host.find("input"), "27");
        EXPECT_EQ(host.find("input")->value(), c.amount);
        host.type(*host.find("textarea"), "añb");
        EXPECT_EQ(host.find("textarea")->value(), "añb") << "a key is a whole character";
        EXPECT_EQ(typed.inputs.peek(), c.inputs);
        // Typing over a field replaces what it held.
        host.type(*host.find("textarea"), "new");
        EXPECT_EQ(host.find("textarea")->value(), "new");
    }
}

// The log is never cleared, so the expectations that list it in full show a missing blur, a
// doubled one and a wrong order alike.
TEST(UiComponent, TheFocusMovesWithTypingAndClicksAndTheFieldLeftGetsItsBlur) {
    MemoryHost host;
    Typed typed;
    host.provide_root(typed);
    host.render<TypingForm>();
    host.set_typing(MemoryHost::Typing::per_key);
    auto blurs = [&] { return typed.blurs.peek(); };

    // Two separate calls on one field: the second finds the focus already there and must not cause
    // a blur in between.
    host.type(*host.find("input"), "1");
    host.type(*host.find("input"), "2");
    EXPECT_EQ(host.focused(), host.find("input"));
    EXPECT_TRUE(blurs().empty()) << "typing on in the same field";
    host.type(*host.find("textarea"), "a");
    EXPECT_EQ(blurs(), std::vector<std::string>{"amount"}) << "the blur stays on its element";
    host.click(*host.find("textarea"));
    EXPECT_EQ(blurs().size(), 1u) << "a click on the focused field keeps it";
    // The button takes the focus, so the note field, which held it, is the one that logs a blur.
    host.click(*host.find_by_role("button", "Done"));
    EXPECT_EQ(blurs(), (std::vector<std::string>{"amount", "note"}));
    EXPECT_EQ(host.focused(), host.find("button"));
    host.type(*host.find("input"), "3");
    host.click(*host.find("p")); // nothing to focus there
    // A click on plain text takes the focus away without giving it to another element, and the
    // field left still gets its blur.
    EXPECT_EQ(host.focused(), nullptr);
    EXPECT_EQ(blurs(), (std::vector<std::string>{"amount", "note", "amount"}));
    host.type(*host.find("textarea"), "b");
    // Drops the focus with no new element to take it; the field must be told in this case too.
    host.blur();
    EXPECT_EQ(blurs().back(), "note");
    EXPECT_EQ(host.focused(), nullptr);
}

// ---- dialogs that hold the keyboard ---------------------------------------------

// A page with a button that opens a dialog (a field between two buttons and
// a disabled one), from which a second dialog of buttons opens on top; a
// third dialog holds nothing to focus. Escape closes each through its
// cancel event, which the page's own block would log if it bubbled.
struct Dialogs {
    Signal<int> open{0}; // how many of the stacked dialogs are shown
    Signal<bool> empty_open{false};
    Signal<std::vector<std::string>> cancels{std::vector<std::string>()};
};

// Each render builds both stacked dialogs but places them only as far as `open` reaches: 1 shows
// the first, 2 shows both. Opening and closing are thus changes of a signal, and the host has to
// notice the dialogs coming and going.
Node DialogPage() {
    auto const& d = use_context<Dialogs>();
    // `leaves` is the number of stacked dialogs still open after the cancel: 0 for the first, 1
    // for the second, which uncovers the first again.
    auto cancelled = [d](char const* name, int leaves) {
        return [d, name, leaves] {
            d.cancels.update([&](auto& names) { names.push_back(name); });
            d.open.set(leaves);
        };
    };
    // The order of the children matters to the test: a button stands before the field, so focus on
    // "Name" cannot come from simply taking the first element, and the disabled button lies
    // between two Tab stops.
    auto first = el("section")
                     .attr(modal, "true")
                     .on(EventType::cancel,
                         cancelled("first", 0))(el("button")("Help"), el("input").attr("placeholder", "Name"),
                                                el("button").flag("disabled")("Disabled"),
                                                el("button").on_click([d] { d.open.set(2); })("More"));
    auto second = el("section")
                      .attr(modal, "true")
                      .on(EventType::cancel, cancelled("second", 1))(el("button")("Yes"), el("button")("No"));
    return el("div").on(EventType::cancel, cancelled("the page", 0))(
        el("button").on_click([d] { d.open.set(1); })("Open"),
        el("button").on_click([d] { d.empty_open.set(true); })("Open empty"),
        d.open.get() >= 1 ? Node(std::move(first)) : nothing(),
        d.open.get() >= 2 ? Node(std::move(second)) : nothing(),
        d.empty_open.get() ? Node(el("section").attr(modal, "true")(el("p")("Nothing to press")))
                           : nothing());
}

// Follows the focus through opening, tabbing and closing, first with two dialogs on top of each
// other and then with one that has nothing to focus. The steps build on each other: each begins
// where the one before left the focus.
TEST(UiComponent, ADialogHoldsTheKeyboardAndGivesTheFocusBack) {
    MemoryHost host;
    Dialogs d;
    host.provide_root(d);
    host.render<DialogPage>();
    // Names the focused element by its text or, for the input, which has no text, by its
    // placeholder. Gives "nothing" when no element has the focus.
    auto focused = [&] {
        return host.focused()
                   ? host.focused()->text_content() + host.focused()->attribute("placeholder").value_or("")
                   : "nothing";
    };

    host.press("Escape");
    EXPECT_TRUE(d.cancels.peek().empty()) << "no dialog: Escape is nobody's";
    host.press("Tab");
    EXPECT_EQ(focused(), "Open") << "without a dialog Tab goes through the page";

    host.click(*host.find_by_role("button", "Open"));
    EXPECT_EQ(focused(), "Name") << "its first field, before its first button";
    // Round the dialog, past the disabled button, never to the page behind.
    std::vector<std::string> forth, back;
    // The dialog has three stops, so four steps are enough to wrap round and return to the first
    // one reached. From "Name", Tab skips "Disabled" to "More" and wraps to "Help"; going back
    // starts from the "More" reached last.
    for (int k = 0; k < 4; ++k) {
        host.press("Tab");
        forth.push_back(focused());
    }
    EXPECT_EQ(forth, (std::vector<std::string>{"More", "Help", "Name", "More"}));
    for (int k = 0; k < 4; ++k) {
        host.press("Shift+Tab");
        back.push_back(focused());
    }
    EXPECT_EQ(back, (std::vector<std::string>{"Name", "Help", "More", "Name"}));

    // The click moves the focus from "Name" to "More" before the second dialog opens, which is why
    // "More" is where it returns later.
    host.click(*host.find_by_role("button", "More"));
    EXPECT_EQ(focused(), "Yes") << "no field: the first button";
    // Two buttons and two Tabs: the focus goes to "No" and comes round to "Yes". Had it left for
    // the dialog below, another name would show.
    host.press("Tab");
    host.press("Tab");
    EXPECT_EQ(focused(), "Yes") << "the dialog on top holds the keyboard";
    host.press("Escape");
    // A single entry: neither the first dialog nor the page logged this Escape.
    EXPECT_EQ(d.cancels.peek(), std::vector<std::string>{"second"}) << "the cancel does not bubble";
    EXPECT_EQ(focused(), "More") << "back to what opened it";
    // Now the first dialog is on top, and its handler brings `open` from 1 to 0.
    host.press("Escape");
    EXPECT_EQ(d.open.peek(), 0);
    EXPECT_EQ(focused(), "Open");

    host.press("Tab");
    EXPECT_EQ(focused(), "Open empty");
    host.click(*host.find_by_role("button", "Open empty"));
    EXPECT_EQ(host.focused(), nullptr) << "a dialog with nothing to focus leaves the page's button";
    // Even with no stop inside the dialog, Tab must not reach the buttons of the page behind it.
    host.press("Tab");
    EXPECT_EQ(host.focused(), nullptr);
    // This dialog has no cancel handler, so the test closes it through its signal. The focus then
    // goes back to the button that opened it.
    d.empty_open.set(false);
    host.settle();
    EXPECT_EQ(focused(), "Open empty");
}

// ---- row actions and double clicks --------------------------------------------------

// Rows whose Delete acts at once, and a plain counter button beside them.
struct RowsLog {
    // Kept outside the component, so the test can read what was deleted after the row itself is
    // gone.
    Signal<std::vector<std::string>> deleted{std::vector<std::string>()};
    Signal<int> presses{0};
};

// Deleting changes the component's own list, and the next render draws the remaining cards, the
// following one moving up into the free place. Each handler captures the name by value, since it
// outlives the loop that made it.
Node DeletableRows() {
    auto const& log = use_context<RowsLog>();
    auto rows = use_signal(std::vector<std::string>{"Boxes", "Photos", "Labels"});
    std::vector<Node> cards;
    for (auto const& name : rows.get())
        cards.push_back(el("div").key(name)(
            el("p")(name),
            el("button").attr("aria-label", "Delete " + name).on_single_click([rows, log, name] {
                log.deleted.update([&](auto& names) { names.push_back(name); });
                // Looks the row up by name and not by position, as positions shift with every
                // deletion.
                rows.update([&](auto& names) { std::erase(names, name); });
            })("Delete")));
    return el("div")(fragment(std::move(cards)), el("button").on_click([presses = log.presses] {
        presses.update([](int& n) { ++n; });
    })("Press"));
}

// Plays a double click whose first half removes the row under the pointer. The second half then
// lands on another row's Delete, which must not act on it.
TEST(UiComponent, ARowActionTakesOnlyTheFirstClickOfADoubleClick) {
    MemoryHost host;
    RowsLog log;
    host.provide_root(log);
    host.render<DeletableRows>();

    // The first click removes its row; the second lands on the row that
    // moved into its place.
    host.click(*host.find_by_role("button", "Delete Boxes"), 1);
    // The number is the click's place in its series, so this is the second half of a double click
    // and `on_single_click` leaves it out, although this button has not been clicked before.
    host.click(*host.find_by_role("button", "Delete Photos"), 2);
    EXPECT_EQ(log.deleted.peek(), std::vector<std::string>{"Boxes"});
    EXPECT_NE(host.find_by_text("Photos"), nullptr);
    // A triple click's third as well; a later single click acts.
    host.click(*host.find_by_role("button", "Delete Photos"), 3);
    // A click that starts a new series acts again, so the earlier ones did not leave the button
    // dead.
    host.click(*host.find_by_role("button", "Delete Photos"), 1);
    EXPECT_EQ(log.deleted.peek(), (std::vector<std::string>{"Boxes", "Photos"}));

    // Other controls take every click.
    host.click(*host.find_by_role("button", "Press"), 1);
    host.click(*host.find_by_role("button", "Press"), 2);
    // The button uses plain `on_click`, which runs for the first and the second click of a series
    // alike.
    EXPECT_EQ(log.presses.peek(), 2);
}

// ---- long texts -----------------------------------------------------------------------

struct LongFieldLog {
    // Holds the complete text the handler received, by which the test checks that a field is put
    // together correctly from small changes.
    Signal<std::string> seen{std::string()}; // what the handler got last
    Signal<int> inputs{0};
};

// Starts with 10000 characters, so that sending the whole value for every key would be costly. The
// handler does not see how the text travelled: its event carries the full value.
Node LongField() {
    auto const& log = use_context<LongFieldLog>();
    auto text = use_signal(std::string(10000, 'a'));
    return el("div")(el("textarea").value(text.get()).on_input([text, log](Event const& event) {
        text.set(event.value);
        log.seen.set(event.value);
        log.inputs.update([](int& n) { ++n; });
    }),
                     el("button").on_click([text] { text.set("cleared"); })("Clear"));
}

// Types at the end of a long field, then sends the page's messages by hand to cover three
// outcomes: a change that is applied, a late one that is dropped, and one that does not fit and is
// refused.
TEST(UiComponent, AKeyInALongFieldTravelsAsWhatItChanged) {
    MemoryHost host;
    LongFieldLog log;
    host.provide_root(log);
    host.render<LongField>();
    auto const& field = *host.find("textarea");
    auto const edits = host.edit_count();
    host.type_at_end(field, "xñ\xf0\x9f\x98\x80z");
    EXPECT_EQ(log.seen.peek(), std::string(10000, 'a') + "xñ\xf0\x9f\x98\x80z");
    // Four characters make four events, although the second takes two bytes in UTF-8 and the third
    // takes four.
    EXPECT_EQ(log.inputs.peek(), 4);
    EXPECT_EQ(host.edit_count(), edits) << "nothing is written back to the field";

    // The page's message for one more key carries that key, not the field.
    auto const id = std::to_string(field.id());
    // The change takes one character off the start and puts "B" there. The handler still gets the
    // full text: "B", the 9999 letters left and the four characters typed before.
    ASSERT_TRUE(host.runtime().dispatch_json(
        R"({"id":)" + id +
        R"(,"type":"input","writes":1,"change":{"start":0,"removed":1,"end":10004,"text":"B"}})"));
    host.settle();
    EXPECT_EQ(log.seen.peek(), "B" + std::string(9999, 'a') + "xñ\xf0\x9f\x98\x80z");

    // A key typed before the page applied a value the program set follows
    // the old value: dropped, the field showing the new value next.
    host.click(*host.find_by_role("button", "Clear"));
    EXPECT_EQ(field.value(), "cleared");
    // Taken after the clearing, so the check below shows whether the late key reached the handler.
    auto const inputs = log.inputs.peek();
    // Carries the same `writes` as the message before the clearing, which marks it as late. It is
    // accepted, so the call returns true, but the handler does not run.
    ASSERT_TRUE(host.runtime().dispatch_json(
        R"({"id":)" + id +
        R"(,"type":"input","writes":1,"change":{"start":10006,"removed":0,"end":0,"text":"q"}})"));
    host.settle();
    EXPECT_EQ(log.inputs.peek(), inputs);
    // Typing goes on from "cleared", which shows that the dropped key left nothing behind on
    // either side.
    host.type_at_end(field, "!");
    EXPECT_EQ(log.seen.peek(), "cleared!");

    // A change that does not fit is refused, and the program's value goes to
    // the page again.
    auto refused = host.runtime().dispatch_json(
        R"({"id":)" + id +
        R"(,"type":"input","writes":2,"change":{"start":50,"removed":0,"end":0,"text":"q"}})");
    // The `writes` value is no longer the late one, so the position itself is judged: 50 lies past
    // the end of the eight characters of "cleared!". Unlike the late key, this message makes the
    // call return false.
    EXPECT_FALSE(refused);
    host.settle();
    // The field's value did not change in the program, yet it is sent again, because the page's
    // text can no longer be relied on to match it.
    EXPECT_NE(host.last_batch().find("cleared!"), std::string::npos);
    host.type_at_end(field, "?");
    EXPECT_EQ(log.seen.peek(), "cleared!?");
}

// ---- contexts -------------------------------------------------------------------

struct Theme {
    std::string name;
};

// Takes whichever theme its place in the tree offers and provides none itself, so the same
// component can be rendered under different providers.
Node ThemeLabel() {
    return el("span")(use_context<Theme>().name);
}

// Provides its theme to what it renders below, here the label, and so hides a theme provided at
// the root.
Node DarkPanel() {
    use_context_provider<Theme>([] { return Theme{"dark"}; });
    return el("div")(component<ThemeLabel>());
}

// Both hosts provide "light" at the root. The first shows that it reaches the label when nothing
// lies between; the second shows that the panel's "dark" wins because it is nearer.
TEST(UiComponent, ContextIsTheNearestProvidedAbove) {
    MemoryHost root_only;
    root_only.provide_root(Theme{"light"});
    root_only.render<ThemeLabel>();
    EXPECT_EQ(root_only.html(), "<span>light</span>");

    MemoryHost nested;
    nested.provide_root(Theme{"light"});
    nested.render<DarkPanel>();
    EXPECT_EQ(nested.html(), "<div><span>dark</span></div>");
}

// EXPECT_DEATH runs the block in a child process, so the fatal error does not end the test
// program. The pattern asks for the component and the context type in the message and leaves room
// for qualified names before each.
TEST(UiComponentDeathTest, MissingContextNamesTheComponentAndTheType) {
    EXPECT_DEATH(
        {
            MemoryHost host;
            host.render<ThemeLabel>();
        },
        "component .*ThemeLabel needs the context .*Theme");
}

// ---- an action coroutine ------------------------------------------------------

struct Probe {
    // Empty until LogView has rendered, so the test may use the handle only after the mount.
    std::optional<Coroutine<std::string>> log;
};

// Draws nothing; it exists to carry the handle out to the test. The probe is a shared pointer, so
// the object written here is the one the test holds.
Node LogView() {
    // The coroutine's handle is a context of everything below.
    use_context<std::shared_ptr<Probe>>()->log = use_context<Coroutine<std::string>>();
    return nothing();
}

// Pairs a coroutine that appends lines with a render that lists them. Its signal is captured by
// the closure, which `use_coroutine` keeps for as long as the task runs.
Node Log() {
    auto lines = use_signal(std::vector<std::string>());
    use_coroutine<std::string>([lines](Actions<std::string> actions) -> asio::awaitable<void> {
        // Takes the next action only after the previous one is finished, so the lines keep the
        // order of sending. An empty result ends the loop, and "stop" ends the coroutine without
        // adding a line.
        while (auto action = co_await actions.next()) {
            if (*action == "stop") co_return;
            co_await sleep_for(10ms); // handled one at a time, however long each takes
            lines.update([&](auto& all) { all.push_back(*action); });
        }
    });
    std::vector<Node> items;
    for (auto const& line : lines.get())
        items.push_back(el("li")(line));
    return el("div")(el("ul")(std::move(items)), component<LogView>());
}

// Sends actions at three moments: before the coroutine has started, while it is busy, and after it
// has ended. The first two kinds must all be handled in order; the last must be refused.
TEST(UiComponent, ActionCoroutineHandlesActionsInOrderAndDropsThemAfterItEnded) {
    MemoryHost host;
    auto probe = std::make_shared<Probe>();
    host.provide_root(probe);
    host.runtime().mount(component<Log>());
    // Sent before the body first ran: queued, not lost.
    EXPECT_TRUE(probe->log->send("first"));
    EXPECT_TRUE(probe->log->send("second"));
    // Stops in the middle of the 10 ms wait for "first", so "third" arrives while the coroutine is
    // busy and "second" is still queued.
    host.advance(5ms);
    EXPECT_TRUE(probe->log->send("third"));
    // Three actions of 10 ms each need about 30 ms; a second leaves ample room for all of them.
    host.advance(1s);
    EXPECT_EQ(host.html(), "<div><ul><li>first</li><li>second</li><li>third</li></ul></div>");

    EXPECT_TRUE(probe->log->send("stop"));
    host.settle();
    // The coroutine returned on "stop", so `send` reports false, and the count below confirms that
    // no line was added later.
    EXPECT_FALSE(probe->log->send("late"));
    host.advance(1s);
    EXPECT_EQ(host.find_all("li").size(), 3u);
}

// ---- a task of an unmounted component ---------------------------------------------

struct LoaderProps {
    // Both loaders write only here, which makes a write after unmounting visible: the signal and
    // the paragraph that shows it are still there to look at.
    Signal<std::string> result; // the parent's: it outlives the loader
    asio::thread_pool* pool;
    std::latch* release;
    bool operator==(LoaderProps const&) const = default;
};

// Waits on the host's clock only and needs neither the pool nor the latch. The closure copies the
// signal, as the props are just a reference into this render.
Node TimerLoader(LoaderProps const& props) {
    use_task([result = props.result]() -> asio::awaitable<void> {
        co_await sleep_for(1s);
        result.set("written by the timer task");
    });
    return el("p")("loading");
}

// Splits the work in two: the query runs on the pool, and the write to the signal comes after the
// `co_await`, back in the UI task.
Node PoolLoader(LoaderProps const& props) {
    use_task([props]() -> asio::awaitable<void> {
        // Captures the latch alone, so the pool thread has no access to the signal. The closure
        // gets a name before the `co_await` for the reason given in Ui.h about temporaries there.
        auto query = [release = props.release] {
            // Blocks the pool's thread until the test opens the latch, which lets the test choose
            // whether the query ends before or after the component leaves.
            release->wait();
            return std::string("written by the pool task");
        };
        auto text = co_await run_on(props.pool->get_executor(), std::move(query));
        props.result.set(text);
    });
    return el("p")("loading");
}

// Takes the loader as a template argument, so both kinds are mounted and removed in the same way.
// "Leave" puts nothing in the loader's place, which unmounts it, while the parent goes on showing
// the result.
template <auto Loader> Node LoaderParent(LoaderProps const& props) {
    auto shown = use_signal(true);
    return el("div")(shown.get() ? component<Loader>(props) : nothing(),
                     el("button").on_click([shown] { shown.set(false); })("Leave"),
                     el("p")(props.result.get()));
}

// Unmounts each loader while its task is waiting, then lets the awaited time or work finish.
// Either way the parent's signal must keep its first value.
TEST(UiComponent, TaskOfAnUnmountedComponentNeverWritesItsSignal) {
    asio::thread_pool pool(1);
    {
        MemoryHost host;
        Signal<std::string> result(std::string("empty"));
        std::latch release(1);
        host.render<LoaderParent<TimerLoader>>({.result = result, .pool = &pool, .release = &release});
        // Half of the task's one second passes before the component leaves; the two seconds after
        // that go well past the moment when it would have written.
        host.advance(500ms);
        host.click(*host.find_by_role("button", "Leave"));
        host.advance(2s);
        EXPECT_EQ(result.peek(), "empty");
    }
    {
        MemoryHost host;
        Signal<std::string> result(std::string("empty"));
        // Starts at 1, so the query stays blocked until `count_down` below.
        std::latch release(1);
        host.render<LoaderParent<PoolLoader>>({.result = result, .pool = &pool, .release = &release});
        host.click(*host.find_by_role("button", "Leave"));
        release.count_down(); // the query finishes after the page was left
        // Waits for the pool's work to end, so the latch has to be opened first. After that,
        // settling runs whatever the pool sent back to the UI, and the signal must still be
        // untouched.
        pool.join();
        host.settle();
        EXPECT_EQ(result.peek(), "empty");
        EXPECT_TRUE(host.find_by_text("empty"));
    }
}

// The counterpart of the test above: with the component still mounted, the result of the pool work
// does reach the signal and the page.
TEST(UiComponent, TaskOfAMountedComponentResumesOnTheUiThreadAfterPoolWork) {
    asio::thread_pool pool(1);
    MemoryHost host;
    Signal<std::string> result(std::string("empty"));
    // A count of 0 is open from the start, so the query does not wait.
    std::latch release(0);
    host.render<LoaderParent<PoolLoader>>({.result = result, .pool = &pool, .release = &release});
    // The pool works in real time and not on the host's clock, so the host runs until the signal
    // changes instead of advancing by a fixed amount.
    ASSERT_TRUE(host.run_until([&] { return result.peek() != "empty"; }));
    EXPECT_TRUE(host.find_by_text("written by the pool task"));
}

// ---- service strings stay text --------------------------------------------------

struct ProfileProps {
    std::string name;
    std::string avatar;
    bool operator==(ProfileProps const&) const = default;
};

// Puts the same strings in the places that treat them differently: the name in attributes and in
// text, the avatar in two attributes that hold a URL.
Node Profile(ProfileProps const& props) {
    return el("div")(el("img").attr("src", props.avatar).attr("alt", props.name), el("p")(props.name),
                     el("a").attr("href", props.avatar).attr("title", props.name)("Avatar"));
}

// The name holds a tag, quotes and an ampersand, and the avatar is a script URL. The name must
// come out unchanged as text and as an attribute; the URL must not come out at all.
TEST(UiComponent, MarkupInServiceStringsIsShownAsText) {
    MemoryHost host;
    std::string name = R"x(<img src=x onerror="alert(1)"> & "friends")x";
    host.render<Profile>({.name = name, .avatar = "javascript:alert(1)"});
    // One image is the component's own; a second would mean that the name had been read as markup.
    EXPECT_EQ(host.find_all("img").size(), 1u);
    EXPECT_EQ(host.find_by_text(name), host.find("p"));
    EXPECT_EQ(host.find("a")->attribute("title"), name);
    EXPECT_FALSE(host.find("img")->attribute("src")) << "an unsafe URL is dropped";
    EXPECT_FALSE(host.find("a")->attribute("href"));
    // Quotes are escaped inside attributes, where they would end the value, but stay as they are
    // in text; angle brackets and ampersands are escaped in both. The dropped URLs leave no empty
    // `src` or `href` behind.
    EXPECT_EQ(host.html(),
              "<div><img alt=\"&lt;img src=x onerror=&quot;alert(1)&quot;&gt; &amp; &quot;friends&quot;\">"
              "<p>&lt;img src=x onerror=\"alert(1)\"&gt; &amp; \"friends\"</p>"
              "<a title=\"&lt;img src=x onerror=&quot;alert(1)&quot;&gt; &amp; "
              "&quot;friends&quot;\">Avatar</a></div>");
}

} // namespace
