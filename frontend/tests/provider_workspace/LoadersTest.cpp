// The provider shell's loaders: which changes each one follows, what a
// failed read leaves in place, and which qualifications count as held.

#include "provider_workspace/ApprovedQualifications.h"
#include "provider_workspace/ProviderContexts.h"
#include "workspace/WorkspaceHost.h"

using namespace storvane;
using namespace storvane::testing;
using namespace storvane::provider_workspace;

namespace {

namespace kind = domain::message_content;
namespace qualification = domain::provider_qualification;

// The shell's lists, each drawn as its length ("loading" before the first read).
ui::Node Loaded() {
    // The contexts are made before the loaders that fill them, so the signals a loader writes are
    // the ones this same render reads.
    auto const conversations = new_conversations_context();
    auto const stores = new_provider_stores_context();
    auto const contacts = new_contacts_context();
    use_provider_loaders(conversations, stores, contacts);
    auto const certifications = new_certification_applications_context();
    use_approved_qualifications_loader(certifications);
    auto count = [](ui::Signal<bool> const& loading, std::size_t size) {
        return loading.get() ? std::string("loading") : std::to_string(size);
    };
    // The approved list has no loading text. It shows 0 both before its first read and when
    // nothing is held, so a test has to wait for a nonzero count to know that the read has run.
    return ui::el("div")(
        ui::el("p").cls("conversations")(
            count(conversations.loading, conversations.conversations.get().size())),
        ui::el("p").cls("stores")(count(stores.loading, stores.stores.get().size())),
        ui::el("p").cls("contacts")(count(contacts.loading, contacts.contacts.get().size())),
        ui::el("p").cls("approved")(std::to_string(certifications.approved_qualifications.get().size())));
}

// Fixes the other fields, so that two applications differ only in the qualification they ask for.
domain::ProviderCertificationApplication application(domain::ProviderQualification held) {
    return {std::move(held), 3, "Summary of the work", std::nullopt};
}

// A test changes rows in the fixture's store, publishes the topic that tells of them and waits for
// the text Loaded draws. Changing the rows alone is not expected to move a list.
class LoadersTest : public ::testing::Test {
  protected:
    // Loaded must be rendered first, and `list` must be one of its class names, as the found node
    // is used at once.
    std::string shown(std::string_view list) const {
        return fixture.host.find(("p." + std::string(list)).c_str())->text_content();
    }
    bool becomes(std::string_view list, std::string_view value) {
        return fixture.wait([&] { return shown(list) == value; });
    }
    // Uses two numbers for each conversation: with 10, the approval gets 10 and the application
    // 11. The approval is thus stored ahead of the application it approves, and still has to
    // count. Callers start their conversations ten apart to keep the numbers distinct.
    void add_certification(std::int64_t conversation_id, domain::ProviderQualification held, bool approved,
                           int first_inbox) {
        fixture.store.add_conversation(
            conversation_id, subject_json("provider_certification", "certification_id", conversation_id));
        if (approved)
            fixture.store.add_message(message(conversation_id, kind::ProviderCertificationApproved{},
                                              std::nullopt, first_inbox, first_inbox));
        fixture.store.add_message(message(conversation_id,
                                          kind::ProviderCertificationCreated{application(held)}, std::nullopt,
                                          first_inbox + 1, first_inbox + 1));
    }

