// The merchant shell: its sidebar, navigation, header and account footer,
// run with its real tasks (inbox loop, agent server, loaders, coroutines)
// against the loopback service.

#include "merchant_workspace/MerchantWorkspace.h"

#include <boost/asio/ip/tcp.hpp>

#include "mcp/LoopbackProbe.h"
#include "support/SyncFixture.h"
#include "workspace/ShellRoots.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::merchant_workspace;

namespace {

// The lower-case first letter lets the footer test tell an initial kept as it is, "m", from one
// raised to "M".
constexpr char const* merchant_profile =
    R"({"display_name":"mia Lund","email":"mia@shop.example","avatar_url":null})";

class MerchantWorkspaceTest : public ::testing::Test {
  protected:
    void render() { fixture.host.render<MerchantWorkspace>({workspace_token}); }
    std::string title() { return fixture.host.find("header p")->text_content(); }
    // Null while no submenu is open, which submenu_entries() turns into an empty list. The tests
    // look it up afresh after a click instead of keeping the pointer.
    ui::DomNode const* submenu() { return fixture.host.find("aside div.ml-4"); }
    std::vector<std::string> submenu_entries() {
        std::vector<std::string> labels;
        if (auto const* menu = submenu())
            for (auto const* button : menu->children())
                labels.push_back(button->text_content());
        return labels;
    }

    // The roots are built from the fixture, so the fixture has to be declared first; it is then
    // also destroyed last.
    WorkspaceHost fixture;
    ShellRoots roots{fixture, domain::UserRole::merchant};
};

TEST_F(MerchantWorkspaceTest, OpensOnBillingAndListsNoStoresOnceLoaded) {
    {
        // While this guard lives the loaders cannot finish their reads, so the loading texts can
        // be checked without a race. The block's end releases it, and the waits below then see the
        // loaded state.
        auto const before_the_first_loads = fixture.hold_database();
        render();
        EXPECT_EQ(title(), "Billing");
        EXPECT_NE(fixture.host.find_by_text("Merchant center"), nullptr);
        EXPECT_NE(fixture.host.find_by_text("Loading stores…"), nullptr);
        EXPECT_NE(fixture.host.find_by_text("Restoring your profile…"), nullptr);
        EXPECT_NE(fixture.host.find_by_text("Local MCP available"), nullptr);
        EXPECT_NE(fixture.host.find_by_text("Available only while you are signed in"), nullptr);
        EXPECT_NE(fixture.host.find_by_text("http://127.0.0.1:0/mcp"), nullptr);
    }
    ASSERT_TRUE(fixture.wait_for_text("No stores yet"));
    ASSERT_TRUE(fixture.wait_for_text("Your profile has not synchronized"));
    EXPECT_EQ(fixture.host.find("aside span.rounded-full")->text_content(), "0");
    EXPECT_EQ(fixture.host.find_by_text("All"), nullptr); // the filter is the notifications page's
    EXPECT_TRUE(fixture.button("Billing").has_class("bg-white/12"));
}

TEST_F(MerchantWorkspaceTest, UntilTheFirstSynchronisationEndsNoStoresSaysLoading) {
    // Set up before render(), because rendering starts the inbox loop, whose opening pass is the
    // request to be held.
    auto const first_pass = fixture.hold_next_reply("/api/v3/message-sync");
    render();
    ASSERT_TRUE(first_pass->wait_for_arrivals(1));
    // This text comes from a finished local read. Once it shows, a sidebar that still says it is
    // loading is waiting for the held pass and not for the database.
    ASSERT_TRUE(fixture.wait_for_text("Your profile has not synchronized"));
    EXPECT_TRUE(fixture.stays_false([&] { return fixture.host.find_by_text("No stores yet") != nullptr; }));
    EXPECT_NE(fixture.host.find_by_text("Loading stores…"), nullptr);
    EXPECT_EQ(fixture.host.find_by_text("No billing records yet"), nullptr);
    // Releasing the reply ends the first pass, and with it the empty lists may be reported as
    // empty.
    first_pass->open();
    ASSERT_TRUE(fixture.wait_for_text("No stores yet"));
    ASSERT_TRUE(fixture.wait_for_text("No billing records yet"));
}

TEST_F(MerchantWorkspaceTest, StoreEntriesOpenTheirOverviewAndTheirSubmenus) {
    // The two states give different submenus: the active store gets four entries, the one still
    // selecting its manager gets Conversations alone.
    add_listed_store(fixture.store, 5, "Juniper & Clay", "etsy", "active");
    add_listed_store(fixture.store, 6, "Fern Studio", "etsy", "selecting_manager");
    render();
    ASSERT_TRUE(fixture.wait_for_text("Fern Studio"));
    EXPECT_EQ(fixture.host.find("aside span.rounded-full")->text_content(), "2");
    EXPECT_NE(fixture.host.find_by_text("Operations manager selection"), nullptr);
    // The expand buttons are found by their title attribute, one for each store in list order:
    // index 0 is store 5 and index 1 is store 6.
    auto const chevrons = fixture.host.find_all("button[title]");
    ASSERT_EQ(chevrons.size(), 2u);
    EXPECT_EQ(chevrons[0]->attribute("title"), "Expand store");

    fixture.host.click(*chevrons[0]);
    EXPECT_EQ(submenu_entries(), (std::vector<std::string>{"Orders", "Products", "Conversations", "Tasks"}));
    // The buttons are searched for again after each click, since the click changes the tree and
    // this title with it.
    EXPECT_EQ(fixture.host.find_all("button[title]")[0]->attribute("title"), "Collapse store");
    EXPECT_EQ(title(), "Billing"); // a submenu does not change the page
    fixture.host.click(*fixture.host.find_all("button[title]")[0]);
    EXPECT_EQ(submenu(), nullptr);
    fixture.host.click(*fixture.host.find_all("button[title]")[1]);
    EXPECT_EQ(submenu_entries(), (std::vector<std::string>{"Conversations"}));

    // The submenu of store 6 is still open from the click above, so its Conversations entry can be
    // checked while the overview is the current page.
    fixture.host.click(*fixture.host.find_by_text("Fern Studio"));
    EXPECT_EQ(title(), "Fern Studio");
    EXPECT_FALSE(fixture.button("Conversations").has_class("bg-white/10")); // none stands for the overview
    ASSERT_TRUE(fixture.wait_for_text("Store overview"));
    fixture.click("Conversations");
    EXPECT_TRUE(fixture.button("Conversations").has_class("bg-white/10"));
    ASSERT_TRUE(fixture.wait_for_text("No store conversations yet"));

    // The store leaves the list: the page stays, with its fallback.
    ok(fixture.store.connection().execute("DELETE FROM pending_store_projection"));
    // The row was deleted directly in the database, so the topic is published by hand to make the
    // loaders read the stores again.
    fixture.publish({database::ProjectionTopic::Stores});
    ASSERT_TRUE(fixture.wait_for_text("Store information has not synchronized"));
    EXPECT_EQ(title(), "Store");
    EXPECT_EQ(submenu_entries(), std::vector<std::string>{}); // the list shows store 5 only, closed
}

TEST_F(MerchantWorkspaceTest, AStoreConversationOpensInTheChat) {
    add_listed_store(fixture.store, 6, "Fern Studio", "etsy", "configuring_categories");
    // The conversation's id is 60 and its subject is store 6. The title looked for below ends in
    // #6, so it is built from the subject and not from the conversation's id.
    fixture.store.add_conversation(60, store_subject("store_config", 6));
    render();
    ASSERT_TRUE(fixture.wait_for_text("Fern Studio"));
    // The Conversations entry exists only inside an open submenu, so the store has to be expanded
    // before it can be clicked.
    fixture.host.click(*fixture.host.find_all("button[title]")[0]);
    fixture.click("Conversations");
    ASSERT_TRUE(fixture.wait_for_text("Store configuration conversation #6"));
    fixture.host.click(*fixture.host.find_by_text("Store configuration conversation #6"));
    // The conversation chat itself, not a stand-in: its header counts the members.
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_by_text("0 members") != nullptr; }));
}

