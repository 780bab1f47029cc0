#include "database/MemberQueries.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ProjectionStore.h"
#include "database/ConversationQueries.h"
#include "domain/Payloads.h"
#include "support/Expected.h"

using namespace storvane;
using namespace storvane::testing;
using database::ConversationContact;
using database::ConversationMember;

namespace {

domain::ConversationMembershipMetadata owner() {
    return *domain::parse_membership_metadata_column(owner_metadata);
}

class MemberQueries : public ::testing::Test {
  protected:
    void add_member_with_id(std::int64_t conversation_id, std::string_view user_id) {
        ok(store.connection().execute("INSERT INTO conversation_member_projection (conversation_id, user_id, "
                                      "metadata_json) VALUES (?1, ?2, ?3)",
                                      conversation_id, user_id, owner_metadata));
    }

    ProjectionStore store;
};

TEST_F(MemberQueries, MembersOfAConversationComeByUserIdWithTheirProfilesWhenFetched) {
    store.add_member(7, 3, profile_json("Cy"));
    store.add_member(7, 1);
    store.add_member(8, 2, profile_json("Bo"));

    std::vector<ConversationMember> const expected = {{id(1), owner(), std::nullopt},
                                                      {id(3), owner(), profile("Cy")}};
    EXPECT_EQ(ok(database::load_conversation_members(store.connection(), 7)), expected);
    EXPECT_TRUE(ok(database::load_conversation_members(store.connection(), 99)).empty());
}

TEST_F(MemberQueries, AMemberIdThatIsNoUuidFailsWithTheParsersReason) {
    add_member_with_id(7, "someone");
    auto members = database::load_conversation_members(store.connection(), 7);
    ASSERT_FALSE(members);
    EXPECT_EQ(members.error().message, uuid::Uuid::parse("someone").error());
}

// The viewer (1) shares an order conversation (7) and a sub-order
// conversation (13) with others, and notifications (3) with user 6.
TEST_F(MemberQueries, ContactsAreTheOthersOfBusinessConversationsByName) {
    store.add_conversation(1, subject_json("user_config"));
    store.add_member(1, 1, profile_json("Me"));
    store.add_conversation(7, store_subject("store_orders", 5));
    store.add_member(7, 1, profile_json("Me"));
    store.add_member(7, 2, profile_json("Zoe"));
    store.add_member(7, 3);
    store.add_member(7, 4, profile_json("ada"));
    store.add_member(7, 8, profile_json("\xC3\x89mile"));
    store.add_member(7, 9, profile_json("Bea"));
    store.add_member(7, 10, profile_json("Beatrix"));
    store.add_conversation(13, subject_json("sub_order", "sub_order_id", 11));
    store.add_member(13, 5, profile_json("Bea"));
    store.add_member(13, 2, profile_json("Zoe"));
    store.add_conversation(3, subject_json("user_notifications"));
    store.add_member(3, 6, profile_json("Cy"));
    // Conversation 20 is not projected.
    store.add_member(20, 11, profile_json("Dee"));

    std::vector<ConversationContact> const expected = {
        {id(5), profile("Bea"), {13}},    {id(9), profile("Bea"), {7}}, {id(10), profile("Beatrix"), {7}},
        {id(2), profile("Zoe"), {7, 13}}, {id(4), profile("ada"), {7}}, {id(8), profile("\xC3\x89mile"), {7}},
    };
    EXPECT_EQ(ok(database::load_all_conversation_members(store.connection())), expected);
}

TEST_F(MemberQueries, TheViewerIsNoContactWhateverElseTheyShare) {
    store.add_conversation(1, subject_json("user_config"));
    store.add_member(1, 1);
    store.add_conversation(7, store_subject("store_tasks", 5));
    store.add_member(7, 1, profile_json("Me"));
    EXPECT_TRUE(ok(database::load_all_conversation_members(store.connection())).empty());
}

TEST_F(MemberQueries, AContactIdThatIsNoUuidFailsTheList) {
    store.add_conversation(7, store_subject("store_orders", 5));
    add_member_with_id(7, "someone");
    auto contacts = database::load_all_conversation_members(store.connection());
    ASSERT_FALSE(contacts);
    EXPECT_EQ(contacts.error().message,
              "invalid conversation member id: " + uuid::Uuid::parse("someone").error());
}

// Profiles are read once per distinct text: a user whose rows differ (one
// fetched again before the others) keeps the last row's, and a text that
// does not read fails the list wherever it stands.
TEST_F(MemberQueries, AContactHasTheProfileOfTheirLastRowAndAnUnreadableOneFailsTheList) {
    store.add_conversation(7, store_subject("store_orders", 5));
    store.add_conversation(9, store_subject("store_orders", 6));
    store.add_member(7, 2, profile_json("Old"));
    store.add_member(7, 3, profile_json("Old"));
    store.add_member(9, 2, profile_json("New"));
    std::vector<ConversationContact> const expected = {{id(2), profile("New"), {7, 9}},
                                                       {id(3), profile("Old"), {7}}};
    EXPECT_EQ(ok(database::load_all_conversation_members(store.connection())), expected);

    store.add_member(9, 4, "{\"display_name\":");
    EXPECT_FALSE(database::load_all_conversation_members(store.connection()));
}

TEST(ContactSubjects, AreTheBusinessConversations) {
    namespace subject = domain::conversation_subject;
    EXPECT_TRUE(database::is_contact_subject(subject::SupplierProducts{}));
    EXPECT_TRUE(database::is_contact_subject(subject::ProviderContact{}));
    EXPECT_TRUE(database::is_contact_subject(subject::ProviderCertification{4}));
    EXPECT_TRUE(database::is_contact_subject(subject::SubOrder{4}));
    EXPECT_FALSE(database::is_contact_subject(subject::UserConfig{}));
    EXPECT_FALSE(database::is_contact_subject(subject::UserBills{}));
    EXPECT_FALSE(database::is_contact_subject(subject::EventBroadcast{}));
}

TEST_F(MemberQueries, TheCurrentUserIsTheLowestMemberOfTheConfigurationConversation) {
    EXPECT_EQ(ok(database::load_current_user_id(store.connection())), std::nullopt);
    store.add_conversation(1, subject_json("user_config"));
    EXPECT_EQ(ok(database::load_current_user_id(store.connection())), std::nullopt);
    store.add_member(1, 3);
    store.add_member(1, 2);
    EXPECT_EQ(ok(database::load_current_user_id(store.connection())), id(2));
}

// With several configuration conversations (a file the service did not
// mean), the user is the one the first of them in the summaries' display
// order has; reading them by their subject alone gives that one too.
struct SeveralConfigurations {
    char const* name;
    // Conversation ids with the creation time of a displayed message in
    // each, in seconds after message_time; none when it has no message.
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> conversations;
    std::int64_t expected_conversation;
};

class CurrentUserOfSeveralConfigurations : public ::testing::TestWithParam<SeveralConfigurations> {};

TEST_P(CurrentUserOfSeveralConfigurations, IsTheMemberOfTheFirstInDisplayOrder) {
    namespace kind = domain::message_content;
    ProjectionStore store;
    int message_id = 50;
    for (auto const& [conversation, sent] : GetParam().conversations) {
        store.add_conversation(conversation, subject_json("user_config"));
        // Member n of conversation n, so that the id names the conversation.
        store.add_member(conversation, static_cast<int>(conversation));
        if (sent) {
            ++message_id;
            store.add_message(message(conversation, kind::ConversationTextSent{"hi"}, 1, message_id,
                                      message_id, {message_time.seconds + *sent, 0}));
        }
    }
    store.add_conversation(99, store_subject("store_orders", 5));
    store.add_member(99, 1);

    auto summaries = ok(database::load_conversation_summaries(store.connection()));
    auto first = std::ranges::find_if(summaries, [](auto const& summary) {
        return std::holds_alternative<domain::conversation_subject::UserConfig>(summary.subject);
    });
    ASSERT_NE(first, summaries.end());
    ASSERT_EQ(first->conversation_id, GetParam().expected_conversation);
    EXPECT_EQ(ok(database::load_current_user_id(store.connection())),
              id(static_cast<int>(GetParam().expected_conversation)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentUserOfSeveralConfigurations,
    ::testing::Values(SeveralConfigurations{"NoneWithMessagesTheHighestId", {{3, {}}, {5, {}}, {4, {}}}, 5},
                      SeveralConfigurations{"OneWithAMessageBeforeHigherIdsWithout", {{5, {}}, {3, 10}}, 3},
                      SeveralConfigurations{"TheLatestMessageFirst", {{3, 20}, {5, 10}, {4, 30}}, 4},
                      SeveralConfigurations{"EqualTimesTheHighestId", {{3, 10}, {4, 10}}, 4}),
    [](auto const& info) { return std::string(info.param.name); });

// The user is found without reading the other conversations, so one whose
// subject does not read is no longer in the way.
TEST_F(MemberQueries, TheCurrentUserIsFoundBesideAConversationWhoseSubjectDoesNotRead) {
    store.add_conversation(1, subject_json("user_config"));
    store.add_member(1, 2);
    store.add_conversation(7, "not json");
    EXPECT_FALSE(database::load_conversation_summaries(store.connection()));
    EXPECT_EQ(ok(database::load_current_user_id(store.connection())), id(2));
}

} // namespace
