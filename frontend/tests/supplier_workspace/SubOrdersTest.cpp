// The sub-orders page and one sub-order's conversation page, with the
// supplier's loader and action coroutine behind them.

#include <algorithm>
#include <cstdio>

#include "SupplierHost.h"
#include "supplier_workspace/OrderConversationPage.h"
#include "supplier_workspace/OrdersPage.h"
#include "workspace/PostGate.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;
namespace content = domain::message_content;

namespace {

// Two lines with 2 and 5 units, which a card sums up as "2 products · 7 units". The prices are
// minor units: 1999 is shown as $19.99 and 5 as $0.05.
constexpr char const* lines_json =
    R"([{"supplier_product_id":9,"sku":"MUG-01","name":"Mug","quantity":2,"unit_price_minor":1999},)"
    R"({"supplier_product_id":8,"sku":"CUP-02","name":"Cup","quantity":5,"unit_price_minor":5}])";
// 120 is the conversation of sub-order 12, because add_sub_order() uses ten times the id.
constexpr char const* conversation_posts_path = "/api/v3/conversations/120/messages";

// The result is dereferenced without a check, so the text has to be a valid RFC 3339 time.
time::Timestamp at(char const* text) {
    return *time::parse_rfc3339(text);
}

class SubOrdersTest : public SupplierFixture {
  protected:
    // The other ids follow from this one: sub-order 12 gets conversation 120 and order 1200. Lines
    // and note are pasted in as raw JSON, so a note is either null or a text with its own quotes.
    // Nothing is published, so a row added after the page has loaded needs a notice from the
    // caller.
    void add_sub_order(std::int64_t id, std::string_view status, std::string_view detail,
                       std::string_view lines, std::string_view note, std::string_view updated_at) {
        auto const definition = R"({"order_id":)" + std::to_string(id * 100) +
                                R"(,"store_name":"Juniper & Clay","recipient_name":"Ada Byron",)"
                                R"("recipient_address":"1 Long Road, Springfield","lines":)" +
                                std::string(lines) + R"(,"note":)" + std::string(note) + "}";
        ok(fixture.store.connection().execute(
            "INSERT INTO sub_order_projection (sub_order_id, conversation_id, definition_json, status, "
            "status_detail_json, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            id, id * 10, definition, status, detail, updated_at));
    }
    // The update has no WHERE clause and changes every stored sub-order, so it suits tests that
    // hold a single one. The notice afterwards makes the page read the row again.
    void set_status(std::string_view status, std::string_view detail) {
        ok(fixture.store.connection().execute(
            "UPDATE sub_order_projection SET status = ?1, status_detail_json = ?2", status, detail));
        fixture.publish({database::ProjectionTopic::SubOrders});
    }
    // The conversation page of sub-order 12, as the shell mounts it.
    void render_conversation() {
        render([](supplier_workspace::SupplierDomainContext const& context) {
            // The rows are read through the signal inside the render function, so a changed,
            // removed or returning row renders the page again. Without a row 12 the page is given
            // an empty optional and stays mounted.
            auto const& rows = context.sub_orders.get();
            auto row = std::ranges::find(rows, 12, &supplier_workspace::SubOrderProjection::sub_order_id);
            return ui::component<supplier_workspace::OrderConversationPage>(
                {row == rows.end() ? std::nullopt : std::optional(*row)});
        });
        ASSERT_TRUE(loaded());
    }
    std::vector<std::string> texts(std::string_view selector) {
        std::vector<std::string> found;
        for (auto const* node : fixture.host.find_all(selector))
            found.push_back(node->text_content());
        return found;
    }
    // The drawn card whose first line is `heading`.
    ui::DomNode const* card(std::string const& heading) {
        // The store name directly follows the heading in a card's text, so adding it makes the
        // heading match to its end. The result is null when the card is not drawn, which the
        // long-list test uses to tell drawn cards from the rest.
        for (auto const* article : fixture.host.find_all("article"))
            if (article->text_content().starts_with(heading + "Juniper & Clay")) return article;
        return nullptr;
    }
    // The presence of the attribute is what counts, not its value.
    bool disabled(std::string_view name) { return fixture.button(name).attribute("disabled").has_value(); }
};

// The ids and the update times disagree on purpose: by time the order is 12, 13, 11, by id it
// would be 13, 12, 11. Each expected list below follows the order by time.
TEST_F(SubOrdersTest, TheOrdersPageShowsOneCardPerSubOrderLatestFirst) {
    add_sub_order(11, "pending", R"({"type":"none"})", "[]", "null", "2024-04-01T08:00:00+00:00");
    add_sub_order(12, "cancelled", R"({"type":"none"})", lines_json, "null", "2024-04-03T08:00:00+00:00");
    add_sub_order(13, "cannot_ship", R"({"type":"cannot_ship","data":{"reason":"Out"}})",
                  R"([{"supplier_product_id":1,"sku":"A","name":"A","quantity":1,"unit_price_minor":1}])",
                  "null", "2024-04-02T08:00:00+00:00");
    std::vector<std::int64_t> opened;
    render([&](auto const&) {
        return ui::component<supplier_workspace::OrdersPage>(
            {ui::Callback<void(std::int64_t)>([&](std::int64_t id) { opened.push_back(id); })});
    });
    ASSERT_TRUE(loaded());
    EXPECT_NE(fixture.host.find_by_text(
                  "Review assigned sub-orders and move them through preparation and shipping."),
              nullptr);
    // Each card has two such paragraphs, the heading and the address, so three cards give six
    // texts.
    EXPECT_EQ(texts("article p.text-xs"),
              (std::vector<std::string>{
                  "Sub-order #12 · Order #1200", "Ship to: Ada Byron · 1 Long Road, Springfield",
                  "Sub-order #13 · Order #1300", "Ship to: Ada Byron · 1 Long Road, Springfield",
                  "Sub-order #11 · Order #1100", "Ship to: Ada Byron · 1 Long Road, Springfield"}));
    EXPECT_EQ(
        texts("article p.mt-4"),
        (std::vector<std::string>{"2 products · 7 units", "1 products · 1 units", "0 products · 0 units"}));
    auto const pills = fixture.host.find_all("article span");
    // One status pill per card, in card order. The count is asserted first because the lines after
    // it index into the list.
    ASSERT_EQ(pills.size(), 3u);
    EXPECT_EQ(pills[0]->text_content(), "Cancelled");
    EXPECT_TRUE(pills[0]->has_class("bg-emerald-100"));
    EXPECT_EQ(pills[1]->text_content(), "Unable to ship");
    EXPECT_TRUE(pills[1]->has_class("bg-red-100"));
    EXPECT_TRUE(pills[2]->has_class("bg-amber-100"));

    // The second button belongs to the second card, sub-order 13, and the callback must receive
    // the sub-order's id, not its position or its order number.
    fixture.host.click(*fixture.host.find_all("article button")[1]);
    EXPECT_EQ(opened, std::vector<std::int64_t>{13});

    shared->loading.set(true); // loading wins over the rows
    fixture.host.settle();
    EXPECT_NE(fixture.host.find_by_text("Loading orders…"), nullptr);
    EXPECT_EQ(fixture.host.find("article"), nullptr);
}

TEST_F(SubOrdersTest, ALongListDrawsTheCardsNearTheViewAndTabReachesItsLastCard) {
    // Updated one a minute, listed latest first: #300 down to #1, two cards
    // to a row of the grid.
    for (int k = 1; k <= 300; ++k) {
        char at[32];
        // The minute count is split into hours and minutes: sub-order 300 gets 05:00 and sub-order
        // 1 gets 00:01. All times differ, so the order of the list is fixed.
        std::snprintf(at, sizeof at, "2024-04-01T%02d:%02d:00+00:00", k / 60, k % 60);
        add_sub_order(k, "pending", R"({"type":"none"})", lines_json, "null", at);
    }
    std::vector<std::int64_t> opened;
    render([&](auto const&) {
        return ui::component<supplier_workspace::OrdersPage>(
            {ui::Callback<void(std::int64_t)>([&](std::int64_t id) { opened.push_back(id); })});
    });
    ASSERT_TRUE(loaded());
    auto const* list = fixture.host.find("[data-windowed]");
    ASSERT_NE(list, nullptr);
    // The list counts rows of the grid, and 300 cards at two to a row make 150. The positions on
    // the cards themselves count cards, from 1 to 300.
    EXPECT_EQ(list->attribute("data-windowed"), "150");
    EXPECT_EQ(list->attribute("role"), "feed");
    auto const* first = fixture.host.find("[data-windowed] > div > article");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->attribute("aria-posinset"), "1");
    EXPECT_EQ(first->attribute("aria-setsize"), "300");
    // Only a small part of the 300 cards may be in the tree at once. The same limit is checked
    // again at the end of the list and at each step of the Tab walk.
    EXPECT_LE(fixture.host.find_all("article").size(), 30u);
    EXPECT_EQ(card("Sub-order #1 · Order #100"), nullptr);

    // The end of the grid, and its last card opens.
    fixture.host.scroll(*list, 150 * 236 - 600);
    EXPECT_LE(fixture.host.find_all("article").size(), 30u);
    auto const* last = card("Sub-order #1 · Order #100");
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->attribute("aria-posinset"), "300");
    // The button that opens the conversation is the card's last child.
    fixture.host.click(*last->children().back());
    EXPECT_EQ(opened, std::vector<std::int64_t>{1});

