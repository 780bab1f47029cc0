/*
 * Checks how conversation messages change the projection tables, which topics they report and when
 * they are refused. conversation_cases() builds a list of cases, and GoogleTest runs
 * apply_and_check() once for each against a new store: it seeds the rows, applies the message,
 * then compares the topics and every table. Expected rows are built with the same text helpers as
 * the seeds. A separate test at the end applies several messages in one transaction and drops it.
 */
#include "ProjectorCase.h"
#include "domain/Payloads.h"

using namespace storvane;
using namespace storvane::testing;
using enum database::ProjectionTopic;
namespace kind = domain::message_content;
namespace subject = domain::conversation_subject;

namespace {

// Differs from the owner_metadata of seeded members in role and scope, so an expected row shows
// whether the projector wrote the membership or left it alone.
domain::ConversationMembershipMetadata team_member() {
    return {domain::ConversationMemberRole::team_member,
            {domain::ConversationScope::read},
            domain::HistoryPolicy::full_conversation};
}
// The column text expected for team_member(); the two have to be changed together.
constexpr char const* team_member_json =
    R"({"role":"team_member","scope":["read"],"history_policy":"full_conversation"})";

// Conversations with this subject are the ones whose members the cases treat as the current user.
std::string const user_config = subject_json("user_config");
std::string const orders_5 = store_subject("store_orders", 5);

// User 1 is the current user: the member of configuration conversation 1.
void current_user_1(ProjectionStore& store) {
    store.add_conversation(1, user_config);
    store.add_member(1, 1);
}

// The row that current_user_1() leaves behind. Expectations about members have to repeat it,
// because `after` gives the whole content of a changed table.
std::string const current_user_row = row(1, id_text(1), owner_metadata, "NULL");

// Conversation 7 of the current user and `others`, in the order given.
std::function<void(ProjectionStore&)> conversation_7_with(std::vector<int> others) {
    // Captures the list by value, since the function runs only when the case is executed, long
    // after this call has returned.
    return [others](ProjectionStore& store) {
        current_user_1(store);
        store.add_conversation(7, orders_5);
        store.add_member(7, 1);
        // Keeping the caller's order lets a case insert 3 before 2, so that picking the first
        // inserted member instead of the lowest id would fail.
        for (int other : others)
            store.add_member(7, other);
    };
}

// Fields left out of a case carry meaning: no `before` starts from empty tables, no `refusal`
// means the message must apply, no `topics` means it may add none, and no `after` means every
// table must stay as it was. The names become parts of test names, so they must be unique and use
// only letters, digits and underscores.
std::vector<ProjectorCase> conversation_cases() {
    std::vector<ProjectorCase> cases = {
        {.name = "Created_new",
         .message = message(7, kind::ConversationCreated{subject::StoreOrders{5}}),
         .topics = {Conversations},
         .after = {{Table::conversations, {row(7, orders_5, empty_context, 0)}}}},
        {.name = "Created_again_keeps_prompts_and_closed_flag",
         .before =
             [](ProjectionStore& store) {
                 // Every seeded value differs from what a new conversation would get. The expected
                 // row takes the new store_orders subject but keeps the prompt and the closed flag
                 // of 1, so replacing the whole row would fail.
                 store.add_conversation(7, subject_json("user_bills"),
                                        context_json({invitation_json(80, 5, 2)}), true);
             },
         .message = message(7, kind::ConversationCreated{subject::StoreOrders{5}}),
         .topics = {Conversations},
         .after = {{Table::conversations, {row(7, orders_5, context_json({invitation_json(80, 5, 2)}), 1)}}}},

        {.name = "Member_added_without_profile",
         .message = message(7, kind::ConversationMemberAdded{id(2), team_member()}),
         .topics = {ConversationMembers},
         .after = {{Table::members, {row(7, id_text(2), team_member_json, "NULL")}}}},
        {.name = "Member_added_again_keeps_profile",
         .before = [](ProjectionStore& store) { store.add_member(7, 2, profile_json("Ada")); },
         .message = message(7, kind::ConversationMemberAdded{id(2), team_member()}),
         .topics = {ConversationMembers},
         .after = {{Table::members, {row(7, id_text(2), team_member_json, profile_json("Ada"))}}}},

        {.name = "Member_removed",
         .before =
             [](ProjectionStore& store) {
                 // The second member is there to show that the removal takes only user 2 and not
                 // all members of the conversation.
                 store.add_member(7, 2);
                 store.add_member(7, 3);
             },
         .message = message(7, kind::ConversationMemberRemoved{id(2)}),
         .topics = {Conversations, ConversationMembers},
         .after = {{Table::members, {row(7, id_text(3), owner_metadata, "NULL")}}}},
        {.name = "Member_removed_who_is_no_member",
         .message = message(7, kind::ConversationMemberRemoved{id(2)}),
         .topics = {Conversations, ConversationMembers}},

        {.name = "Group_added_without_author_adds_the_current_user",
         .before = conversation_7_with({2}),
         .message = message(7, kind::ConversationGroupAdded{4, team_member()}),
         .topics = {Conversations, ConversationMembers},
         .after = {{Table::members,
                    {current_user_row, row(7, id_text(1), team_member_json, "NULL"),
                     row(7, id_text(2), owner_metadata, "NULL")}}}},
        {.name = "Group_added_by_another_adds_the_current_user",
         .before = conversation_7_with({2}),
         .message = message(7, kind::ConversationGroupAdded{4, team_member()}, 2),
         .topics = {Conversations, ConversationMembers},
         .after = {{Table::members,
                    {current_user_row, row(7, id_text(1), team_member_json, "NULL"),
                     row(7, id_text(2), owner_metadata, "NULL")}}}},
        // Of several other members, always the one with the lowest id.
        {.name = "Group_added_by_the_current_user_adds_the_lowest_other_member",
         .before = conversation_7_with({3, 2}),
         .message = message(7, kind::ConversationGroupAdded{4, team_member()}, 1),
         .topics = {Conversations, ConversationMembers},
         .after = {{Table::members,
                    {current_user_row, row(7, id_text(1), owner_metadata, "NULL"),
                     row(7, id_text(2), team_member_json, "NULL"),
                     row(7, id_text(3), owner_metadata, "NULL")}}}},
        // Of several members of configuration conversations, always the
        // lowest id of the lowest conversation.
        {.name = "Group_added_takes_the_current_user_from_the_lowest_configuration_conversation",
         .before =
             [](ProjectionStore& store) {
                 // Seeded with the highest ids first: the first inserted member is user 4, and the
                 // first one of conversation 1 is user 3. Only ordering by conversation and then
                 // by user finds user 1, who is expected to join conversation 7.
                 store.add_conversation(2, user_config);
                 store.add_member(2, 4);
                 store.add_conversation(1, user_config);
                 store.add_member(1, 3);
                 store.add_member(1, 1);
             },
         .message = message(7, kind::ConversationGroupAdded{4, team_member()}),
         .topics = {Conversations, ConversationMembers},
         .after = {{Table::members,
                    {current_user_row, row(1, id_text(3), owner_metadata, "NULL"),
                     row(2, id_text(4), owner_metadata, "NULL"),
                     row(7, id_text(1), team_member_json, "NULL")}}}},
        {.name = "Group_added_by_the_current_user_alone",
         .before = conversation_7_with({}),
         .message = message(7, kind::ConversationGroupAdded{4, team_member()}, 1),
         .refusal = "invitation recipient is not projected"},
        {.name = "Group_added_before_the_current_user",
         .before = [](ProjectionStore& store) { store.add_member(7, 2); },
         .message = message(7, kind::ConversationGroupAdded{4, team_member()}),
         .refusal = "current user is not projected"},

        {.name = "Closed",
         .before = [](ProjectionStore& store) { store.add_conversation(7, orders_5); },
         .message = message(7, kind::ConversationClosed{}),
         .topics = {Conversations},
         .after = {{Table::conversations, {row(7, orders_5, empty_context, 1)}}}},
        {.name = "Closed_again",
         .before = [](ProjectionStore& store) { store.add_conversation(7, orders_5, empty_context, true); },
         .message = message(7, kind::ConversationClosed{}),
         .topics = {Conversations}},
        {.name = "Closed_not_projected",
         .message = message(7, kind::ConversationClosed{}),
         .refusal = "conversation is not projected"},

        {.name = "Categories_changed",
         .message = message(7, kind::ProductCategoriesChanged{}),
         .refusal = "category invalidation events must not enter the message projector"},
    };

    // Kinds that touch no table, not even when their conversation is not
    // projected, or when it is closed.
    std::pair<char const*, domain::MessageContent> const shown[] = {
        {"Certification_created", kind::ProviderCertificationCreated{}},
        {"Certification_review_started", kind::ProviderCertificationReviewStarted{}},
        {"Certification_approved", kind::ProviderCertificationApproved{}},
        {"Certification_rejected", kind::ProviderCertificationRejected{"incomplete"}},
        {"Invitation_issued", kind::StoreTeamInvitationIssued{id(80), id(2)}},
        {"Text_sent", kind::ConversationTextSent{"hello"}},
    };
    // No conversation 7 is seeded, so these kinds must apply without one, unlike
    // ConversationClosed, which is refused. Only the Conversations topic is reported.
    for (auto const& [name, content] : shown)
        cases.push_back({.name = name, .message = message(7, content), .topics = {Conversations}});
    cases.push_back(
        {.name = "Text_sent_in_a_closed_conversation",
         .before = [](ProjectionStore& store) { store.add_conversation(7, orders_5, empty_context, true); },
         .message = message(7, kind::ConversationTextSent{"hello"}),
         .topics = {Conversations}});

    // These kinds are accepted without a refusal, yet change no table and report no topic.
    std::pair<char const*, domain::MessageContent> const ignored[] = {
        {"Store_creation_completed", kind::StoreCreationCompleted{5}},
        {"Certification_application_submitted", kind::ProviderCertificationApplicationSubmitted{3}},
        {"Certification_review_claimed", kind::ProviderCertificationReviewClaimed{3, 7}},
        {"Contact_conversation_ready", kind::ProviderContactConversationReady{7}},
        {"Category_created", kind::ProductCategoryCreated{}},
        {"Category_updated", kind::ProductCategoryUpdated{}},
    };
    // With `topics` left empty, the set passed to the projector must come back holding just the
    // topic that was in it before.
    for (auto const& [name, content] : ignored)
        cases.push_back({.name = name, .message = message(7, content)});
    return cases;
}

using ProjectorConversations = ProjectorTable;

TEST_P(ProjectorConversations, GivesTheRowsAndTopicsOrTheRefusal) {
    apply_and_check();
}

// case_name puts the case's own name at the end of the test name in place of an index, as in
// Kinds/ProjectorConversations.GivesTheRowsAndTopicsOrTheRefusal/Closed.
INSTANTIATE_TEST_SUITE_P(Kinds, ProjectorConversations, ::testing::ValuesIn(conversation_cases()), case_name);

// The synchronisation pass writes a page in one transaction and drops it
// when the projector refuses a message: nothing of the page stays, the
// messages before the refused one included.
TEST(ProjectorPage, ARefusedMessageLeavesNothingOfItsPage) {
    ProjectionStore store;
    auto const before = store.snapshot();

    database::ProjectionTopicSet topics;
    {
        // The inner block sets the transaction's lifetime: leaving it without a commit rolls the
        // page back, and so does the early return of a failed ASSERT_FALSE.
        auto page = ok(sqlite::Transaction::begin_immediate(store.connection()));
        ok(database::apply_message_to_projections(
            store.connection(), message(7, kind::ConversationCreated{subject::StoreOrders{5}}), topics));
        ok(database::apply_message_to_projections(
            store.connection(), message(7, kind::ConversationMemberAdded{id(2), team_member()}, {}, 91),
            topics));
        // Conversation 8 was never created, so closing it is refused even though conversation 7
        // exists in the same page.
        auto refused = database::apply_message_to_projections(
            store.connection(), message(8, kind::ConversationClosed{}, {}, 92), topics);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "conversation is not projected");
        // The member is visible inside the open transaction, which proves that there was something
        // to roll back; otherwise the comparison after the block would pass on a projector that
        // wrote nothing.
        EXPECT_EQ(store.rows(Table::members).size(), 1u);
    }

    EXPECT_EQ(store.snapshot(), before);
    // The topic set is ordinary memory that the rollback does not touch. It keeps the topics of
    // the two applied messages, and the refused one added none, so a filled set does not mean that
    // the page was committed.
    EXPECT_EQ(topics, (database::ProjectionTopicSet{Conversations, ConversationMembers}));
}

} // namespace
