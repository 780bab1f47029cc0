// The diff: keyed identity, props comparison, hooks, and the edits it sends.

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane::ui;

namespace {

// ---- random keyed lists of rows of every shape ------------------------------------

struct Shaped {
    std::uint64_t id;
    int shape; // 0 one element, 1 a fragment of two, 2 nothing, 3 a nested component, 4 text
    bool operator==(Shaped const&) const = default;
};
using Rows = Signal<std::vector<Shaped>>;

int serial = 0;

struct LeafProps {
    std::string text;
    bool operator==(LeafProps const&) const = default;
};
Node Leaf(LeafProps const& props) {
    return el("li")(props.text);
}

Node ShapedRow(Shaped const& row) {
    int mark = use_once([] { return ++serial; });
    auto name = std::to_string(row.id) + "#" + std::to_string(mark);
    switch (row.shape) {
    case 0:
        return el("li")(name);
    case 1:
        return fragment(el("li")(name + ".a"), el("li")(name + ".b"));
    case 2:
        return nothing();
    case 3:
        return component<Leaf>({.text = name + ".n"});
    default:
        return text(name + ".t");
    }
}

Node ShapedList() {
    std::vector<Node> rows;
    for (auto const& row : use_context<Rows>().get())
        rows.push_back(component<ShapedRow>(row).key(row.id));
    return el("ul")(el("li")("head"), std::move(rows), el("li")("tail"));
}

std::vector<std::string> suffixes(int shape) {
    switch (shape) {
    case 0:
        return {""};
    case 1:
        return {".a", ".b"};
    case 2:
        return {};
    case 3:
        return {".n"};
    default:
        return {".t"};
    }
}

// Where "<id>#" stands as a whole number (not the tail of a longer one).
std::string::size_type find_id(std::string const& text, std::string const& needle) {
    auto at = text.find(needle);
    while (at != std::string::npos && at > 0 && std::isdigit(static_cast<unsigned char>(text[at - 1])))
        at = text.find(needle, at + 1);
    return at;
}

TEST(UiReconcile, RandomKeyedUpdatesMatchTheListAndKeepEachRowsInstance) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 random(seed);
        MemoryHost host;
        Rows rows(std::vector<Shaped>{});
        host.provide_root(rows);
        host.render<ShapedList>();
        std::map<std::uint64_t, std::string> mark_of; // id -> "#mark" of its instance
        std::uint64_t next_id = 1;
        for (int round = 0; round < 150; ++round) {
            std::vector<Shaped> next;
            for (auto const& row : rows.peek())
                if (random() % 4 != 0)
                    next.push_back({row.id, random() % 5 == 0 ? static_cast<int>(random() % 5) : row.shape});
            for (auto k = random() % 4; k > 0; --k)
                next.insert(next.begin() + static_cast<long>(random() % (next.size() + 1)),
                            {next_id++, static_cast<int>(random() % 5)});
            if (random() % 2)
                std::shuffle(next.begin(), next.end(), random);
            else if (next.size() > 2)
                std::swap(next[random() % next.size()], next[random() % next.size()]);
            rows.set(next);
            host.settle();

            std::string expected = "<ul><li>head</li>";
            std::map<std::uint64_t, std::string> kept;
            for (auto const& row : next) {
                auto found = mark_of.find(row.id);
                auto mark = found != mark_of.end() ? found->second : "";
                kept[row.id] = mark;
                for (auto const& suffix : suffixes(row.shape)) {
                    bool bare = row.shape == 4;
                    expected += bare ? "" : "<li>";
                    expected += std::to_string(row.id) + (mark.empty() ? "#?" : mark) + suffix;
                    expected += bare ? "" : "</li>";
                }
            }
            expected += "<li>tail</li></ul>";
            // New rows' marks are not known before; read them from the page.
            auto html = host.html();
            for (auto& [id, mark] : kept) {
                if (!mark.empty()) continue;
                auto at = find_id(html, std::to_string(id) + "#");
                if (at == std::string::npos) continue; // a row that renders nothing shows no mark
                auto start = html.find('#', at);
                auto end = html.find_first_not_of("0123456789", start + 1);
                mark = html.substr(start, end - start);
                auto unknown = std::to_string(id) + "#?";
                for (std::string::size_type pos; (pos = find_id(expected, unknown)) != std::string::npos;)
                    expected.replace(pos, unknown.size(), std::to_string(id) + mark);
            }
            ASSERT_EQ(html, expected) << "seed " << seed << " round " << round;
            mark_of = kept;
        }
    }
}