    // From the top, Tab walks every card's button in list order, the grid
    // following the focus; the focused card stays drawn once scrolled away.
    fixture.host.scroll(*fixture.host.find("[data-windowed]"), 0);
    // The click above may have left the focus on the last card. Dropping it lets the first Tab
    // start at the top of the list.
    fixture.host.blur();
    for (int k = 300; k >= 1; --k) {
        fixture.host.press("Tab");
        auto const* focused = fixture.host.focused();
        ASSERT_NE(focused, nullptr) << k;
        ASSERT_EQ(focused->text_content(), "Open order conversation");
        // The focused button's parent has to be the card of sub-order k, which proves that no card
        // is skipped although most are not drawn when the walk starts. For k = 300 the heading is
        // "Sub-order #300 · Order #30000".
        ASSERT_EQ(focused->parent(),
                  card("Sub-order #" + std::to_string(k) + " · Order #" + std::to_string(k * 100)));
        ASSERT_LE(fixture.host.find_all("article").size(), 30u);
    }
    // The walk ended on the button of sub-order 1, so after this scroll that card is kept for its
    // focus and card 300 is drawn for its place in view.
    fixture.host.scroll(*fixture.host.find("[data-windowed]"), 0);
    EXPECT_NE(card("Sub-order #1 · Order #100"), nullptr);
    EXPECT_NE(card("Sub-order #300 · Order #30000"), nullptr);
}

// The sum of the units must not wrap around. The largest value plus 1 is too high, and
// -9223372036854775807 plus -2 is one below the lowest value, so both cards say so. The largest
// value plus its negative is a plain 0. The cards are listed by time, which puts that last case
// first.
TEST_F(SubOrdersTest, UnitsBeyondWhatACountHoldsAreSaidSo) {
    auto const line = [](char const* quantity) {
        return R"({"supplier_product_id":9,"sku":"MUG-01","name":"Mug","quantity":)" + std::string(quantity) +
               R"(,"unit_price_minor":1})";
    };
    add_sub_order(11, "pending", R"({"type":"none"})",
                  "[" + line("9223372036854775807") + "," + line("1") + "]", "null",
                  "2024-04-01T08:00:00+00:00");
    add_sub_order(12, "pending", R"({"type":"none"})",
                  "[" + line("-9223372036854775807") + "," + line("-2") + "]", "null",
                  "2024-04-02T08:00:00+00:00");
    add_sub_order(13, "pending", R"({"type":"none"})",
                  "[" + line("9223372036854775807") + "," + line("-9223372036854775807") + "]", "null",
                  "2024-04-03T08:00:00+00:00");
    // The props hold an empty callback, since no card is opened in this test.
    render([](auto const&) { return ui::component<supplier_workspace::OrdersPage>({{}}); });
    ASSERT_TRUE(loaded());
    EXPECT_EQ(texts("article p.mt-4"),
              (std::vector<std::string>{"2 products · 0 units", "2 products · unit count out of range",
                                        "2 products · unit count out of range"}));
}

TEST_F(SubOrdersTest, WithoutSubOrdersTheOrdersPageSaysSo) {
    render([](auto const&) { return ui::component<supplier_workspace::OrdersPage>({{}}); });
    ASSERT_TRUE(loaded());
    EXPECT_NE(fixture.host.find_by_text("No sub-orders are assigned to you"), nullptr);
}

TEST_F(SubOrdersTest, AMissingSubOrderHasNotSynchronized) {
    // No sub-order is stored, so the page gets an empty optional. It shows the notice alone,
    // without the composer's form.
    render_conversation();
    EXPECT_NE(fixture.host.find_by_text("The order has not synchronized"), nullptr);
    EXPECT_EQ(fixture.host.find("form"), nullptr);
}

TEST_F(SubOrdersTest, TheDetailsShowTheOrderItsLinesAndItsNote) {
    add_sub_order(12, "shipped", R"({"type":"shipment","data":{"carrier":"UPS","tracking_number":"1Z9"}})",
                  lines_json, R"("Leave at the door")", "2024-04-01T08:00:00+00:00");
    render_conversation();
    EXPECT_EQ(fixture.host.find("h2")->text_content(), "Sub-order #12");
    EXPECT_NE(fixture.host.find_by_text("Order #1200 · Juniper & Clay"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Ada Byron"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Mug × 2"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("MUG-01 · $19.99 each"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("CUP-02 · $0.05 each"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Note: Leave at the door"), nullptr);
    // A later status offers nothing; its shipment is shown.
    EXPECT_EQ(fixture.host.find_all("section button").size(), 1u); // the composer's
    EXPECT_NE(fixture.host.find_by_text("UPS · 1Z9"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Shipped"), nullptr);

    // The detail, not the status, decides the line; no note, no paragraph.
    ok(fixture.store.connection().execute("UPDATE sub_order_projection SET definition_json = "
                                          "json_set(definition_json, '$.note', json('null'))"));
    // The note was cleared in the database without a notice; the one sent by set_status() brings
    // both changes to the page. The status says delivered while the detail says cannot_ship, and
    // the line shown has to follow the detail.
    set_status("delivered", R"({"type":"cannot_ship","data":{"reason":"Out of stock"}})");
    ASSERT_TRUE(fixture.wait_for_text("Unable to ship: Out of stock"));
    EXPECT_EQ(fixture.host.find_by_text("Note: Leave at the door"), nullptr);
}

TEST_F(SubOrdersTest, StatusActionsFollowTheStatusAndGoThroughTheCoroutine) {
    add_sub_order(12, "pending", R"({"type":"none"})", lines_json, "null", "2024-04-01T08:00:00+00:00");
    render_conversation();
    // A pending order can be started at once. The report is disabled because its reason is still
    // empty, and the shipment fields do not appear before the order is being prepared.
    EXPECT_FALSE(disabled("Start preparing"));
    EXPECT_TRUE(disabled("Report unable to ship"));
    EXPECT_EQ(fixture.host.find_by_role("textbox", "Carrier"), nullptr);
    fixture.click("Start preparing");
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 1; }));
    EXPECT_EQ(fixture.service->posts()[0].conversation_id, 120);
    EXPECT_EQ(posted_content(bodies()[0]),
              R"({"type":"advance_sub_order","data":{"action":{"type":"start_preparing"}}})");

    // The accepted command does not change the stored row in this test, so the new status is
    // written by hand.
    set_status("preparing", R"({"type":"none"})");
    ASSERT_TRUE(fixture.wait_for_text("Confirm shipment"));
    EXPECT_EQ(fixture.host.find_by_role("button", "Start preparing"), nullptr);
    type("Carrier", "  UPS ");
    type("Tracking number", "   ");
    // A tracking number of spaces counts as empty, so a carrier alone does not enable the
    // shipment.
    EXPECT_TRUE(disabled("Confirm shipment"));
    type("Tracking number", "1Z9");
    // The service has the first command before the page has its answer: the
    // action waits until then.
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Confirm shipment"); }));
    fixture.click("Confirm shipment");
    type("Reason the order cannot ship", "  Out of stock ");
    EXPECT_EQ(field("textbox", "Reason the order cannot ship").attribute("maxlength"), "500");
    // The buttons stay disabled while the coroutine sends the shipment.
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 2 && !disabled("Report unable to ship"); }));
    fixture.click("Report unable to ship");
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 3; }));
    // The blanks typed around the carrier and the reason are posted as they are. They are ignored
    // only when deciding whether a field is empty, whereas the message composer trims its text.
    EXPECT_EQ(
        posted_content(bodies()[1]),
        R"({"type":"advance_sub_order","data":{"action":{"type":"mark_shipped","data":{"carrier":"  UPS ","tracking_number":"1Z9"}}}})");
    EXPECT_EQ(
        posted_content(bodies()[2]),
        R"({"type":"advance_sub_order","data":{"action":{"type":"report_cannot_ship","data":{"reason":"  Out of stock "}}}})");
    // Each command gets an id of its own, even though both go to the same conversation.
    EXPECT_NE(posted_id(bodies()[1]), posted_id(bodies()[2]));
    EXPECT_EQ(field("textbox", "Carrier").value(), "  UPS "); // the fields keep their text

    // While the coroutine works every action waits; a refusal is its toast.
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Confirm shipment"); }))
        << "the report has been answered";
    // The reply is held back so that the page can be examined while the coroutine is busy. Both
    // actions are then disabled, not just the one that was clicked, and they return after open().
    auto const shipment = fixture.hold_next_reply(conversation_posts_path);
    fixture.click("Confirm shipment");
    ASSERT_TRUE(fixture.wait([&] { return shipment->arrivals() == 1; }));
    EXPECT_TRUE(disabled("Report unable to ship"));
    EXPECT_TRUE(disabled("Confirm shipment"));
    shipment->open();
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Confirm shipment"); }));
    // The fault applies to one post only. The text of the service's error is what the toast must
    // show.
    fixture.service->set_fault(
        conversation_posts_path,
        Fault::error_response(409, "conflict", "The sub-order has already shipped.").once());
    fixture.click("Confirm shipment");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "The sub-order has already shipped.");
}

