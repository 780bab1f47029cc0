// The provider shell: its sidebar, store entries, header switches and page
// navigation, run with its real tasks (inbox loop, loaders, coroutines)
// against the loopback service; and the profile page it shows.

#include "provider_workspace/ProviderWorkspace.h"

#include "conversations/Staged.h"
#include "provider_workspace/ProviderProfilePage.h"
#include "workspace/ShellRoots.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::provider_workspace;

namespace {

// Renders the whole shell over the fixture's store. The helpers search the page again at each
// call, so they give its state after the last click and not an earlier one.
class ProviderWorkspaceTest : public ::testing::Test {
  protected:
    void render() { fixture.host.render<ProviderWorkspace>({workspace_token}); }
    std::string title() { return fixture.host.find("header p")->text_content(); }
    bool shows(std::string_view text) { return fixture.host.find_by_text(text) != nullptr; }
    // The sidebar buttons with a title attribute are the stores' expand switches, one for each
    // store, in the order of the stores. The title itself changes between "Expand store" and
    // "Collapse store".
    std::vector<ui::DomNode const*> toggles() { return fixture.host.find_all("aside button[title]"); }
    // The labels of the open submenus, each item marked "*" when active.
    std::vector<std::string> submenu_items() {
        // Flattens the open submenus into one list in page order, so items are told apart by
        // position. With both stores of the test below open, 0 to 3 belong to the first and 4 to
        // the second.
        std::vector<std::string> labels;
        for (auto const* item : fixture.host.find_all("aside div.ml-4 button"))
            labels.push_back(item->text_content() + (item->has_class("bg-white/10") ? "*" : ""));
        return labels;
    }

