// A list that holds only the rows near the view, on the in-memory host.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane::ui;

namespace {

// Counts the calls of Item over all tests in the program, so a test that reads it has to set it to
// 0 first.
int row_renders = 0;

struct ItemProps {
    int id = 0;
    std::string label;
    Signal<std::optional<int>> opened;
    // A row whose props compare equal need not be rendered again, so whatever Item draws from has
    // to be part of this comparison.
    bool operator==(ItemProps const&) const = default;
};

Node Item(ItemProps const& props) {
    ++row_renders;
    return el("li").cls("h-10")(
        el("button").on_click([opened = props.opened, id = props.id] { opened.set(id); })(props.label));
}

// Copies of a signal share one state: the test keeps a Model, the tree gets it as a context, and a
// click that sets opened through a row's props shows up in the test's copy.
struct Model {
    Signal<std::vector<int>> ids;
    Signal<std::optional<int>> opened;
    Signal<std::optional<std::size_t>> selected;
};

Node Inbox() {
    auto const& model = use_context<Model>();
    std::vector<ItemProps> rows;
    // Props are built for every id, even for 100,000 of them; the window limits only which of them
    // become drawn rows.
    for (int id : model.ids.get())
        rows.push_back({.id = id, .label = "Row " + std::to_string(id), .opened = model.opened});
    return el("section")(windowed_list<Item>(
        {.tag = "ul", .classes = "flex flex-col", .label = "Inbox", .row_height = 40, .overscan = 4},
        std::move(rows), [](ItemProps const& row) { return row.id; }, model.selected.get()));
}

std::vector<int> numbers(int count) {
    std::vector<int> out;
    for (int k = 0; k < count; ++k)
        out.push_back(k);
    return out;
}

// The model is declared before the host, so it is built first and destroyed last, and its signals
// outlive the tree that reads them.
struct Fixture {
    explicit Fixture(int count)
        : model{Signal<std::vector<int>>(numbers(count)), Signal<std::optional<int>>(std::nullopt),
                Signal<std::optional<std::size_t>>(std::nullopt)} {
        host.provide_root(model);
        host.render<Inbox>();
    }
    DomNode const& list() const { return *host.find("ul"); }
    // Gives the drawn rows' labels in document order. Spacers hold no button, so they do not
    // appear here.
    std::vector<std::string> drawn() const {
        std::vector<std::string> out;
        for (auto const* row : host.find_all("li button"))
            out.push_back(row->text_content());
        return out;
    }
    // Gives each spacer as the number of rows it stands for and its style, for example
    // 2=height:80px.
    std::vector<std::string> spacers() const {
        std::vector<std::string> out;
        for (auto const* spacer : host.find_all("li[data-rows]"))
            out.push_back(*spacer->attribute("data-rows") + "=" + *spacer->attribute("style"));
        return out;
    }

