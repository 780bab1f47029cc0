// The store workspace page: which view each area of a store shows, and the
// store's conversation list.

#include "json/PlainEnum.h"
#include "stores/ConversationChatView.h"
#include "stores/StorePages.h"
#include "workspace/WorkspaceHost.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::stores;

namespace {

// Store 5 is the store under test. Conversations given another store id, such as 6, 8 or 9, are
// there to be left out.
constexpr std::int64_t store_id = 5;

// Renders its props as one line of text, so a test can check the conversation id, the viewer's
// role and the number of contacts by waiting for a single string such as "chat of 50 for provider
// with 0 contacts".
ui::Node fake_chat(ConversationChatProps props) {
    return ui::el("div").cls("fake-chat")("chat of " + std::to_string(props.conversation.conversation_id) +
                                          " for " + std::string(json::wire_name(props.viewer_role)) +
                                          " with " + std::to_string(props.contacts.size()) + " contacts");
}

// The conversation id names the store's own conversation. Nothing here checks that it exists:
// tests pass 50 both with and without a stored conversation 50, which is how they reach the page's
// fallbacks.
StoreRecord store_record(database::StoreSetupStatus status, std::int64_t conversation_id) {
    StoreRecord record;
    record.store_id = store_id;
    record.definition = store_definition();
    record.status = status;
    record.conversation_id = conversation_id;
    return record;
}

// A shell's one place for the store page: new props, same page.
struct PagePlaceProps {
    ui::Signal<StoreWorkspacePageProps> page;
    friend bool operator==(PagePlaceProps const&, PagePlaceProps const&) = default;
};

// Reading the signal while rendering ties this component to it, so a later page.set() renders
// again with the new props. show() depends on this, since it mounts the page just once.
ui::Node PagePlace(PagePlaceProps const& props) {
    return ui::component<StoreWorkspacePage>(props.page.get());
}

class StoreWorkspaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The page takes its chat view from the root context, so this has to be provided before
        // the first render.
        fixture.host.provide_root(ConversationChatView{&fake_chat});
        // Conversation 2 has no store as its subject, and its member 1 is the viewer. Neither may
        // show in the results: the chat still reports 0 contacts with this member stored.
        fixture.store.add_conversation(2, subject_json("user_config"));
        fixture.store.add_member(2, 1);
    }
    // Shows the page with these props and waits for `expected`.
    void show(StoreRecord record, StoreArea area, std::string_view expected,
              domain::UserRole role = domain::UserRole::provider) {
        // The props go in before the first render, so the page does not start from the empty
        // default record. Later calls change just the signal, and the page already mounted has to
        // follow.
        page.set({std::move(record), role, area});
        if (!rendered) fixture.host.render<PagePlace>({page});
        rendered = true;
        // A fatal assertion leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(fixture.wait_for_text(expected)) << fixture.html();
    }
    void add_unread(std::int64_t conversation_id, int count) {
        // The counter runs on across calls, so message ids and inbox positions do not repeat
        // within a test: the first message gets id 101 at position 1, the next id 102 at position
        // 2. The sender is user 9, not the viewer, so the messages count as unread.
        for (int k = 0; k < count; ++k, ++inbox)
            fixture.store.add_message(message(conversation_id,
                                              domain::message_content::ConversationTextSent{"hi"}, 9,
                                              static_cast<int>(inbox + 100), inbox));
    }

    WorkspaceHost fixture;
    ui::Signal<StoreWorkspacePageProps> page{StoreWorkspacePageProps{}};
    bool rendered = false;
    std::int64_t inbox = 1;
};

// Store 5 has an orders conversation and nothing for products or tasks, so one area shows its
// empty panel and the other two wait. Conversation 61 belongs to store 6 and must not count.
TEST_F(StoreWorkspaceTest, AnActiveStoresAreasAreEmptyPanelsOnceTheirConversationExists) {
    fixture.store.add_conversation(60, store_subject("store_orders", store_id));
    fixture.store.add_conversation(61, store_subject("store_orders", 6));
    struct Case {
        StoreArea area;
        char const* shown;
    };
    for (auto c : {Case{StoreArea::Orders, "No orders yet"},
                   Case{StoreArea::Products, "Preparing the store workspace…"},
                   Case{StoreArea::Tasks, "Preparing the store workspace…"}}) {
        show(store_record(database::StoreSetupStatus::active, 50), c.area, c.shown);
        EXPECT_NE(fixture.host.find("section.flex.h-full.min-h-0.flex-col > div.min-h-0.flex-1"), nullptr);
    }
    show(store_record(database::StoreSetupStatus::active, 50), StoreArea::Orders,
         "Platform orders will appear here when they enter the store.");
}