// Each row's id, suffix and instance mark as the page shows them, in order.
struct Shown {
    std::uint64_t id;
    std::string mark;
    std::string suffix;
};

std::vector<Shown> shown_rows(std::string const& html) {
    std::vector<Shown> out;
    for (std::size_t at = 0; at < html.size();) {
        if (!std::isdigit(static_cast<unsigned char>(html[at]))) {
            ++at;
            continue;
        }
        auto hash = html.find_first_not_of("0123456789", at);
        if (hash == std::string::npos || html[hash] != '#') {
            at = hash == std::string::npos ? html.size() : hash;
            continue;
        }
        auto mark_end = html.find_first_not_of("0123456789", hash + 1);
        Shown row{std::stoull(html.substr(at, hash - at)), html.substr(hash + 1, mark_end - hash - 1), ""};
        if (mark_end < html.size() && html[mark_end] == '.') row.suffix = html.substr(mark_end, 2);
        out.push_back(row);
        at = mark_end + row.suffix.size();
    }
    return out;
}

TEST(UiReconcile, ReorderingsKeepEachRowsInstanceAndMoveOnlyWhatMoved) {
    // Rows 1..8 of every shape, those that render nothing among them.
    std::vector<Shaped> const start{{1, 2}, {2, 0}, {3, 1}, {4, 3}, {5, 4}, {6, 0}, {7, 1}, {8, 2}};
    using Order = std::vector<Shaped>;
    struct Case {
        char const* name;
        Order next;
        long edits; // the edits the change sends, -1 where any number will do
    };
    auto rows_of = [&](std::initializer_list<std::uint64_t> ids) {
        Order out;
        for (auto id : ids)
            out.push_back(*std::ranges::find(start, id, &Shaped::id));
        return out;
    };
    std::vector<Case> const cases{
        {"last to the front (renders nothing)", rows_of({8, 1, 2, 3, 4, 5, 6, 7}), 0},
        {"one to the front", rows_of({7, 1, 2, 3, 4, 5, 6, 8}), 2},
        {"one from the middle to the front", rows_of({4, 1, 2, 3, 5, 6, 7, 8}), 1},
        {"first to the back", rows_of({2, 3, 4, 5, 6, 7, 8, 1}), 0},
        {"one to the back", rows_of({1, 3, 4, 5, 6, 7, 8, 2}), 1},
        {"one from the middle to the back", rows_of({1, 2, 4, 5, 6, 7, 8, 3}), 2},
        {"to the front behind a row that renders nothing", rows_of({1, 6, 2, 3, 4, 5, 7, 8}), 1},
        {"swap of the ends", rows_of({8, 2, 3, 4, 5, 6, 7, 1}), -1},
        {"swap of neighbours", rows_of({1, 2, 4, 3, 5, 6, 7, 8}), -1},
        {"swap in the middle", rows_of({1, 2, 6, 4, 5, 3, 7, 8}), -1},
        {"reversed", rows_of({8, 7, 6, 5, 4, 3, 2, 1}), -1},
        {"rotated by three", rows_of({4, 5, 6, 7, 8, 1, 2, 3}), -1},
        {"first removed", rows_of({2, 3, 4, 5, 6, 7, 8}), 0},
        {"one removed", rows_of({1, 2, 3, 5, 6, 7, 8}), 1},
        {"last two removed", rows_of({1, 2, 3, 4, 5, 6}), 2},
        {"moved and one removed", rows_of({6, 1, 2, 3, 5, 7, 8}), 2},
        {"inserted at the front",
         [&] {
             auto out = start;
             out.insert(out.begin(), {20, 0});
             return out;
         }(),
         4},
        {"inserted in the middle",
         [&] {
             auto out = start;
             out.insert(out.begin() + 4, {20, 1});
             return out;
         }(),
         8},
        {"inserted at the end",
         [&] {
             auto out = start;
             out.push_back({20, 4});
             return out;
         }(),
         2},
        {"moved to the front with a new shape",
         [&] {
             auto out = rows_of({5, 1, 2, 3, 4, 6, 7, 8});
             out[0].shape = 0;
             return out;
         }(),
         -1},
        {"all removed", {}, -1},
        {"a key twice", rows_of({1, 2, 3, 3, 4, 5, 6, 7, 8}), -1},
    };
    for (auto const& c : cases) {
        MemoryHost host;
        Rows rows(start);
        host.provide_root(rows);
        host.render<ShapedList>();
        std::map<std::uint64_t, std::string> mark_of;
        for (auto const& row : shown_rows(host.html()))
            mark_of[row.id] = row.mark;

        auto const before = host.edit_count();
        rows.set(c.next);
        host.settle();

        std::vector<Shown> expected;
        for (auto const& row : c.next)
            for (auto const& suffix : suffixes(row.shape))
                expected.push_back({row.id, "", suffix});
        auto const shown = shown_rows(host.html());
        ASSERT_EQ(shown.size(), expected.size()) << c.name << ": " << host.html();
        bool const doubled = std::string_view(c.name) == "a key twice";
        for (std::size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(shown[k].id, expected[k].id) << c.name << " at " << k;
            EXPECT_EQ(shown[k].suffix, expected[k].suffix) << c.name << " at " << k;
            auto const kept = mark_of.find(shown[k].id);
            // Every row that was there keeps its instance (of a doubled key,
            // one of the two does).
            if (kept != mark_of.end() && !(doubled && shown[k].id == 3)) {
                EXPECT_EQ(shown[k].mark, kept->second) << c.name << ": row " << shown[k].id;
            }
        }
        EXPECT_TRUE(host.html().starts_with("<ul><li>head</li>") &&
                    host.html().ends_with("<li>tail</li></ul>"))
            << c.name << ": " << host.html();
        if (c.edits >= 0) {
            EXPECT_EQ(static_cast<long>(host.edit_count() - before), c.edits) << c.name;
        }
    }
}

