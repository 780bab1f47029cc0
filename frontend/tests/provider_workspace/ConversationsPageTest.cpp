// The provider's conversation list: which conversations it lists, how a
// row looks, the contacts filter and the chat of the chosen one.

#include "conversations/ChatFixture.h"
#include "provider_workspace/ProviderContexts.h"
#include "provider_workspace/ProviderConversationsPage.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::provider_workspace;

namespace {

namespace subject = domain::conversation_subject;

database::ConversationSummary listed(std::int64_t conversation_id,
                                     domain::ConversationSubject conversation_subject,
                                     std::uint64_t unread = 0, bool closed = false) {
    database::ConversationSummary summary;
    summary.conversation_id = conversation_id;
    summary.subject = std::move(conversation_subject);
    summary.unread_count = unread;
    summary.is_closed = closed;
    return summary;
}

class ConversationsPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture.provide_message_client();
        fixture.host.provide_root(conversations);
        fixture.host.provide_root(contacts);
        fixture.host.render<ProviderConversationsPage>({contacts_only});
    }
    void loaded(std::vector<database::ConversationSummary> summaries) {
        conversations.conversations.set(std::move(summaries));
        conversations.loading.set(false);
        contacts.loading.set(false);
        fixture.host.settle();
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> found;
        for (auto const* title : fixture.host.find_all("aside button p.font-medium"))
            found.push_back(title->text_content());
        return found;
    }
    ui::DomNode const* row(std::string_view title) const {
        auto const* node = fixture.host.find_by_text(title);
        while (node && node->tag() != "button")
            node = node->parent();
        return node;
    }

    WorkspaceHost fixture;
    ConversationsContext conversations{ui::Signal(std::vector<database::ConversationSummary>()),
                                       ui::Signal(true)};
    ContactsContext contacts{ui::Signal(std::vector<ProviderContact>{{id(20), profile("Lena Park"), {30}}}),
                             ui::Signal(true)};
    ui::Signal<bool> contacts_only{false};
};

TEST_F(ConversationsPageTest, ListsTheBusinessConversationsWithTheirStateAndOpensOne) {
    EXPECT_NE(fixture.host.find_by_text("Loading conversations…"), nullptr);
    conversations.conversations.set(
        {listed(30, subject::ProviderContact{}, 128), listed(1, subject::UserConfig{}, 3)});
    conversations.loading.set(false);
    fixture.host.settle();
    EXPECT_NE(fixture.host.find_by_text("Loading conversations…"), nullptr); // the contacts still load

    loaded({listed(30, subject::ProviderContact{}, 128), listed(1, subject::UserConfig{}, 3),
            listed(40, subject::StoreOrders{5}, 0, true), listed(2, subject::UserBills{}),
            listed(41, subject::ProviderCertification{8}), listed(42, subject::SubOrder{11}),
            listed(43, subject::EventBroadcast{})});
    EXPECT_EQ(titles(), (std::vector<std::string>{"Lena Park", "Order collaboration #5",
                                                  "Provider certification #8", "Business conversation"}));
    EXPECT_NE(fixture.host.find_by_text("Team conversation"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Review in progress"), nullptr);
    EXPECT_EQ(fixture.host.find_all("aside span.bg-emerald-700").size(), 1u);
    EXPECT_NE(fixture.host.find_by_text("128"), nullptr);
    EXPECT_TRUE(row("Order collaboration #5")->has_class("opacity-65"));
    EXPECT_EQ(fixture.host.find_all("svg.text-stone-400").size(), 1u); // the lock of the closed one
    EXPECT_NE(fixture.host.find_by_text("Select a conversation to view details"), nullptr);

    fixture.host.click(*row("Order collaboration #5"));
    EXPECT_TRUE(row("Order collaboration #5")->has_class("bg-stone-200"));
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find("article h2") != nullptr; }));
    EXPECT_EQ(fixture.host.find("article h2")->text_content(), "Order collaboration #5");

    // "Contacts" hides the chosen store conversation without forgetting it.
    contacts_only.set(true);
    fixture.host.settle();
    EXPECT_EQ(titles(), std::vector<std::string>{"Lena Park"});
    EXPECT_NE(fixture.host.find_by_text("Select a conversation to view details"), nullptr);
    contacts_only.set(false);
    fixture.host.settle();
    EXPECT_NE(fixture.host.find("article h2"), nullptr);

    // It leaves the projection, then comes back: chosen again.
    loaded({listed(30, subject::ProviderContact{}, 128)});
    EXPECT_NE(fixture.host.find_by_text("Select a conversation to view details"), nullptr);
    loaded({listed(40, subject::StoreOrders{5}), listed(30, subject::ProviderContact{})});
    EXPECT_TRUE(row("Order collaboration #5")->has_class("bg-emerald-50/70"));
    EXPECT_NE(fixture.host.find("article h2"), nullptr);
}

