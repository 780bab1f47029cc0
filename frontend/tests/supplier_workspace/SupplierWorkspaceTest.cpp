// The supplier shell with its real tasks (inbox loop, loaders, coroutines)
// against the loopback service.

#include "supplier_workspace/SupplierWorkspace.h"

#include "SupplierHost.h"
#include "workspace/ShellRoots.h"

using namespace storvane;
using namespace storvane::testing;

namespace {

// Every seeded row shares this definition, so rows differ only in id, conversation, status and
// time. The status is not in here: it comes from the column that add_sub_order fills.
constexpr char const* order_json = R"({"order_id":700,"store_name":"Juniper & Clay","recipient_name":"Ada",)"
                                   R"("recipient_address":"1 Main St","lines":[],"note":null})";

// Tests seed the local store first and then call render(), because the shell starts its loaders
// when it mounts. A later change to the store needs a publish() of its topic to reach the page.
class SupplierWorkspaceTest : public ::testing::Test {
  protected:
    // The conversation id is ten times the sub-order id, so sub-order 12 belongs to conversation
    // 120. A test that adds messages for a row must use that number.
    void add_sub_order(std::int64_t id, std::string_view status, std::string_view updated_at) {
        ok(fixture.store.connection().execute(
            "INSERT INTO sub_order_projection (sub_order_id, conversation_id, definition_json, status, "
            "status_detail_json, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
            id, id * 10, order_json, status, R"({"type":"none"})", updated_at));
    }
    void render() { fixture.host.render<supplier_workspace::SupplierWorkspace>({workspace_token}); }
    std::string title() { return fixture.host.find("header p")->text_content(); }
    // The label is a button's second child and the count an optional third one. An entry without a
    // count gives an empty string, which differs from "no entry" when no button has that label.
    std::string badge(std::string_view entry) {
        for (auto const* button : fixture.host.find_all("nav button"))
            if (button->children()[1]->text_content() == entry)
                return button->children().size() > 2 ? button->children()[2]->text_content() : "";
        return "no entry";
    }
    // The highlight is read from a style class, so restyling the nav means changing this string
    // too. An unknown entry also gives false.
    bool active(std::string_view entry) {
        for (auto const* button : fixture.host.find_all("nav button"))
            if (button->children()[1]->text_content() == entry) return button->has_class("bg-white/12");
        return false;
    }
    // An unknown entry clicks nothing and reports nothing, so check the title afterwards.
    void open(std::string_view entry) {
        for (auto const* button : fixture.host.find_all("nav button"))
            if (button->children()[1]->text_content() == entry) {
                fixture.host.click(*button);
                return;
            }
    }