TEST_F(SubOrdersTest, TheConversationShowsItsMessagesAndIsMarkedRead) {
    add_sub_order(12, "pending", R"({"type":"none"})", lines_json, "null", "2024-04-01T08:00:00+00:00");
    // The numbers after the sender are the message id and its inbox position, here 1 and 3. The
    // position is what ends up in the read state. An event without an author has an empty sender.
    fixture.store.add_message(
        message(120, content::SubOrderCreated{}, std::nullopt, 1, 3, at("2024-06-03T14:04:00Z")));
    fixture.store.add_message(
        message(120, content::ConversationTextSent{"Ready soon?"}, 7, 2, 5, at("2024-06-03T14:05:59Z")));
    fixture.store.add_message(
        message(120,
                content::SubOrderStatusChanged{domain::SubOrderStatus::cannot_ship,
                                               domain::sub_order_status_detail::CannotShip{"Out of stock"}},
                std::nullopt, 3, 6, at("2024-06-03T23:59:00Z")));
    // The store event takes position 7 but has no drawing on this page. The message after it
    // belongs to conversation 130 at position 9, so it may neither be shown nor move this
    // conversation's read state.
    fixture.store.add_message(message(120, content::StoreCreated{}, std::nullopt, 4, 7));
    fixture.store.add_message(message(130, content::ConversationTextSent{"elsewhere"}, 7, 5, 9));
    render_conversation();
    ASSERT_TRUE(fixture.wait_for_text("Ready soon?"));
    EXPECT_NE(fixture.host.find_by_text("Sub-order created · 06-03 14:04"), nullptr);
    // The time is cut to the minute, not rounded: 14:05:59 is shown as 14:05.
    EXPECT_NE(fixture.host.find_by_text("Collaborator · 06-03 14:05"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Status updated · 06-03 23:59"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Unable to ship"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Out of stock"), nullptr);
    EXPECT_EQ(fixture.host.find_by_text("elsewhere"), nullptr);
    EXPECT_EQ(fixture.host.find_all("div.max-w-3xl > *").size(), 3u); // the store event draws nothing
    // The conversation is read up to 7, the position of the event that is not drawn. Stopping at
    // the last drawn message would leave it at 6, and counting the other conversation would give
    // 9.
    ASSERT_TRUE(fixture.wait(
        [&] { return fixture.store.rows(Table::read_state) == std::vector<std::string>{"120|7"}; }));

    // A message that arrives while the page is open must be marked as read as well, which moves
    // the position from 7 to 10.
    fixture.store.add_message(message(120, content::ConversationTextSent{"Any news?"}, 7, 6, 10));
    fixture.publish({database::ProjectionTopic::Messages});
    ASSERT_TRUE(fixture.wait_for_text("Any news?"));
    ASSERT_TRUE(fixture.wait(
        [&] { return fixture.store.rows(Table::read_state) == std::vector<std::string>{"120|10"}; }));

    // A row that cannot be read makes the next load fail. The page must report this in a toast and
    // keep the messages it already shows.
    fixture.store.add_unreadable_message(11);
    fixture.publish({database::ProjectionTopic::SubOrders});
    // The supplier's data loader reads the same rows and may toast first.
    ASSERT_TRUE(fixture.wait_for_toast("Unable to load the order conversation: "))
        << ::testing::PrintToString(toasts());
    EXPECT_NE(fixture.host.find_by_text("Any news?"), nullptr);
}

TEST_F(SubOrdersTest, TheComposerTrimsAndRetriesUnderTheSameId) {
    add_sub_order(12, "pending", R"({"type":"none"})", lines_json, "null", "2024-04-01T08:00:00+00:00");
    render_conversation();
    auto const& composer = field("textbox", "Message order collaborators…");
    EXPECT_EQ(composer.attribute("maxlength"), "4000");
    type("Message order collaborators…", " \n ");
    EXPECT_TRUE(disabled("Send"));
    // The button is disabled for blank text, but a form can also be submitted without it, so the
    // handler has to refuse blank text too. The composer's form is the last on the page.
    fixture.host.submit(*fixture.host.find_all("form").back());
    EXPECT_TRUE(fixture.stays_false([&] { return !fixture.service->posts().empty(); }));

    fixture.service->set_fault(conversation_posts_path, Fault::dropped().once());
    type("Message order collaborators…", "  Shipping today  ");
    fixture.click("Send");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(toasts()[0], "Unable to connect to the server.");
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Send"); }));
    // After a failure the field keeps the text exactly as typed, outer blanks included, although
    // the post carried the trimmed text.
    EXPECT_EQ(field("textbox", "Message order collaborators…").value(), "  Shipping today  ");
    fixture.click("Send");
    // The field is cleared only once the send has succeeded, so an empty value marks the end of
    // the retry.
    ASSERT_TRUE(
        fixture.wait([&] { return field("textbox", "Message order collaborators…").value().empty(); }));
    type("Message order collaborators…", "Next");
    fixture.click("Send");
    // The dropped post reached the service too: the retry carried its id.
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 3; }));
    EXPECT_EQ(posted_content(bodies()[0]),
              R"({"type":"send_conversation_text","data":{"text":"Shipping today"}})");
    // The bodies are compared whole, so the retry must repeat both the id and the content. This
    // lets the service recognise it as the same message.
    EXPECT_EQ(bodies()[1], bodies()[0]);
    EXPECT_EQ(posted_content(bodies()[2]), R"({"type":"send_conversation_text","data":{"text":"Next"}})");
    EXPECT_NE(posted_id(bodies()[2]), posted_id(bodies()[0]));
}