// ---- props, keys and identity ---------------------------------------------------

struct Renders {
    std::map<std::string, int> count;
};

struct ChildProps {
    std::string label;
    Signal<int> shared;
    Callback<void()> on_pick;
    bool operator==(ChildProps const&) const = default;
};

Node Child(ChildProps const& props) {
    ++use_context<std::shared_ptr<Renders>>()->count[props.label];
    return el("span")(props.label, props.shared.get());
}

Node Parent() {
    auto label = use_signal(std::string("a"));
    auto shared = use_signal(0);
    auto unrelated = use_signal(0);
    auto stable = use_callback<void()>([] {});
    auto probe = use_context<std::shared_ptr<Renders>>();
    return el("div")(component<Child>({.label = "fixed", .shared = shared, .on_pick = stable}),
                     component<Child>({.label = "stable callback", .shared = shared, .on_pick = stable}),
                     component<Child>({.label = "new callback", .shared = shared, .on_pick = [] {}}),
                     component<Child>({.label = label.get(), .shared = shared, .on_pick = stable}),
                     el("button").on_click([unrelated] { unrelated.update([](int& n) { ++n; }); })(
                         "Unrelated", unrelated.get()),
                     el("button").on_click([label] { label.set("b"); })("Relabel"),
                     el("button").on_click([shared] { shared.update([](int& n) { ++n; }); })("Shared"));
}

TEST(UiReconcile, ChildRendersAgainOnlyWhenItsPropsDifferOrASignalItReadChanges) {
    MemoryHost host;
    auto renders = std::make_shared<Renders>();
    host.provide_root(renders);
    host.render<Parent>();
    auto count = [&](char const* label) { return renders->count[label]; };

    host.click(*host.find_by_role("button", "Unrelated0"));
    EXPECT_EQ(count("fixed"), 1) << "equal values and the same signal and callback";
    EXPECT_EQ(count("stable callback"), 1);
    EXPECT_EQ(count("new callback"), 2) << "a callback made anew differs";
    EXPECT_EQ(count("a"), 1);

    host.click(*host.find_by_role("button", "Relabel"));
    EXPECT_EQ(count("b"), 1) << "a changed value";
    EXPECT_EQ(count("fixed"), 1);

    host.click(*host.find_by_role("button", "Shared"));
    EXPECT_EQ(count("fixed"), 2) << "its signal was written";
    EXPECT_EQ(count("b"), 2);
}

Node Field() {
    auto text = use_signal(std::string());
    return el("input").value(text.get()).on_input([text](Event const& e) { text.set(e.value); });
}
Node OtherField() {
    return el("input").attr("class", "other");
}

Node Identity() {
    auto key = use_signal(std::string("one"));
    auto other = use_signal(false);
    auto bump = use_signal(0);
    return el("div")(component<Field>().key(key.get()),
                     other.get() ? component<OtherField>() : component<Field>(),
                     el("button").on_click([key] { key.set("two"); })("Rekey"),
                     el("button").on_click([other] { other.set(true); })("Swap"),
                     el("button").on_click([bump] { bump.update([](int& n) { ++n; }); })("Bump", bump.get()));
}