    // Declared before `roots`, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    WorkspaceHost fixture;
    ShellRoots roots{fixture, domain::UserRole::provider};
};

TEST_F(ProviderWorkspaceTest, OpensOnBillingAndSaysWhereStoresWillAppear) {
    {
        // Holds the first loads back so the shell can be checked in its opening state. The text
        // awaited after the block can come only once the hold is gone.
        auto const before_the_first_loads = fixture.hold_database();
        render();
        EXPECT_EQ(title(), "Billing");
        EXPECT_TRUE(shows("Service provider center"));
        EXPECT_TRUE(shows("Service provider workspace"));
        EXPECT_TRUE(shows("Loading stores…"));
        // The store count reads 0 both while loading and when there are no stores, so the text
        // beside it is what tells the two apart.
        EXPECT_EQ(fixture.host.find("aside span.rounded-full")->text_content(), "0");
        EXPECT_TRUE(fixture.button("Billing").has_class("bg-white/12"));
    }
    ASSERT_TRUE(fixture.wait_for_text("Stores appear here after you join their teams"));
    EXPECT_EQ(fixture.host.find("aside span.rounded-full")->text_content(), "0");
    EXPECT_EQ(fixture.host.find("button[title='Back to profile']"), nullptr);
}

TEST_F(ProviderWorkspaceTest, StoreEntriesOpenTheirAreasAndKeepTheirSubmenus) {
    // One store in each state: the active one offers four areas, the one still selecting its
    // manager only Conversations.
    add_listed_store(fixture.store, 5, "Juniper & Clay", "shopify", "active");
    add_listed_store(fixture.store, 7, "Fern Studio", "shopify", "selecting_manager");
    render();
    ASSERT_TRUE(fixture.wait_for_text("Fern Studio"));
    EXPECT_EQ(fixture.host.find("aside span.rounded-full")->text_content(), "2");
    EXPECT_TRUE(shows("Shopify"));
    // An assertion, because the lines below index into the list.
    ASSERT_EQ(toggles().size(), 2u);
    EXPECT_EQ(toggles()[0]->attribute("title"), "Expand store");

    fixture.host.click(*toggles()[0]);
    fixture.host.click(*toggles()[1]);
    EXPECT_EQ(toggles()[0]->attribute("title"), "Collapse store");
    // Four items of Juniper & Clay, then one of Fern Studio. None is marked, as the page shown is
    // still Billing.
    EXPECT_EQ(submenu_items(),
              (std::vector<std::string>{"Orders", "Products", "Conversations", "Tasks", "Conversations"}));
    EXPECT_EQ(title(), "Billing"); // a submenu does not change the page

    // Opening a store by its name shows its page but marks no item. The marks come only from
    // choosing an area.
    fixture.host.click(*fixture.host.find_by_text("Fern Studio"));
    EXPECT_EQ(title(), "Fern Studio");
    EXPECT_EQ(submenu_items(),
              (std::vector<std::string>{"Orders", "Products", "Conversations", "Tasks", "Conversations"}));
    // Index 4 is Fern Studio's only item. Both stores have one called Conversations, so its text
    // would not say which is meant.
    fixture.host.click(*fixture.host.find_all("aside div.ml-4 button")[4]);
    EXPECT_EQ(submenu_items(),
              (std::vector<std::string>{"Orders", "Products", "Conversations", "Tasks", "Conversations*"}));
    // Index 1 is Products of Juniper & Clay. The page changes store, and the mark leaves Fern
    // Studio's item, so there is one active area across all submenus.
    fixture.host.click(*fixture.host.find_all("aside div.ml-4 button")[1]);
    EXPECT_EQ(title(), "Juniper & Clay");
    EXPECT_EQ(submenu_items(),
              (std::vector<std::string>{"Orders", "Products*", "Conversations", "Tasks", "Conversations"}));

    // The submenus stay open across pages; a toggle closes only its own.
    fixture.click("Conversations");
    // The title shows that the shell's own Conversations page opened, not the area of the same
    // name in a store.
    EXPECT_EQ(title(), "Conversations");
    fixture.host.click(*toggles()[0]);
    EXPECT_EQ(submenu_items(), std::vector<std::string>{"Conversations"});

    // The shown store leaves the list: the page stays, with its fallback.
    fixture.host.click(*fixture.host.find_by_text("Fern Studio"));
    // Fern Studio, still selecting its manager, is listed from this table, so the delete takes it
    // alone away and the count falls from 2 to 1. The publish is what makes the shell read again.
    ok(fixture.store.connection().execute("DELETE FROM pending_store_projection"));
    fixture.publish({database::ProjectionTopic::Stores});
    ASSERT_TRUE(fixture.wait_for_text("Store information has not synchronized"));
    EXPECT_EQ(title(), "Store");
    EXPECT_EQ(fixture.host.find("aside span.rounded-full")->text_content(), "1");
}

// Only conversation 7 counts. Its five messages from user 9 make one unread conversation, not
// five. Conversation 1 is not a business conversation, and the message in 8 was sent by user 3,
// the provider. Counting either of those as well would give 2.
TEST_F(ProviderWorkspaceTest, TheConversationsBadgeCountsBusinessConversationsOnce) {
    fixture.store.add_conversation(1, subject_json("user_config"));
    fixture.store.add_member(1, 3);
    fixture.store.add_conversation(7, store_subject("store_config", 5));
    fixture.store.add_conversation(8, store_subject("store_default", 6));
    for (int inbox = 10; inbox < 15; ++inbox)
        fixture.store.add_message(
            message(7, domain::message_content::ConversationTextSent{"hi"}, 9, inbox, inbox));
    fixture.store.add_message(message(1, domain::message_content::ConversationTextSent{"own"}, 9, 20, 20));
    fixture.store.add_message(message(8, domain::message_content::ConversationTextSent{"mine"}, 3, 21, 21));
    render();
    // The badge may not be in the page at first, so the test waits for the node before reading its
    // text.
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find("nav span.rounded-full") != nullptr; }));
    EXPECT_EQ(fixture.host.find("nav span.rounded-full")->text_content(), "1");
}