TEST_F(SubOrdersTest, TextTypedWhileAMessageIsOnItsWayStaysAndIsAnotherMessage) {
    add_sub_order(12, "pending", R"({"type":"none"})", lines_json, "null", "2024-04-01T08:00:00+00:00");
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    render_conversation();
    // The gate keeps the send unfinished until release(), which gives the test time to type a
    // second text.
    PostGate gate(*fixture.service, fixture.host);
    type("Message order collaborators…", "Shipping today");
    fixture.click("Send");
    // The first post must have left before the field is changed, or the new text might be the one
    // sent.
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 1; }));
    type("Message order collaborators…", "Shipping tomorrow");
    gate.release();
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Send"); }));
    EXPECT_TRUE(toasts().empty()) << "the send succeeded";
    // Success clears the field only if it still holds the text that was sent. Here it holds
    // another one, which must survive and go out next under a new id.
    EXPECT_EQ(field("textbox", "Message order collaborators…").value(), "Shipping tomorrow");
    fixture.click("Send");
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 2; }));
    EXPECT_EQ(posted_content(bodies()[1]),
              R"({"type":"send_conversation_text","data":{"text":"Shipping tomorrow"}})");
    EXPECT_NE(posted_id(bodies()[1]), posted_id(bodies()[0]));
    ASSERT_TRUE(
        fixture.wait([&] { return field("textbox", "Message order collaborators…").value().empty(); }));
}