    WorkspaceHost fixture;
    // Declared after the fixture because it is built from it: members are constructed in this
    // order and destroyed in reverse.
    ShellRoots roots{fixture, domain::UserRole::supplier};
};

TEST_F(SupplierWorkspaceTest, OpensOnOrdersAndMovesBetweenPages) {
    render();
    EXPECT_EQ(title(), "Orders");
    EXPECT_NE(fixture.host.find_by_text("Supplier workspace"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Supplier center"), nullptr);
    EXPECT_TRUE(active("Orders"));
    EXPECT_EQ(fixture.host.find("button[title=\"Back to orders\"]"), nullptr);
    ASSERT_TRUE(fixture.wait_for_text("No sub-orders are assigned to you"));
    ASSERT_TRUE(fixture.wait_for_text("Your profile has not synchronized"));
    // Orders comes last so that it is also tested as a destination, not just as the opening page.
    for (auto [entry, shown] :
         {std::pair{"Products", "Products"}, {"Billing", "Billing"}, {"Orders", "Orders"}}) {
        open(entry);
        EXPECT_EQ(title(), shown);
        EXPECT_TRUE(active(entry));
        EXPECT_EQ(fixture.host.find_by_text("Mark all as read"), nullptr);
    }
}

TEST_F(SupplierWorkspaceTest, UntilTheFirstSynchronisationEndsNoSubOrdersSaysLoading) {
    // The hold must be in place before render(), or the first synchronisation could be answered
    // before the test looks at the page.
    auto const first_pass = fixture.hold_next_reply("/api/v3/message-sync");
    render();
    ASSERT_TRUE(first_pass->wait_for_arrivals(1));
    // The local copy has been read: the products page, which does not wait
    // for the service, says it holds nothing.
    open("Products");
    ASSERT_TRUE(fixture.wait_for_text("No products yet"));
    open("Orders");
    EXPECT_NE(fixture.host.find_by_text("Loading orders…"), nullptr);
    EXPECT_EQ(fixture.host.find_by_text("No sub-orders are assigned to you"), nullptr);
    open("Billing");
    EXPECT_EQ(fixture.host.find_by_text("No billing records yet"), nullptr);
    open("Orders");
    // This releases the held reply; only then may the page say that there are no orders.
    first_pass->open();
    ASSERT_TRUE(fixture.wait_for_text("No sub-orders are assigned to you"));
}

TEST_F(SupplierWorkspaceTest, TheOrderConversationKeepsOrdersActiveAndSurvivesItsRowLeaving) {
    add_sub_order(11, "pending", "2024-04-01T08:00:00+00:00");
    add_sub_order(12, "preparing", "2024-04-02T08:00:00+00:00");
    fixture.store.add_conversation(120, subject_json("sub_order", "sub_order_id", 12));
    fixture.store.add_message(message(120, domain::message_content::ConversationTextSent{"hi"}, 7, 1, 1));
    render();
    // One message in conversation 120 gives a badge of 1, although two sub-orders are listed. The
    // click below needs both rows drawn, and this is the only wait before it.
    ASSERT_TRUE(fixture.wait([&] { return badge("Orders") == "1"; }));

    // Sub-order 12, the later updated one, is listed first, which leaves 11 at index 1.
    fixture.host.click(*fixture.host.find_all("article button")[1]); // sub-order 11
    EXPECT_EQ(title(), "Sub-order conversation");
    EXPECT_TRUE(active("Orders"));
    EXPECT_EQ(fixture.host.find("h2")->text_content(), "Sub-order #11");
    ASSERT_NE(fixture.host.find("button[title=\"Back to orders\"]"), nullptr);

    ok(fixture.store.connection().execute("DELETE FROM sub_order_projection WHERE sub_order_id = 11"));
    // The delete went straight to the database, so the page learns of it through this topic.
    fixture.publish({database::ProjectionTopic::SubOrders});
    ASSERT_TRUE(fixture.wait_for_text("The order has not synchronized"));
    EXPECT_EQ(title(), "Sub-order conversation");

    fixture.host.click(*fixture.host.find("button[title=\"Back to orders\"]"));
    EXPECT_EQ(title(), "Orders");
    EXPECT_EQ(fixture.host.find_all("article").size(), 1u);
}

TEST_F(SupplierWorkspaceTest, TheNotificationControlsFilterAndStayChosen) {
    fixture.store.add_message(
        message(1, domain::message_content::ConversationTextSent{"n"}, std::nullopt, 10, 10));
    // The notification goes with message 10 added above. Its last argument marks it as read, hence
    // the count of 0, the empty badge and the disabled button.
    fixture.store.add_notification(10, R"({"type":"welcome"})", true);
    render();
    open("Notifications");
    EXPECT_EQ(title(), "Notifications");
    EXPECT_EQ(badge("Notifications"), "");
    ASSERT_TRUE(fixture.wait_for_text("Unread (0)"));
    EXPECT_TRUE(fixture.button("Mark all as read").attribute("disabled").has_value());
    EXPECT_TRUE(fixture.button("All").has_class("bg-emerald-50"));
    fixture.click("Unread (0)");
    EXPECT_TRUE(fixture.button("Unread (0)").has_class("bg-emerald-50"));
    open("Billing");
    EXPECT_EQ(fixture.host.find_by_text("Unread (0)"), nullptr);
    open("Notifications");
    // The filter outlives the visit to Billing, where its buttons were gone.
    EXPECT_TRUE(fixture.button("Unread (0)").has_class("bg-emerald-50"));
}

TEST_F(SupplierWorkspaceTest, AFailedLoadKeepsTheListsAndOnlyItsTopicsReload) {
    add_sub_order(11, "pending", "2024-04-01T08:00:00+00:00");
    render();
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find("article") != nullptr; }));

    // The capital S matches no known status, so the next load of sub-orders fails.
    ok(fixture.store.connection().execute("UPDATE sub_order_projection SET status = 'Shipped'"));
    fixture.publish({database::ProjectionTopic::Notifications});
    // A notifications change does not read the sub-orders again, so the bad row goes unnoticed and
    // no toast appears.
    EXPECT_TRUE(fixture.stays_false([&] { return !fixture.toasts->messages().empty(); }));
    fixture.publish({database::ProjectionTopic::Conversations});
    ASSERT_TRUE(fixture.wait_for_toasts(1));
    EXPECT_EQ(fixture.toasts->messages()[0], "Unable to load supplier data: Matching variant not found");
    EXPECT_NE(fixture.host.find_by_text("Pending"), nullptr);

    // A broken category blocks the other lists of the same pass.
    ok(fixture.store.connection().execute("UPDATE sub_order_projection SET status = 'shipped'"));
    // The status is valid again, so this category, which has nothing but an id, is the one cause
    // of the second failure.
    fixture.store.add_category(1, R"({"id":1})");
    fixture.publish({database::ProjectionTopic::SubOrders});
    ASSERT_TRUE(fixture.wait_for_toasts(2));
    EXPECT_TRUE(fixture.toasts->messages()[1].starts_with("Unable to load supplier data: "))
        << fixture.toasts->messages()[1];
    // The row now says shipped, yet the page still shows Pending: a failed pass replaces none of
    // its lists, not even those that could be read.
    EXPECT_NE(fixture.host.find_by_text("Pending"), nullptr);
}

} // namespace