TEST(UiReconcile, ANewKeyOrTypeMountsAfreshAndAnUnkeyedChildKeepsItsState) {
    MemoryHost host;
    host.render<Identity>();
    auto inputs = host.find_all("input");
    host.type(*inputs[0], "keyed");
    host.type(*inputs[1], "unkeyed");

    host.click(*host.find_by_role("button", "Bump0"));
    inputs = host.find_all("input");
    EXPECT_EQ(inputs[0]->value(), "keyed");
    EXPECT_EQ(inputs[1]->value(), "unkeyed") << "same type, same place";

    host.click(*host.find_by_role("button", "Rekey"));
    inputs = host.find_all("input");
    EXPECT_EQ(inputs[0]->value(), "") << "a new key is a new component";
    EXPECT_EQ(inputs[1]->value(), "unkeyed");

    host.click(*host.find_by_role("button", "Swap"));
    EXPECT_TRUE(host.find("input.other"));
}

// ---- the size of an update ------------------------------------------------------

Node PlainList() {
    std::vector<Node> rows;
    for (auto const& item : use_context<Signal<std::vector<std::string>>>().get())
        rows.push_back(el("li").key(item)(el("span").cls("font-medium")(item)));
    return el("ul")(std::move(rows));
}

TEST(UiReconcile, EditsOfAChangeDoNotGrowWithTheList) {
    struct Case {
        char const* change;
        std::size_t edits;
    };
    for (std::size_t size : {10u, 100u, 1000u}) {
        // A renamed item has a new key: its row is removed and built anew.
        for (auto c :
             {Case{"rename", 8}, Case{"move last to front", 1}, Case{"drop one", 1}, Case{"add one", 7}}) {
            MemoryHost host;
            std::vector<std::string> items;
            for (std::size_t k = 0; k < size; ++k)
                items.push_back("item " + std::to_string(k));
            Signal<std::vector<std::string>> list(items);
            host.provide_root(list);
            host.render<PlainList>();
            std::string change = c.change;
            if (change == "rename")
                items[size / 2] = "renamed";
            else if (change == "move last to front")
                std::rotate(items.rbegin(), items.rbegin() + 1, items.rend());
            else if (change == "drop one")
                items.erase(items.begin() + static_cast<long>(size / 3));
            else
                items.insert(items.begin() + static_cast<long>(size / 3), "new");
            auto before = host.edit_count();
            list.set(items);
            host.settle();
            EXPECT_EQ(host.edit_count() - before, c.edits) << c.change << " in " << size;
        }
    }
}

// ---- hooks ---------------------------------------------------------------------

struct HookLog {
    std::vector<std::string> lines;
    MemoryHost* host = nullptr;
};

Node Hooked() {
    auto log = use_context<std::shared_ptr<HookLog>>();
    int& made = use_once([&] {
        log->lines.push_back("made once");
        return 7;
    });
    auto count = use_signal(0);
    use_cleanup([log, n = count.peek()] { log->lines.push_back("cleanup after " + std::to_string(n)); });
    use_effect([log] { log->lines.push_back("effect sees " + log->host->find("b")->text_content()); });
    return el("b").on_click([count] { count.update([](int& n) { ++n; }); })(made + count.get());
}

Node HookedParent() {
    auto shown = use_signal(true);
    return el("div")(shown.get() ? component<Hooked>() : nothing(),
                     el("button").on_click([shown] { shown.set(false); })("Hide"));
}

TEST(UiReconcile, HooksKeepStateRunEffectsAfterCommitAndCleanUpOnUnmount) {
    MemoryHost host;
    auto log = std::make_shared<HookLog>();
    log->host = &host;
    host.provide_root(log);
    host.render<HookedParent>();
    host.click(*host.find("b"));
    host.click(*host.find("b"));
    host.click(*host.find_by_role("button", "Hide"));
    EXPECT_EQ(log->lines, (std::vector<std::string>{"made once", "effect sees 7", "effect sees 8",
                                                    "effect sees 9", "cleanup after 2"}));
}

Node Fickle() {
    auto flip = use_signal(false);
    if (flip.get()) use_signal(1);
    return el("button").on_click([flip] { flip.set(true); })("Flip");
}

TEST(UiReconcileDeathTest, HooksInAnotherOrderStopTheProgram) {
    EXPECT_DEATH(
        {
            MemoryHost host;
            host.render<Fickle>();
            host.click(*host.find("button"));
        },
        "Fickle called its hooks in another order");
}