TEST_F(MerchantWorkspaceTest, TheNotificationsHeaderFiltersAndMarksAll) {
    // The last argument of add_notification differs between 10 and 11, so exactly one of the two
    // counts as unread. That gives the "1" in the sidebar and the single row under the Unread
    // filter.
    for (int number : {10, 11}) {
        fixture.store.add_message(
            message(1, domain::message_content::ConversationTextSent{"n"}, std::nullopt, number, number));
        fixture.store.add_notification(number, R"({"type":"welcome"})", number == 11);
    }
    render();
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find("nav span.rounded-full") != nullptr; }));
    EXPECT_EQ(fixture.host.find("nav span.rounded-full")->text_content(), "1");
    // The button is found by its whole text, the label followed directly by the count. Once the
    // count is gone, the same button is plain "Notifications" further down.
    fixture.click("Notifications1");
    EXPECT_EQ(title(), "Notifications");
    EXPECT_TRUE(fixture.button("All").has_class("bg-emerald-50"));
    fixture.click("Unread (1)");
    EXPECT_TRUE(fixture.button("Unread (1)").has_class("bg-emerald-50"));
    EXPECT_EQ(fixture.host.find_all("aside.min-h-0 button").size(), 1u);

    // The Unread filter is still on here, so marking the last unread row also empties the list and
    // brings up its fallback text.
    fixture.click("Mark all as read");
    ASSERT_TRUE(fixture.wait_for_text("Unread (0)"));
    EXPECT_TRUE(fixture.button("Mark all as read").attribute("disabled").has_value());
    // The sidebar's count is read by a loader of its own.
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find("nav span.rounded-full") == nullptr; }));
    EXPECT_NE(fixture.host.find_by_text("No unread notifications"), nullptr);

    // The filter outlives a visit to another page.
    fixture.click("Billing");
    EXPECT_EQ(fixture.host.find_by_text("Unread (0)"), nullptr);
    fixture.click("Notifications");
    EXPECT_TRUE(fixture.button("Unread (0)").has_class("bg-emerald-50"));
}

