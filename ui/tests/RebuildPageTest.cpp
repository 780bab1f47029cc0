// A page that lost its document gets the tree again as it stands: what was
// rendered, what the user typed and checked, the listeners, the head; and
// the batches after that apply to it as to the old page.

#include <gtest/gtest.h>

#include "ui/MemoryDom.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane::ui;

namespace {

Node Form() {
    auto count = use_signal(0);
    auto shown = use_signal(true);
    auto draft = use_signal(std::string("as rendered"));
    return fragment(
        in_head(el("meta").attr("name", "form")),
        el("form").cls("stack")(
            // Fields that report their events, left to the user or
            // controlled: the page's value is known either way.
            el("input").attr("id", "free").on_input([](Event const&) {}),
            el("input").attr("id", "draft").value(draft.get()).on_input([draft](Event const& e) {
                draft.set(e.value);
            }),
            el("input").attr("id", "agreed").attr("type", "checkbox").on_change([](Event const&) {}),
            el("svg").attr("viewBox", "0 0 4 4")(el("path").attr("d", "M0 0h4")),
            el("button").attr("type", "button").on_click([count] {
                count.update([](int& c) { ++c; });
            })("Count " + std::to_string(count.get())),
            el("button").attr("type", "button").on_click([shown] { shown.set(!shown.get()); })("Toggle"),
            shown.get() ? el("p")("shown", el("b")("bold")) : nothing(), text("tail")));
}

void expect_same_page(MemoryHost const& host, MemoryDom const& page) {
    EXPECT_EQ(MemoryDom::inner_html(page.main()), host.html());
    EXPECT_EQ(MemoryDom::inner_html(page.head()), host.head_html());
}

TEST(UiRebuildPage, AnEmptyPageGetsTheTreeWithWhatTheUserEnteredAndFollowsTheLaterBatches) {
    MemoryHost host;
    host.render<Form>();
    host.type(*host.find("#free"), "typed here");
    host.type(*host.find("#draft"), "draft typed");
    host.click(*host.find("#agreed"));
    host.click(*host.find_by_role("button", "Count 0"));

    // Strict: an edit the empty page cannot apply stops the test.
    MemoryDom page;
    page.apply(host.runtime().rebuild_page());
    expect_same_page(host, page);
    auto const free = host.find("#free")->id();
    EXPECT_EQ(page.find(free)->value(), "typed here");
    EXPECT_EQ(page.find(host.find("#draft")->id())->value(), "draft typed");
    EXPECT_TRUE(page.find(host.find("#agreed")->id())->checked());
    EXPECT_TRUE(page.find(host.find("path")->id())->is_svg());
    auto const count = host.find_by_role("button", "Count 1")->id();
    EXPECT_EQ(page.find(count)->listener("click"), host.find_by_role("button", "Count 1")->listener("click"));

    // The runtime goes on from the same ids: each later batch applies.
    host.click(*host.find_by_role("button", "Count 1"));
    page.apply(*parse_edits(host.last_batch()));
    host.click(*host.find_by_role("button", "Toggle"));
    page.apply(*parse_edits(host.last_batch()));
    expect_same_page(host, page);
    EXPECT_EQ(page.find(count)->text_content(), "Count 2");
}

TEST(UiRebuildPage, NothingMountedIsAnEmptyPage) {
    MemoryHost host;
    EXPECT_TRUE(host.runtime().rebuild_page().empty());
}

} // namespace