TEST_F(ConversationsPageTest, EachTabSaysWhatWillAppear) {
    loaded({listed(40, subject::StoreOrders{5}), listed(1, subject::UserConfig{})});
    contacts_only.set(true);
    fixture.host.settle();
    EXPECT_NE(fixture.host.find_by_text("No conversations yet"), nullptr);
    EXPECT_NE(fixture.host.find_by_text("Use the button above to add your first contact."), nullptr);
    loaded({listed(1, subject::UserConfig{})});
    contacts_only.set(false);
    fixture.host.settle();
    EXPECT_NE(fixture.host.find_by_text(
                  "Certification reviews, contacts, and store collaboration will appear here."),
              nullptr);
}

} // namespace

TEST_F(ConversationsPageTest, ALongListDrawsTheRowsNearTheViewAndANewMessageMovesItsRowToTheTop) {
    std::vector<database::ConversationSummary> many;
    for (std::int64_t k = 0; k < 5'000; ++k)
        many.push_back(listed(1'000 + k, subject::StoreOrders{k}));
    loaded(many);
    auto const* list = fixture.host.find("aside [data-windowed]");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->attribute("data-windowed"), "5000");
    EXPECT_LE(titles().size(), 30u);
    EXPECT_EQ(titles().front(), "Order collaboration #0");
    EXPECT_EQ(row("Order collaboration #0")->attribute("aria-setsize"), "5000");

    // The end of the list, and its last row opens.
    fixture.host.scroll(*list, 5'000 * 75 - 600);
    EXPECT_LE(titles().size(), 30u);
    ASSERT_EQ(titles().back(), "Order collaboration #4999");
    EXPECT_EQ(row("Order collaboration #4999")->attribute("aria-posinset"), "5000");
    fixture.host.click(*row("Order collaboration #4999"));
    ASSERT_TRUE(fixture.wait([&] { return fixture.host.find("article h2") != nullptr; }));
    EXPECT_EQ(fixture.host.find("article h2")->text_content(), "Order collaboration #4999");

    // Back at the top, a message arrives in conversation #2500: its row comes
    // first with its count; the open one stays drawn, far below.
    fixture.host.scroll(*fixture.host.find("aside [data-windowed]"), 0);
    auto moved = many[2'500];
    moved.unread_count = 1;
    many.erase(many.begin() + 2'500);
    many.insert(many.begin(), moved);
    loaded(many);
    ASSERT_GE(titles().size(), 2u);
    EXPECT_EQ(titles().front(), "Order collaboration #2500");
    auto const badges = fixture.host.find_all("aside span.bg-emerald-700");
    ASSERT_EQ(badges.size(), 1u);
    EXPECT_EQ(badges.front()->text_content(), "1");
    EXPECT_EQ(badges.front()->parent(), row("Order collaboration #2500"));
    EXPECT_EQ(titles()[1], "Order collaboration #0");
    EXPECT_EQ(titles().back(), "Order collaboration #4999");
}