// During set-up the work areas share the conversation named in the record. If that one is gone,
// the page falls back to a build_store conversation with this store as its subject: 52 is taken,
// 51 is not because it belongs to store 9.
TEST_F(StoreWorkspaceTest, AStoreInSetUpShowsItsOwnConversationInEveryWorkArea) {
    fixture.store.add_conversation(50, store_subject("build_store", store_id));
    fixture.store.add_conversation(51, store_subject("build_store", 9));
    for (auto area : {StoreArea::Orders, StoreArea::Products, StoreArea::Tasks})
        show(store_record(database::StoreSetupStatus::selecting_manager, 50), area,
             "chat of 50 for provider with 0 contacts");
    // Its own conversation missing: the build conversation of the store.
    fixture.store.add_conversation(52, store_subject("build_store", store_id));
    ok(fixture.store.connection().execute("DELETE FROM conversation_projection WHERE conversation_id = 50"));
    // The delete goes straight to the database, so the page learns of it through this notice.
    fixture.publish({database::ProjectionTopic::Conversations});
    show(store_record(database::StoreSetupStatus::configuring_team, 50), StoreArea::Tasks,
         "chat of 52 for provider with 0 contacts");
    ok(fixture.store.connection().execute("DELETE FROM conversation_projection WHERE conversation_id = 52"));
    fixture.publish({database::ProjectionTopic::Conversations});
    show(store_record(database::StoreSetupStatus::configuring_team, 50), StoreArea::Tasks,
         "Preparing the store workspace…");
}