TEST_F(MerchantWorkspaceTest, TheFooterShowsTheProfileAndSignsOut) {
    fixture.store.add_current_user("merchant");
    ok(fixture.store.connection().execute("UPDATE current_user_projection SET profile_json = ?1",
                                          merchant_profile));
    render();
    ASSERT_TRUE(fixture.wait_for_text("mia@shop.example"));
    EXPECT_NE(fixture.host.find_by_text("mia Lund"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("m"), nullptr); // the initial, case unchanged
    // The first synchronisation against the (empty) service ends the mark.
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find_by_text("Synchronizing") == nullptr; }));

    fixture.click("Sign out");
    // poll() does not wait, so the click must already have put its message in the channel by now.
    auto sent = roots.session.second.poll();
    ASSERT_EQ(sent.state, decltype(sent)::State::ready);
    EXPECT_TRUE(std::holds_alternative<auth::SignOut>(*sent.value));

    // The same session is kept and just the first flag is raised, so the disabled button can be
    // put down to that flag.
    roots.auth_state.set(auth::AuthState{roots.auth_state.peek().session, true, false});
    fixture.host.settle();
    EXPECT_TRUE(fixture.button("Sign out").attribute("disabled").has_value());
    fixture.click("Sign out");
    // Pending means that the channel is open but empty: the click on the disabled button sent
    // nothing.
    EXPECT_EQ(roots.session.second.poll().state, decltype(sent)::State::pending);
}

TEST_F(MerchantWorkspaceTest, AnUnreadableProfileIsToastedAndLeftOut) {
    // "wizard" is not a role the reader knows, so decoding this row fails, on the first load as on
    // each later one.
    fixture.store.add_current_user("wizard");
    render();
    // Other pages read the same row: look for the profile's own toasts.
    ASSERT_TRUE(fixture.wait_for_toast("Unable to read the local user profile: Matching variant not found"));
    ASSERT_TRUE(fixture.wait_for_text("Your profile has not synchronized"));
    EXPECT_FALSE(fixture.has_toast("Unable to refresh the local user profile: "));
    // Reading the same bad row again has to fail with the refresh wording. The check above makes
    // sure that such a toast was not there before.
    fixture.publish({database::ProjectionTopic::CurrentUser});
    ASSERT_TRUE(
        fixture.wait_for_toast("Unable to refresh the local user profile: Matching variant not found"));
}

// The agent box tells what is true of the server: available while it serves,
// and not once its port turned out to be taken.
TEST(MerchantWorkspaceAgentBoxTest, TheAgentBoxSaysWhetherTheServerCouldStart) {
    // Here dot is the CSS class that colours the status mark, while title and note are the texts
    // around the server's address.
    struct Case {
        std::string name;
        bool port_taken;
        std::string dot;
        std::string title;
        std::string note;
    };
    std::vector<Case> const cases = {
        {"a free port", false, "bg-emerald-300", "Local MCP available",
         "Available only while you are signed in"},
        {"a port taken", true, "bg-rose-300", "Local MCP unavailable",
         "Could not start: sign out and in again to retry"},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        boost::asio::io_context io;
        // Built without an endpoint, this acceptor holds no port, which suits the free case. It is
        // declared outside the branch so that a port taken below stays taken until the iteration
        // ends.
        boost::asio::ip::tcp::acceptor taken(io);
        std::uint16_t port = closed_port();
        if (each.port_taken) {
            taken = boost::asio::ip::tcp::acceptor(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
            port = taken.local_endpoint().port();
        }
        WorkspaceHost fixture;
        ShellRoots roots{fixture, domain::UserRole::merchant, port};
        fixture.host.render<MerchantWorkspace>({workspace_token});
        if (each.port_taken) {
            ASSERT_TRUE(
                fixture.wait_for_toast("The local MCP service could not start: Address already in use"));
            ASSERT_TRUE(fixture.wait_for_text(each.title));
        } else {
            // The box says "available" from the first render, so waiting for that text would prove
            // nothing. The test waits for a real session instead, then settles so that a late
            // failure would still show.
            ASSERT_TRUE(eventually([&] { return opens_session(port); }));
            fixture.host.settle();
        }
        auto const* box = fixture.host.find("aside div.mt-auto");
        ASSERT_NE(box, nullptr);
        // The three parts follow each other without separators: for port 5000, the title, then the
        // address ending in :5000/mcp, then the note.
        EXPECT_EQ(box->text_content(),
                  each.title + "http://127.0.0.1:" + std::to_string(port) + "/mcp" + each.note);
        EXPECT_NE(fixture.host.find("aside div.mt-auto span." + each.dot), nullptr) << fixture.html();
        EXPECT_EQ(
            fixture.host.find_by_text(each.port_taken ? "Local MCP available" : "Local MCP unavailable"),
            nullptr);
    }
}

} // namespace