TEST_F(ProviderWorkspaceTest, TheConversationsHeaderSwitchesAndOpensTheContactDialogBesideThePage) {
    render();
    fixture.click("Conversations");
    EXPECT_EQ(title(), "Conversations");
    // The `shadow-sm` class marks the chosen side of the switch, so each check looks for it on one
    // button or its absence on the other.
    EXPECT_TRUE(fixture.button("All").has_class("shadow-sm"));
    fixture.click("Contacts");
    EXPECT_TRUE(fixture.button("Contacts").has_class("shadow-sm"));
    EXPECT_FALSE(fixture.button("All").has_class("shadow-sm"));
    ASSERT_TRUE(fixture.wait_for_text("Use the button above to add your first contact."));

    fixture.click("Add contact");
    EXPECT_TRUE(shows("Enter the other person's UUID. An existing contact conversation will be reused."));
    EXPECT_TRUE(shows("Use the button above to add your first contact.")); // the page stays mounted
    fixture.click("Cancel");
    EXPECT_FALSE(shows("Enter the other person's UUID. An existing contact conversation will be reused."));
    EXPECT_TRUE(fixture.button("Contacts").has_class("shadow-sm"));

    // The switch outlives a visit to another page.
    fixture.click("Billing");
    // The switch is gone from the header on other pages. Its choice must therefore be kept outside
    // that header, or it would start again at All on return.
    EXPECT_EQ(fixture.host.find_by_role("button", "Contacts"), nullptr);
    fixture.click("Conversations");
    EXPECT_TRUE(fixture.button("Contacts").has_class("shadow-sm"));
}

TEST_F(ProviderWorkspaceTest, TheNotificationsHeaderCountsUnreadAndKeepsItsChoice) {
    render();
    fixture.click("Notifications");
    EXPECT_EQ(title(), "Notifications");
    // Here `bg-emerald-50` marks the chosen filter.
    EXPECT_TRUE(fixture.button("All").has_class("bg-emerald-50"));
    // With nothing unread there is nothing to mark. Only the presence of the attribute matters, as
    // it disables a button whatever its value.
    EXPECT_TRUE(fixture.button("Mark all as read").attribute("disabled").has_value());
    // The label contains the count, so finding the button already checks that it is 0.
    fixture.click("Unread (0)");
    EXPECT_TRUE(fixture.button("Unread (0)").has_class("bg-emerald-50"));
    fixture.click("Billing");
    fixture.click("Notifications");
    EXPECT_TRUE(fixture.button("Unread (0)").has_class("bg-emerald-50"));
}

TEST_F(ProviderWorkspaceTest, TheProfileLeadsToTheApplicationAndBack) {
    // The row must exist before the UPDATE below, which only changes rows and would silently do
    // nothing on an empty table.
    fixture.store.add_current_user("provider");
    ok(fixture.store.connection().execute(
        "UPDATE current_user_projection SET profile_json = ?1",
        std::string(R"({"display_name":"Noa Berg","email":"noa@work.example","avatar_url":null})")));
    render();
    // The sidebar shows the address only once the user has been loaded, and it is also what the
    // test clicks to open the profile.
    ASSERT_TRUE(fixture.wait_for_text("noa@work.example"));
    fixture.host.click(*fixture.host.find_by_text("noa@work.example"));
    EXPECT_EQ(title(), "Profile");
    EXPECT_TRUE(shows("No approved qualifications yet"));
    EXPECT_TRUE(shows("Noa Berg") && fixture.host.find("h2") != nullptr);
    EXPECT_EQ(fixture.host.find("button[title='Back to profile']"), nullptr);

    fixture.click("Apply for certification");
    EXPECT_EQ(title(), "New certification application");
    // Looked up after the click that opens the application page, as neither Billing nor the
    // profile has this button. It is checked before it is used.
    auto const* back = fixture.host.find("button[title='Back to profile']");
    ASSERT_NE(back, nullptr);
    fixture.host.click(*back);
    EXPECT_EQ(title(), "Profile");
}

