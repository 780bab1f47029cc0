#include "DemoTree.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ui/Icon.h"
#include "ui/Stylesheet.h"
#include "ui/Ui.h"

namespace storvane::demo {

using namespace ui;

namespace {

// A service string that a host which wrote markup would turn into elements
// (and run the handler of).
constexpr char const* markup_looking = R"(<img src=x onerror="window.injected=1"><b>bold</b> & <i>more</i>)";

Node CounterButton() {
    auto count = use_signal(0);
    int shown = count.get();
    use_effect([shown] {
        if (shown > 0) {
            std::printf("count %d\n", shown);
            std::fflush(stdout);
        }
    });
    return el("button")
        .cls("h-32 bg-moss text-2xl font-semibold text-cream")
        .attr("type", "button")
        .on_click([count] { count.update([](int& n) { ++n; }); })("Count: ", shown);
}

Node NameField() {
    auto name = use_signal(std::string());
    return el("section").cls("space-y-2")(
        el("label").cls("block text-sm font-medium").attr("for", "demo-name")("Your name"),
        el("div").cls("flex gap-2")(el("input")
                                        .cls("flex-1 rounded-lg border border-ink/20 px-3 py-2")
                                        .attr("id", "demo-name")
                                        .attr("type", "text")
                                        .value(name.get())
                                        .on_input([name](Event const& e) { name.set(e.value); }),
                                    el("button")
                                        .cls("rounded-lg border border-ink/20 px-3 py-2 text-sm")
                                        .attr("type", "button")
                                        .on_click([name] { name.set(std::string()); })("Clear")),
        el("p").cls("text-sm").attr("id", "demo-greeting")(name.get().empty() ? std::string("Nobody yet")
                                                                              : "Hello, " + name.get()));
}

Node SignupForm() {
    auto email = use_signal(std::string());
    auto remember = use_signal(false);
    auto sent = use_signal(std::optional<std::string>());
    return el("form")
        .cls("space-y-2")
        .attr("id", "demo-form")
        .on_submit(
            [email, remember, sent] { sent.set(email.peek() + (remember.peek() ? " (remembered)" : "")); },
            prevent_default)(
            el("label").cls("block text-sm font-medium").attr("for", "demo-email")("E-mail"),
            el("input")
                .cls("w-full rounded-lg border border-ink/20 px-3 py-2")
                .attr("id", "demo-email")
                .attr("type", "email")
                .flag("required")
                .value(email.get())
                .on_input([email](Event const& e) { email.set(e.value); }),
            el("label").cls("flex items-center gap-2 text-sm")(
                el("input")
                    .attr("id", "demo-remember")
                    .attr("type", "checkbox")
                    .checked(remember.get())
                    .on_change([remember](Event const& e) { remember.set(e.checked); }),
                "Remember me"),
            el("button").cls("rounded-lg bg-ink px-4 py-2 text-sm text-cream").attr("type", "submit")("Send"),
            el("p").cls("text-sm").attr("id", "demo-sent")(sent.get() ? "Sent: " + *sent.get()
                                                                      : std::string("Not sent yet")));
}

Node PropagationCard() {
    auto card = use_signal(0);
    auto inner = use_signal(0);
    return el("div")
        .cls("rounded-xl border border-ink/10 bg-white p-4")
        .attr("id", "demo-card")
        .on_click([card] { card.update([](int& n) { ++n; }); })(
            el("p").cls("text-sm").attr("id", "demo-card-count")("Card clicks: ", card.get(),
                                                                 ", inner clicks: ", inner.get()),
            el("button")
                .cls("mt-2 rounded-lg border border-ink/20 px-3 py-1 text-sm")
                .attr("type", "button")
                .on_click([inner] { inner.update([](int& n) { ++n; }); }, stop_propagation)("Inner"));
}

// A short scrolling list that follows its end like a chat, and a button
// that adds a line to it.
Node ChatLog() {
    auto lines = use_signal(20);
    std::vector<Node> shown;
    for (int k = 1; k <= lines.get(); ++k)
        shown.push_back(el("p").cls("py-1 text-sm").key(std::to_string(k))("Line ", k));
    return el("div").cls("space-y-2")(
        el("div")
            .cls("h-32 overflow-y-auto rounded-xl border border-ink/10 bg-white px-3")
            .attr("id", "demo-chat")
            .flag(follow_end)(std::move(shown)),
        el("button")
            .cls("rounded-lg border border-ink/20 px-3 py-1 text-sm")
            .attr("type", "button")
            .on_click([lines] { lines.update([](int& n) { ++n; }); })("Add line"));
}

// A long list drawn near its view only: ten thousand rows "Item 0".."Item
// 9999" of one height in a box of 16rem, a button that adds a row above them
// ("Item -1", "Item -2", ...) and a line saying which row was opened last.
struct WindowRowProps {
    int number = 0;
    Signal<std::optional<int>> opened;
    bool operator==(WindowRowProps const&) const = default;
};

Node WindowRow(WindowRowProps const& props) {
    return el("div").cls("h-10 border-b border-ink/10")(
        el("button")
            .cls("block h-full w-full px-3 text-left text-sm focus:bg-moss")
            .attr("type", "button")
            .on_click([opened = props.opened, number = props.number] { opened.set(number); })("Item ",
                                                                                              props.number));
}

Node LongList() {
    auto added = use_signal(0);
    auto opened = use_signal(std::optional<int>());
    std::vector<WindowRowProps> rows;
    rows.reserve(10'000 + static_cast<std::size_t>(added.get()));
    for (int k = added.get(); k > 0; --k)
        rows.push_back({.number = -k, .opened = opened});
    for (int k = 0; k < 10'000; ++k)
        rows.push_back({.number = k, .opened = opened});
    return el("div").cls("space-y-2")(
        el("div")
            .cls("h-64 overflow-y-auto rounded-xl border border-ink/10 bg-white")
            .attr("id", "demo-window")(
                windowed_list<WindowRow>({.label = "Items", .row_height = 40}, std::move(rows),
                                         [](WindowRowProps const& row) { return row.number; })),
        el("button")
            .cls("rounded-lg border border-ink/20 px-3 py-1 text-sm")
            .attr("type", "button")
            .on_click([added] { added.update([](int& n) { ++n; }); })("Add item at top"),
        el("p").cls("text-sm").attr("id", "demo-opened")(
            opened.get() ? "Opened Item " + std::to_string(*opened.get()) : std::string("Nothing opened")));
}

void say(std::string const& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A dialog that holds the keyboard, opened by the button in the window's
// bottom right corner (moss while it has the focus), with two buttons. It
// prints each opening ("dialog opened N"), each time the opener loses the
// focus ("dialog opener left N"), each press of its buttons ("dialog
// pressed N: One") and its closing by Escape ("dialog closed N").
Node KeyboardDialog() {
    auto open = use_signal(false);
    auto openings = use_signal(0);
    auto presses = use_signal(0);
    auto leaves = use_signal(0);
    auto closings = use_signal(0);
    auto press = [presses](char const* name) {
        return [presses, name] {
            presses.update([](int& n) { ++n; });
            say("dialog pressed " + std::to_string(presses.peek()) + ": " + name);
        };
    };
    return fragment(
        el("button")
            .cls("fixed bottom-0 right-0 h-16 w-32 bg-ink text-sm text-cream outline-none focus:bg-moss")
            .attr("type", "button")
            .attr("id", "demo-dialog-open")
            .on_blur([leaves] {
                leaves.update([](int& n) { ++n; });
                say("dialog opener left " + std::to_string(leaves.peek()));
            })
            .on_click([open, openings] {
                open.set(true);
                openings.update([](int& n) { ++n; });
                say("dialog opened " + std::to_string(openings.peek()));
            })("Dialog"),
        open.get() ? Node(el("div").cls("fixed inset-0 flex items-center justify-center bg-ink/30")(
                         el("section")
                             .cls("flex gap-3 rounded-xl bg-white p-6")
                             .attr("role", "dialog")
                             .attr(modal, "true")
                             .on(EventType::cancel,
                                 [open, closings] {
                                     open.set(false);
                                     closings.update([](int& n) { ++n; });
                                     say("dialog closed " + std::to_string(closings.peek()));
                                 })(el("button")
                                        .cls("rounded-lg border border-ink/20 px-3 py-1 text-sm")
                                        .attr("type", "button")
                                        .on_click(press("One"))("One"),
                                    el("button")
                                        .cls("rounded-lg border border-ink/20 px-3 py-1 text-sm")
                                        .attr("type", "button")
                                        .on_click(press("Two"))("Two"))))
                   : nothing());
}

} // namespace

Node DemoTree() {
    return fragment(stylesheet_link(),
                    el("main").cls("min-h-screen bg-cream text-ink font-sans")(
                        el("div").cls("grid grid-cols-2")(
                            component<CounterButton>(),
                            el("a")
                                .cls("flex h-32 items-center justify-center bg-ink text-lg text-cream")
                                .attr("href", "elsewhere.html")("Leave the page")),
                        el("div").cls("mx-auto max-w-xl space-y-8 p-8")(
                            component<NameField>(), component<SignupForm>(),
                            el("p").cls("text-sm").attr("id", "demo-service-text")(markup_looking),
                            el("p")
                                .cls("flex items-center gap-2 text-sm")
                                .attr("id", "demo-icon")(icon("bell", 24, "text-moss"), "Notifications"),
                            component<PropagationCard>(), component<ChatLog>(), component<LongList>()),
                        component<KeyboardDialog>()));
}

} // namespace storvane::demo