    WorkspaceHost fixture;
};

// The rows of all three lists change first and the topics follow one at a time, so a list that
// reloads on a topic not its own would show its new count too early.
TEST_F(LoadersTest, EachListFollowsItsOwnTopics) {
    fixture.store.add_conversation(1, subject_json("user_config"));
    fixture.store.add_member(1, 3);
    {
        // The first reads cannot finish while the database is held, which keeps the loading text
        // in view. The hold ends with this block.
        auto const before_the_first_reads = fixture.hold_database();
        fixture.host.render<Loaded>();
        EXPECT_EQ(shown("stores"), "loading");
    }
    // All first reads must be over before rows change, or a late one could pick up the new rows
    // without any topic.
    ASSERT_TRUE(becomes("stores", "0"));
    ASSERT_TRUE(becomes("conversations", "1"));
    ASSERT_TRUE(becomes("contacts", "0"));

    fixture.store.add_store(Table::stores, 5, 50, "active");
    fixture.store.add_conversation(30, subject_json("provider_contact"));
    fixture.store.add_member(30, 20, profile_json("Lena Park"));
    fixture.publish({database::ProjectionTopic::ConversationMembers});
    ASSERT_TRUE(becomes("contacts", "1"));
    EXPECT_EQ(shown("conversations"), "1");
    fixture.publish({database::ProjectionTopic::Conversations});
    ASSERT_TRUE(becomes("conversations", "2"));
    // The new store was there for both earlier publishes. A single check could pass before a wrong
    // reload arrives, so this has to hold over a time.
    EXPECT_TRUE(fixture.stays_false([&] { return shown("stores") != "0"; }));
    fixture.publish({database::ProjectionTopic::Stores});
    ASSERT_TRUE(becomes("stores", "1"));
}

TEST_F(LoadersTest, AFailedReadKeepsTheListAndSaysWhy) {
    fixture.store.add_store(Table::stores, 5, 50, "active");
    fixture.host.render<Loaded>();
    ASSERT_TRUE(becomes("stores", "1"));
    // A lone brace is not valid JSON, so the row stays but its definition can no longer be parsed.
    ok(fixture.store.connection().execute(
        "UPDATE store_projection SET definition_json = '{' WHERE store_id = 5"));
    fixture.publish({database::ProjectionTopic::Stores});
    // The toast shows that the reload has failed, so the count checked next is one kept after the
    // failure and not one still waiting for it.
    ASSERT_TRUE(fixture.wait_for_toast("Unable to load stores: "));
    EXPECT_EQ(shown("stores"), "1");
}

TEST_F(LoadersTest, AnApprovalHoldsTheFirstApplicationOfItsConversationOnce) {
    // Message 70 does not bring conversation 40 to the front. The order is 43, 42, then the kind
    // that 41 and 40 share, listed once. {1, 2} and {2, 1} count as two different qualifications.
    add_certification(40, qualification::ListingSpecialist{}, true, 10);
    add_certification(41, qualification::ListingSpecialist{}, true, 20); // the same kind again
    add_certification(42, qualification::OperationsManager{domain::StorePlatform::etsy, {1, 2}}, true, 30);
    add_certification(43, qualification::OperationsManager{domain::StorePlatform::etsy, {2, 1}}, true, 40);
    add_certification(44, qualification::CustomerService{}, false, 50); // applied, not approved
    fixture.store.add_message(message(44, kind::ProviderCertificationRejected{"no"}, std::nullopt, 60, 60));
    // A second application after the approval does not replace the first.
    fixture.store.add_message(
        message(40, kind::ProviderCertificationCreated{application(qualification::CustomerService{})},
                std::nullopt, 70, 70));
    // Listed latest message first, then by conversation id, highest first.
    EXPECT_EQ(ok(load_approved_qualifications(fixture.store.connection())),
              (std::vector<domain::ProviderQualification>{
                  qualification::OperationsManager{domain::StorePlatform::etsy, {2, 1}},
                  qualification::OperationsManager{domain::StorePlatform::etsy, {1, 2}},
                  qualification::ListingSpecialist{}}));

    // Five conversations give three: 44 was never approved, and 41 repeats 40.
    fixture.host.render<Loaded>();
    ASSERT_TRUE(becomes("approved", "3"));
    fixture.store.add_unreadable_message(80);
    fixture.publish({database::ProjectionTopic::Conversations});
    ASSERT_TRUE(fixture.wait_for_toast("Unable to load approved qualifications: "));
    EXPECT_EQ(shown("approved"), "3");
}

} // namespace