    Model model;
    MemoryHost host;
};

TEST(UiWindowedList, DrawsTheRowsInViewAndAMarginWithSpacersForTheRest) {
    Fixture f(10'000);
    // 600 pixels of 40-pixel rows, and 4 more below.
    auto drawn = f.drawn();
    // 600 / 40 = 15 rows in view and 4 below make 19. The other 9981 rows take 9981 * 40 = 399240
    // pixels.
    ASSERT_EQ(drawn.size(), 19u);
    EXPECT_EQ(drawn.front(), "Row 0");
    EXPECT_EQ(drawn.back(), "Row 18");
    EXPECT_EQ(f.spacers(), std::vector<std::string>{"9981=height:399240px"});
    EXPECT_EQ(f.list().attribute("aria-label"), "Inbox");
    auto rows = f.host.find_all("li[aria-posinset]");
    ASSERT_EQ(rows.size(), 19u);
    EXPECT_EQ(rows.front()->attribute("aria-posinset"), "1");
    EXPECT_EQ(rows.back()->attribute("aria-posinset"), "19");
    EXPECT_EQ(rows.back()->attribute("aria-setsize"), "10000");
}

TEST(UiWindowedList, ScrollingToTheEndDrawsTheLastRowsAndTheyOpen) {
    Fixture f(10'000);
    // The lowest scroll offset, 399400, puts row 9985 at the top of the view; four rows of margin
    // above it make 9981 the first drawn.
    f.host.scroll(f.list(), 10'000 * 40 - 600);
    auto drawn = f.drawn();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.front(), "Row 9981");
    EXPECT_EQ(drawn.back(), "Row 9999");
    EXPECT_EQ(f.spacers(), std::vector<std::string>{"9981=height:399240px"});
    EXPECT_EQ(f.host.find_all("li[aria-posinset]").back()->attribute("aria-posinset"), "10000");
    // The click also moves the focus to this row, which the next step depends on.
    f.host.click(*f.host.find_by_text("Row 9999"));
    EXPECT_EQ(f.model.opened.peek(), 9999);

    // In the middle: spacers on both sides, whose rows add up to the list,
    // and the last row, which has the focus, still drawn at the end.
    f.host.scroll(f.list(), 5'000 * 40);
    drawn = f.drawn();
    // Rows 4996 to 5018 are 15 in view with 4 on either side, 23 in all, and the focused row is
    // the 24th. The spacers close the sum: 4996 + 23 + 4980 + 1 = 10000.
    ASSERT_EQ(drawn.size(), 24u);
    EXPECT_EQ(drawn.front(), "Row 4996");
    EXPECT_EQ(drawn[22], "Row 5018");
    EXPECT_EQ(drawn.back(), "Row 9999");
    EXPECT_EQ(f.spacers(), (std::vector<std::string>{"4996=height:199840px", "4980=height:199200px"}));
    f.host.blur();
    // One pixel further, a sixteenth row shows in part, so the lower margin reaches row 5019. The
    // spacers read as before because row 9999, no longer focused, has joined the last one in place
    // of row 5019.
    f.host.scroll(f.list(), 5'000 * 40 + 1);
    EXPECT_EQ(f.drawn().back(), "Row 5019");
    EXPECT_EQ(f.spacers(), (std::vector<std::string>{"4996=height:199840px", "4980=height:199200px"}));
}

TEST(UiWindowedList, TabWalksEveryRowAndTheWindowFollows) {
    Fixture f(200);
    f.host.click(*f.host.find_by_text("Row 0"));
    // Only a few of the 200 rows are drawn at a time, so each press needs the next row to be there
    // before the focus can move to it.
    for (int k = 1; k < 200; ++k) {
        f.host.press("Tab");
        ASSERT_NE(f.host.focused(), nullptr) << k;
        ASSERT_EQ(f.host.focused()->text_content(), "Row " + std::to_string(k));
    }
    EXPECT_EQ(f.drawn().back(), "Row 199");
    // And back up again.
    for (int k = 198; k >= 150; --k) {
        f.host.press("Shift+Tab");
        ASSERT_EQ(f.host.focused()->text_content(), "Row " + std::to_string(k));
    }
}

TEST(UiWindowedList, TheSelectedAndTheFocusedRowStayDrawnOffScreen) {
    Fixture f(1'000);
    f.host.click(*f.host.find_by_text("Row 2"));
    f.model.selected.set(5);
    f.host.settle();
    f.host.scroll(f.list(), 500 * 40);
    auto drawn = f.drawn();
    ASSERT_GE(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], "Row 2");
    EXPECT_EQ(drawn[1], "Row 5");
    EXPECT_EQ(drawn[2], "Row 496");
    ASSERT_NE(f.host.focused(), nullptr);
    // Rows 0 and 1, rows 3 and 4, rows 6 to 495 and rows 519 to 999 are left out, which gives the
    // 2, 2, 490 and 481 below.
    EXPECT_EQ(f.host.focused()->text_content(), "Row 2");
    // The spacers between them keep every row's place.
    EXPECT_EQ(f.spacers(), (std::vector<std::string>{"2=height:80px", "2=height:80px", "490=height:19600px",
                                                     "481=height:19240px"}));
    EXPECT_EQ(f.host.find_by_text("Row 496")->parent()->attribute("aria-posinset"), "497");
}

TEST(UiWindowedList, AChangedRowRendersThatRowAloneAndMovesIt) {
    Fixture f(100'000);
    f.host.scroll(f.list(), 0);
    // Reset only now, since the first render has already counted the rows it drew.
    row_renders = 0;
    auto const edits = f.host.edit_count();
    // A message arrives in conversation 7: it moves to the top.
    f.model.ids.update([](std::vector<int>& ids) {
        // Row 7 is among the drawn rows both before and after the move, so no row enters the
        // window and none has to be rendered.
        ids.erase(ids.begin() + 7);
        ids.insert(ids.begin(), 7);
    });
    f.host.settle();
    EXPECT_EQ(row_renders, 0); // its props are the same; it only moved
    EXPECT_EQ(f.drawn().front(), "Row 7");
    EXPECT_EQ(f.drawn()[1], "Row 0");
    EXPECT_LE(f.host.edit_count() - edits, 4u);

    // Far below the view, nothing of the page changes but the rows' count.
    f.model.ids.update([](std::vector<int>& ids) { ids.push_back(100'000); });
    f.host.settle();
    EXPECT_EQ(row_renders, 0);
    EXPECT_EQ(f.list().attribute("data-windowed"), "100001");
}

TEST(UiWindowedList, MeasuredHeightsPlaceTheSpacersAndBadReportsAreIgnored) {
    Fixture f(100);
    auto const id = f.list().id();
    // Sends a view event for the list, as a page would. The JSON is well formed even when the
    // value is not, so dispatch has to succeed each time.
    auto report = [&](std::string value) {
        std::string message =
            "{\"id\":" + std::to_string(id) + ",\"type\":\"view\",\"value\":\"" + value + "\"}";
        ASSERT_TRUE(f.host.runtime().dispatch_json(message));
        f.host.settle();
    };
    // The first two rows are 100 pixels tall: the view of 600 pixels holds
    // twelve rows, and four more are drawn below.
    report("0 600 -1 0:100 1:100");
    EXPECT_EQ(f.drawn().back(), "Row 15");
    EXPECT_EQ(f.spacers(), std::vector<std::string>{"84=height:3360px"});
    // The measured heights are kept from the report before. The first two rows take 200 pixels, so
    // offset 3000 falls at row 2 + 2800 / 40 = 72, and the margin starts at 68. The rows above
    // take 200 + 66 * 40 = 2840 pixels.
    report("3000 600 -1");
    EXPECT_EQ(f.spacers(), (std::vector<std::string>{"68=height:2840px", "9=height:360px"}));
    // An empty value, a word for a number, too few fields, a row without a height and a negative
    // height: each must leave the last good view in place.
    for (auto bad : {"", "x 1 2", "0 600", "0 600 -1 3", "0 600 -1 3:-4"}) {
        report(bad);
        EXPECT_EQ(f.spacers(), (std::vector<std::string>{"68=height:2840px", "9=height:360px"})) << bad;
    }
}

TEST(UiWindowedList, AnEmptyListDrawsNothing) {
    Fixture f(0);
    EXPECT_TRUE(f.drawn().empty());
    EXPECT_TRUE(f.spacers().empty());
    // The list element itself is still there, with a count of 0.
    EXPECT_EQ(f.list().attribute("data-windowed"), "0");
}

} // namespace

namespace {

struct CellProps {
    int id = 0;
    bool operator==(CellProps const&) const = default;
};

Node Cell(CellProps const& props) {
    return el("tr")(el("td")("Cell ", props.id));
}

Node Table() {
    std::vector<CellProps> rows;
    for (int k = 0; k < 500; ++k)
        rows.push_back({k});
    return el("table")(el("thead")(el("tr")(el("th")("Name"))),
                       windowed_list<Cell>({.tag = "tbody", .row_height = 50, .overscan = 2}, std::move(rows),
                                           [](CellProps const& row) { return row.id; }));
}

TEST(UiWindowedList, ATableBodyGetsRowSpacersAndRowIndexes) {
    MemoryHost host;
    host.render<Table>();
    // Offset 5000 is row 100 and 500 pixels hold 10 rows, so with a margin of 2 on each side rows
    // 98 to 111 are drawn, 14 in all.
    host.scroll(*host.find("tbody"), 100 * 50, 500);
    auto const spacers = host.find_all("tbody > tr[data-rows]");
    ASSERT_EQ(spacers.size(), 2u);
    EXPECT_EQ(spacers[0]->attribute("data-rows"), "98");
    EXPECT_EQ(spacers[0]->attribute("style"), "height:4900px");
    auto const rows = host.find_all("tbody > tr[aria-rowindex]");
    ASSERT_EQ(rows.size(), 14u);
    // Below the head's row.
    EXPECT_EQ(rows.front()->attribute("aria-rowindex"), "100");
    EXPECT_EQ(rows.front()->text_content(), "Cell 98");
}

} // namespace