TEST_F(StoreWorkspaceTest, TheConversationsAreaListsTheStoresConversationsOnly) {
    fixture.store.add_conversation(50, store_subject("store_config", store_id));
    // The last argument makes this conversation a closed one. It is listed all the same, dimmed
    // and with a lock.
    fixture.store.add_conversation(53, store_subject("store_default", store_id), empty_context, true);
    fixture.store.add_conversation(54, store_subject("store_orders", 8));
    fixture.store.add_conversation(55, subject_json("provider_contact"));
    add_unread(50, 3);
    // show() would wait for loaded text, so the props are set and rendered by hand to catch the
    // page before its first load.
    page.set({store_record(database::StoreSetupStatus::active, 50), domain::UserRole::merchant,
              StoreArea::Conversations});
    {
        // The hold ends with this block. The loading text is checked inside it, and the wait that
        // follows needs the database back.
        auto const before_the_first_load = fixture.hold_database();
        fixture.host.render<PagePlace>({page});
        EXPECT_NE(fixture.host.find_by_text("Loading store conversations…"), nullptr);
    }
    ASSERT_TRUE(fixture.wait_for_text("Store configuration conversation #5"));
    EXPECT_NE(fixture.host.find_by_text("Team and store configuration"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Daily store collaboration"), nullptr);
    EXPECT_EQ(fixture.host.find_by_text("Order collaboration #8"), nullptr);
    EXPECT_EQ(fixture.host.find_by_text("Contact conversation"), nullptr);
    EXPECT_EQ(fixture.host.find_all("aside button").size(), 2u);
    EXPECT_NE(fixture.host.find_by_text("3"), nullptr); // the unread pill
    EXPECT_EQ(fixture.host.find_all("span.bg-emerald-700").size(), 1u);
    EXPECT_NE(fixture.host.find_by_text("Select a store conversation to view details"), nullptr);

    // Climbs from the title's text to the enclosing button and gives null if there is none. The
    // lookup runs again on each call, so it sees the classes as they are after a click.
    auto row = [&](std::string_view title) {
        auto const* node = fixture.host.find_by_text(title);
        while (node && node->tag() != "button")
            node = node->parent();
        return node;
    };
    EXPECT_TRUE(row("Store team conversation #5")->has_class("opacity-65"));
    EXPECT_EQ(fixture.host.find_all("svg.text-stone-400").size(), 1u); // the lock of the closed one
    fixture.host.click(*row("Store team conversation #5"));
    EXPECT_TRUE(row("Store team conversation #5")->has_class("bg-stone-200"));
    EXPECT_NE(fixture.host.find_by_text("chat of 53 for merchant with 0 contacts"), nullptr);
    fixture.host.click(*row("Store configuration conversation #5"));
    EXPECT_TRUE(row("Store configuration conversation #5")->has_class("bg-emerald-50/70"));
    EXPECT_NE(fixture.host.find_by_text("chat of 50 for merchant with 0 contacts"), nullptr);

    // A conversation that leaves the list takes the selection's view with it.
    ok(fixture.store.connection().execute("DELETE FROM conversation_projection WHERE conversation_id = 50"));
    fixture.publish({database::ProjectionTopic::Conversations});
    // Conversation 53 is still listed, but it is not selected in place of the deleted one.
    ASSERT_TRUE(fixture.wait_for_text("Select a store conversation to view details"));
}

TEST_F(StoreWorkspaceTest, TheChatGetsTheContactsReadBesideTheConversations) {
    fixture.store.add_conversation(50, store_subject("store_config", store_id));
    fixture.store.add_member(50, 3, profile_json("Ada"));
    show(store_record(database::StoreSetupStatus::configuring_team, 50), StoreArea::Tasks,
         "chat of 50 for provider with 1 contacts");

    // Only a member row is new, yet the notice about conversations is enough, because the contacts
    // are read along with them.
    fixture.store.add_member(50, 4, profile_json("Bo"));
    fixture.publish({database::ProjectionTopic::Conversations});
    ASSERT_TRUE(fixture.wait_for_text("chat of 50 for provider with 2 contacts")) << fixture.html();
}

TEST_F(StoreWorkspaceTest, AStoreWithoutConversationsSaysSo) {
    fixture.store.add_conversation(54, store_subject("store_orders", 8));
    show(store_record(database::StoreSetupStatus::active, 50), StoreArea::Conversations,
         "No store conversations yet");
    EXPECT_NE(fixture.host.find_by_text("Store setup and later team conversations will appear here."),
              nullptr);
}

TEST_F(StoreWorkspaceTest, TheOverviewFollowsTheStoresConversationWhenItChanges) {
    fixture.provide_message_client();
    fixture.host.set_typing(ui::MemoryHost::Typing::per_key);
    // The viewer owns the build conversation and manages the configured store.
    fixture.store.add_conversation(50, store_subject("build_store", store_id));
    fixture.store.add_member(50, 1, profile_json("Olivia"));
    fixture.store.add_conversation(60, store_subject("store_config", store_id));
    fixture.store.add_member(
        60, 1, profile_json("Olivia"),
        R"({"role":"supervisor","scope":["read","write"],"history_policy":"full_conversation"})");
    fixture.store.add_member(60, 3, profile_json("Ada"));
    show(store_record(database::StoreSetupStatus::configuring_team, 50), StoreArea::Overview,
         "1 current members");
    // The store and the mounted page stay the same and only the conversation id moves from 50 to
    // 60, so the overview has to drop what it read for 50.
    show(store_record(database::StoreSetupStatus::configuring_team, 60), StoreArea::Overview,
         "Team and groups");
    auto const* group_name = fixture.host.find_by_role("textbox", "Group name");
    ASSERT_NE(group_name, nullptr);
    fixture.host.type(*group_name, "Packing");
    fixture.click("Add");
    ASSERT_TRUE(fixture.wait([&] { return fixture.service->posts().size() == 1; }));
    // The post must go to the conversation shown now, not to the one the page was first mounted
    // with.
    EXPECT_EQ(fixture.service->posts()[0].conversation_id, 60);
}

TEST_F(StoreWorkspaceTest, TheOverviewStandsWithoutTheFrame) {
    fixture.provide_message_client();
    // No conversation 50 is stored here, and the overview shows its heading regardless.
    show(store_record(database::StoreSetupStatus::active, 50), StoreArea::Overview, "Store overview");
    EXPECT_EQ(fixture.host.find("section.flex-col"), nullptr);
}

} // namespace