TEST_F(ProviderWorkspaceTest, ASentApplicationOpensTheConversationsWithItsConversationSelected) {
    fixture.store.add_current_user("provider");
    ok(fixture.store.connection().execute(
        "UPDATE current_user_projection SET profile_json = ?1",
        std::string(R"({"display_name":"Noa Berg","email":"noa@work.example","avatar_url":null})")));
    fixture.store.add_conversation(1, subject_json("user_config"));
    fixture.store.add_member(1, 3);
    // An older certification conversation, there before the application is sent. Selecting it
    // would be wrong, and the prompt checked after the submit shows that it was not.
    fixture.store.add_conversation(20, subject_json("provider_certification", "certification_id", 4));
    fixture.store.add_member(20, 3);
    render();
    fixture.click("Conversations");
    // Leaves the switch on Contacts, so that finding it on All after the submit shows that sending
    // the application moved it.
    fixture.click("Contacts");
    ASSERT_TRUE(fixture.wait_for_text("noa@work.example"));
    fixture.host.click(*fixture.host.find_by_text("noa@work.example"));
    fixture.click("Apply for certification");
    fixture.host.type(*fixture.host.find("input[type=number]"), "7");
    fixture.host.type(*fixture.host.find("textarea"), "Ran three stores for five years.");
    fixture.click("Submit application");
    // Sending is asynchronous, so the page changes only some time after the click.
    ASSERT_TRUE(fixture.wait([&] { return title() == "Conversations"; }));
    ASSERT_TRUE(fixture.wait([&] { return fixture.button("All").has_class("shadow-sm"); }));
    // The new conversation is not stored yet, so the page has nothing to show. The selection has
    // to wait for it and take effect when it arrives.
    EXPECT_TRUE(shows("Select a conversation to view details"));

    // The application's conversation arrives with the inbox.
    fixture.store.add_conversation(21, subject_json("provider_certification", "certification_id", 5));
    // Conversation 21 carries certification 5 and the older one 4, so the 5 looked for in the
    // chat's title tells which of them was selected.
    fixture.store.add_member(21, 3);
    fixture.publish({database::ProjectionTopic::Conversations});
    ASSERT_TRUE(fixture.wait([&] { return !shows("Select a conversation to view details"); }));
    auto const* chat_title = fixture.host.find("section section header h2");
    ASSERT_NE(chat_title, nullptr);
    EXPECT_NE(chat_title->text_content().find('5'), std::string::npos) << chat_title->text_content();
}

// Shows the profile page alone in an in-memory host, with no shell, loaders or store. The test
// hands in the data, and `view` receives the page's navigation.
class ProfilePageTest : public ::testing::Test {
  protected:
    // Can be called again in the same test to show other data on the same page.
    void show(std::optional<domain::UserProfile> profile,
              std::vector<domain::ProviderQualification> qualifications = {}) {
        page.show({std::move(qualifications), std::move(profile), view});
    }
    // Needs a profile on show: without one the round element is not drawn.
    std::string initial() const { return host.find("div.rounded-full")->text_content(); }

    ui::MemoryHost host;
    // Starts on the profile, so another value found later must come from a click.
    ui::Signal<ProviderPage> view{ProviderPage(provider_page::Profile{})};
    Staged<ProviderProfilePage> page{host};
};

TEST_F(ProfilePageTest, TheInitialIsTheNamesFirstCharacterAsWritten) {
    // An empty name falls back to "P", and "mia Lund" keeps its small letter. "É" takes two bytes
    // in UTF-8, so cutting the name after its first byte would give half a character.
    struct Case {
        char const* name;
        char const* initial;
    } const cases[] = {{"", "P"}, {"mia Lund", "m"}, {"Élodie Roy", "É"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        show(domain::UserProfile{c.name, "p@example.com", std::nullopt});
        EXPECT_EQ(initial(), c.initial);
        EXPECT_NE(host.find_by_text("p@example.com"), nullptr);
    }
    // Without a profile the avatar goes, but the section on qualifications stays.
    show(std::nullopt);
    EXPECT_EQ(host.find("div.rounded-full"), nullptr);
    EXPECT_NE(host.find_by_text("Provider qualifications"), nullptr);
}

TEST_F(ProfilePageTest, ListsTheQualificationsInOrderAndAppliesThroughTheView) {
    namespace qualification = domain::provider_qualification;
    // {4} is a list of one category, so the row must say 1: it shows how many there are and not
    // their ids.
    show(std::nullopt, {qualification::OperationsManager{domain::StorePlatform::amazon, {4}},
                        qualification::ListingSpecialist{}, qualification::OrderProcessingSpecialist{}});
    auto const rows = host.find_all("div.grid > *");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0]->text_content().find("Amazon × 1 product categories"), std::string::npos)
        << host.html();
    EXPECT_NE(rows[1]->text_content().find("Qualification is active"), std::string::npos);
    EXPECT_EQ(host.find_by_text("No approved qualifications yet"), nullptr);
    host.click(*host.find_by_role("button", "Apply for certification"));
    // The page navigates by writing to the signal it was given, so the change can be checked
    // without a shell to follow it.
    EXPECT_TRUE(std::holds_alternative<provider_page::NewCertification>(view.peek()));
}

} // namespace