Node Looping() {
    auto n = use_signal(0);
    n.set(n.get() + 1);
    return el("p")(n.peek());
}

TEST(UiReconcileDeathTest, ARenderThatWritesWhatItReadsIsStopped) {
    EXPECT_DEATH(
        {
            MemoryHost host;
            host.render<Looping>();
        },
        "rendering does not settle");
}

// ---- properties a render stops controlling -----------------------------------------

// The box and the field are controlled while `controlled` holds; the
// render that lets them go may carry `value` and `checked` attributes.
struct Release {
    Signal<bool> controlled{true};
    bool tick = false;
    bool attributes = false;
};

Node Releasable() {
    auto const& release = use_context<Release>();
    auto box = el("input").attr("type", "checkbox");
    auto field = el("input").attr("name", "field");
    if (release.controlled.get()) {
        box.checked(release.tick);
        field.value("kept");
    } else if (release.attributes) {
        box.flag("checked");
        field.attr("value", "preset");
    }
    return el("div")(std::move(box), std::move(field));
}

TEST(UiReconcile, APropertyNoLongerControlledIsCleared) {
    struct Case {
        char const* name;
        bool tick;       // the controlled check
        bool user_ticks; // the user's click on the controlled box
        bool attributes; // of the render that lets go
        bool checked;    // then
        char const* value;
    };
    for (auto const& c :
         {Case{"a controlled tick", true, false, false, false, ""},
          Case{"the user's tick of a box rendered unticked", false, true, false, false, ""},
          Case{"the user's untick of a box rendered ticked", true, true, false, false, ""},
          Case{"the attributes of the render that lets go", true, false, true, true, "preset"}}) {
        MemoryHost host;
        host.set_typing(MemoryHost::Typing::per_key);
        Release release{.tick = c.tick, .attributes = c.attributes};
        host.provide_root(release);
        host.render<Releasable>();
        if (c.user_ticks) host.click(*host.find("input[type=checkbox]"));
        host.type(*host.find("input[name=field]"), "typed");
        release.controlled.set(false);
        host.settle();
        EXPECT_EQ(host.find("input[type=checkbox]")->checked(), c.checked) << c.name;
        EXPECT_EQ(host.find("input[name=field]")->value(), c.value) << c.name;

        // What the page holds is unknown once let go (the field reports no
        // input): control again writes the value.
        host.type(*host.find("input[name=field]"), "after");
        release.controlled.set(true);
        host.settle();
        EXPECT_EQ(host.find("input[name=field]")->value(), "kept") << c.name;
        EXPECT_EQ(host.find("input[type=checkbox]")->checked(), c.tick) << c.name;
    }
}

// ---- elements -----------------------------------------------------------------

Node Document() {
    return fragment(
        in_head(el("link").attr("rel", "stylesheet").attr("href", "app.css")),
        el("svg").attr("width", "17").attr("viewBox", "0 0 24 24")(el("path").attr("d", "M3 12h18")),
        el("main").cls("min-h-screen")("body"));
}

TEST(UiReconcile, HeadLinksAndSvgElements) {
    MemoryHost host;
    host.render<Document>();
    EXPECT_EQ(host.head_html(), R"(<link rel="stylesheet" href="app.css">)");
    EXPECT_EQ(host.html(), R"(<svg width="17" viewBox="0 0 24 24"><path d="M3 12h18"></path></svg>)"
                           R"(<main class="min-h-screen">body</main>)");
    EXPECT_TRUE(host.find("path")->is_svg());
    EXPECT_FALSE(host.find("main")->is_svg());
}

Node Layers() {
    auto log = use_context<std::shared_ptr<HookLog>>();
    auto on = [log](char const* what) { return [log, what] { log->lines.push_back(what); }; };
    return el("div").on_click(on("overlay"))(
        el("section").on_click(stop_propagation)(el("button").on_click(on("inside"))("Inside")),
        el("button").on_click(on("outside"))("Outside"));
}

TEST(UiReconcile, StopPropagationKeepsClicksFromTheEnclosingElements) {
    MemoryHost host;
    auto log = std::make_shared<HookLog>();
    host.provide_root(log);
    host.render<Layers>();
    host.click(*host.find_by_role("button", "Inside"));
    host.click(*host.find("section"));
    host.click(*host.find_by_role("button", "Outside"));
    EXPECT_EQ(log->lines, (std::vector<std::string>{"inside", "outside", "overlay"}));
    EXPECT_EQ(host.find("section")->listener("click"), 2 | report_nothing);
}

} // namespace