TEST_F(SubOrdersTest, AnEditedTextAfterAFailedSendIsANewMessage) {
    add_sub_order(12, "pending", R"({"type":"none"})", lines_json, "null", "2024-04-01T08:00:00+00:00");
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    render_conversation();
    // The dropped post reached the service: a retry must carry its id, the
    // edited text must not.
    fixture.service->set_fault(conversation_posts_path, Fault::dropped().once());
    type("Message order collaborators…", "Ships Monday");
    fixture.click("Send");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    // The button is enabled again when the failed send is over, and only then can the edited text
    // be sent.
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Send"); }));
    type("Message order collaborators…", "Ships Tuesday");
    fixture.click("Send");
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 2; }));
    EXPECT_EQ(posted_content(bodies()[1]),
              R"({"type":"send_conversation_text","data":{"text":"Ships Tuesday"}})");
    // An id kept from the failed send would make the service take the edited text for a repeat of
    // "Ships Monday" and drop it.
    EXPECT_NE(posted_id(bodies()[1]), posted_id(bodies()[0]));
}

// The page stays mounted while its sub-order disappears and comes back, so the typed texts and the
// pending id must be held outside the part that is drawn only with a row.
TEST_F(SubOrdersTest, TheTextsAndTheIdToRetryOutliveTheRowLeavingTheList) {
    add_sub_order(12, "preparing", R"({"type":"none"})", lines_json, "null", "2024-04-01T08:00:00+00:00");
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    render_conversation();
    type("Carrier", "UPS");
    type("Tracking number", "1Z9");
    type("Reason the order cannot ship", "Damaged");
    // The failed send leaves an id waiting for a retry, and that id has to last through the
    // removal of the row, just as the texts do.
    fixture.service->set_fault(conversation_posts_path, Fault::dropped().once());
    type("Message order collaborators…", "Ships Monday");
    fixture.click("Send");
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    ASSERT_TRUE(fixture.wait([&] { return !disabled("Send"); }));

    ok(fixture.store.connection().execute("DELETE FROM sub_order_projection"));
    fixture.publish({database::ProjectionTopic::SubOrders});
    ASSERT_TRUE(fixture.wait_for_text("The order has not synchronized"));
    // The row returns with the same id and status, so the preparing fields are drawn again and can
    // show what was typed before.
    add_sub_order(12, "preparing", R"({"type":"none"})", lines_json, "null", "2024-04-01T08:00:00+00:00");
    fixture.publish({database::ProjectionTopic::SubOrders});
    ASSERT_TRUE(fixture.wait_for_text("Sub-order #12"));
    EXPECT_EQ(field("textbox", "Carrier").value(), "UPS");
    EXPECT_EQ(field("textbox", "Tracking number").value(), "1Z9");
    EXPECT_EQ(field("textbox", "Reason the order cannot ship").value(), "Damaged");
    EXPECT_EQ(field("textbox", "Message order collaborators…").value(), "Ships Monday");
    fixture.click("Send");
    ASSERT_TRUE(fixture.wait([&] { return bodies().size() == 2; }));
    EXPECT_EQ(bodies()[1], bodies()[0]) << "the retry carries the id of the post that reached the service";
}

} // namespace
