/*
 * Checks a store's path from creation to activation, one message at a time. A store starts in
 * pending_stores under its build conversation, gets its categories and a manager, and moves to the
 * stores table once configuration starts in a second conversation. Alongside the store row, the
 * cases follow the prompt in the conversation's context, which each step replaces with the next
 * one while team invitations stay in place. Every case seeds the state it needs, so none relies on
 * another having run.
 */
#include "ProjectorCase.h"

using namespace storvane;
using namespace storvane::testing;
using enum database::ProjectionTopic;
namespace kind = domain::message_content;

namespace {

// Store 5 is built in conversation 6 and configured in conversation 8.
std::string const build_5 = store_subject("build_store", 5);
// Conversations with this subject accept configuration start and activation, which are refused
// under build_5; store creation and category confirmation are the other way round.
std::string const config_5 = store_subject("store_config", 5);

// Seeded beside a prompt to show that replacing the prompt leaves invitations alone and puts the
// new prompt after them.
std::string const invitation = invitation_json(70, 5, 2);

// The id is that of the message that presented the catalog, so a freshly presented one is expected
// as confirmation_json(90). Seeds use other ids, such as 80, to tell an old prompt from a new one.
std::string confirmation_json(int message_id) {
    return R"({"type":"store_category_confirmation","catalog_message_id":")" + id_text(message_id) + R"("})";
}
// candidates is pasted between the brackets as it is, so the caller supplies the quotes and
// commas. An empty string gives an empty array, which is also what a message without candidates
// must produce.
std::string selection_json(int message_id, std::string_view candidates) {
    return R"({"type":"operations_manager_selection","candidates_message_id":")" + id_text(message_id) +
           R"(","candidate_user_ids":[)" + std::string(candidates) + "]}";
}
// Expected in two places: after a manager is selected, and again after that manager's agreement is
// refused.
std::string selected_json(int provider) {
    return R"({"type":"selected_operations_manager","provider_user_id":")" + id_text(provider) + R"("})";
}
// The manager is the author of the proposal: message 90 written by user 3 gives agreement_json(90,
// 3). Keeping the manager in the prompt is what allows a refusal to restore selected_json(3).
std::string agreement_json(int message_id, int manager) {
    return R"({"type":"store_service_agreement","proposal_message_id":")" + id_text(message_id) +
           R"(","manager_user_id":")" + id_text(manager) + R"("})";
}
// Carries no ids. It takes the agreement's place when configuration starts and disappears on
// activation.
constexpr char const* activation_json = R"({"type":"store_activation"})";

// Without prompts the conversation starts from an empty list. Subject and prompts are copied into
// the lambda, which runs only when the case is set up.
auto conversation(std::int64_t id, std::string subject, std::vector<std::string> prompts = {}) {
    return [=](ProjectionStore& store) { store.add_conversation(id, subject, context_json(prompts)); };
}

// Two conversation ids are involved: id is the conversation that gets seeded, and
// store_conversation is the one recorded in the store's row. They differ when an active store,
// recorded under 8, receives a message in its build conversation 6. The status and categories are
// captured as bare pointers, so pass string literals or other text that lives until the case runs.
// The store id is fixed at 5, matching the subjects.
auto conversation_with_store(std::int64_t id, std::string subject, std::vector<std::string> prompts,
                             Table table, std::int64_t store_conversation, char const* status,
                             char const* categories) {
    return [=](ProjectionStore& store) {
        store.add_conversation(id, subject, context_json(prompts));
        store.add_store(table, 5, store_conversation, status, categories);
    };
}

// Describes a conversations table with a single row, so it fits cases that seed exactly one
// conversation. A case with more needs its rows written out.
TableRows context_after(std::int64_t id, std::string const& subject, std::vector<std::string> prompts) {
    return {Table::conversations, {row(id, subject, context_json(prompts), 0)}};
}

// Users keep the order given: {2, 3} is expected back as 2, then 3. The {3} attached to each
// candidate does not show up in the expected prompt, which holds user ids only.
domain::VisibleMessage candidates(std::vector<int> users) {
    kind::OperationsManagerCandidatesPresented payload;
    for (int user : users)
        payload.candidates.push_back({id(user), {3}});
    return message(6, payload);
}

// Confirming categories moves a pending store from configuring_categories to selecting_manager,
// but on an active store it replaces the list, [1] to [3,7], and leaves the status active. With no
// store row at all the confirmation is still accepted and reports both topics. An agreement
// without an author is refused before the conversation is looked up, which is why that case can
// seed nothing and still expect the message about the manager.
std::vector<ProjectorCase> store_cases() {
    // Accepting an agreement leaves its prompt standing; the prompt is replaced only when
    // configuration starts. Refusing one needs the prompt, because the manager is read from it.
    // Starting configuration again on an active store sets it back to configuring_team and moves
    // its conversation from 9 to 8, yet keeps categories [1]. If there is neither a pending nor an
    // existing store, a row is made with an empty category list.
    return {
        {.name = "Store_created",
         .before = conversation(6, build_5),
         .message = message(6, kind::StoreCreated{store_definition()}),
         .topics = {Conversations, Stores},
         .after = {{Table::pending_stores, {row(5, store_json, "configuring_categories", "[]", 6)}}}},
        {.name = "Store_created_when_active_already",
         .before = conversation_with_store(6, build_5, {}, Table::stores, 8, "active", "[1]"),
         .message = message(6, kind::StoreCreated{store_definition()}),
         .topics = {Conversations, Stores}},
        {.name = "Store_created_in_the_configuration_conversation",
         .before = conversation(8, config_5),
         .message = message(8, kind::StoreCreated{store_definition()}),
         .refusal = "StoreCreated belongs to an invalid conversation"},
        {.name = "Store_created_in_a_conversation_not_projected",
         .message = message(6, kind::StoreCreated{store_definition()}),
         .refusal = "store conversation is not projected"},

        {.name = "Catalog_presented_replaces_the_prompt_and_keeps_invitations",
         .before = conversation(6, build_5, {invitation, selected_json(3)}),
         .message = message(6, kind::StoreCategoryCatalogPresented{}),
         .topics = {Conversations},
         .after = {context_after(6, build_5, {invitation, confirmation_json(90)})}},
        {.name = "Catalog_presented_with_a_full_list",
         .before = conversation(6, build_5, full_of_invitations()),
         .message = message(6, kind::StoreCategoryCatalogPresented{}),
         .refusal = "conversation has too many active interactions"},
        {.name = "Catalog_presented_in_a_conversation_not_projected",
         .message = message(6, kind::StoreCategoryCatalogPresented{}),
         .refusal = "conversation is not projected"},

        {.name = "Categories_confirmed_for_a_pending_store",
         .before = conversation_with_store(6, build_5, {}, Table::pending_stores, 6, "configuring_categories",
                                           "[]"),
         .message = message(6, kind::StoreCategoriesConfirmed{{3, 7}}),
         .topics = {Conversations, Stores},
         .after = {{Table::pending_stores, {row(5, store_json, "selecting_manager", "[3,7]", 6)}}}},
        {.name = "Categories_confirmed_for_an_active_store",
         .before = conversation_with_store(6, build_5, {}, Table::stores, 8, "active", "[1]"),
         .message = message(6, kind::StoreCategoriesConfirmed{{3, 7}}),
         .topics = {Conversations, Stores},
         .after = {{Table::stores, {row(5, store_json, "active", "[3,7]", 8)}}}},
        {.name = "Categories_confirmed_for_no_store",
         .before = conversation(6, build_5),
         .message = message(6, kind::StoreCategoriesConfirmed{{}}),
         .topics = {Conversations, Stores}},
        {.name = "Categories_confirmed_in_the_configuration_conversation",
         .before = conversation(8, config_5),
         .message = message(8, kind::StoreCategoriesConfirmed{{3, 7}}),
         .refusal = "category confirmation belongs to an invalid conversation"},
        {.name = "Categories_confirmed_in_a_conversation_not_projected",
         .message = message(6, kind::StoreCategoriesConfirmed{{3, 7}}),
         .refusal = "conversation is not projected"},

        {.name = "Candidates_presented",
         .before = conversation(6, build_5, {confirmation_json(80)}),
         .message = candidates({2, 3}),
         .topics = {Conversations},
         .after = {context_after(6, build_5,
                                 {selection_json(90, "\"" + id_text(2) + "\",\"" + id_text(3) + "\"")})}},
        {.name = "Candidates_presented_without_candidates",
         .before = conversation(6, build_5),
         .message = candidates({}),
         .topics = {Conversations},
         .after = {context_after(6, build_5, {selection_json(90, "")})}},
        {.name = "Candidates_presented_with_a_full_list",
         .before = conversation(6, build_5, full_of_invitations()),
         .message = candidates({2}),
         .refusal = "conversation has too many active interactions"},

        {.name = "Manager_selected",
         .before = conversation(6, build_5, {invitation, selection_json(80, "")}),
         .message = message(6, kind::OperationsManagerSelected{id(3)}),
         .topics = {Conversations},
         .after = {context_after(6, build_5, {invitation, selected_json(3)})}},
        // A full list drops the new prompt and still writes the context.
        {.name = "Manager_selected_with_a_full_list",
         .before = conversation(6, build_5, full_of_invitations()),
         .message = message(6, kind::OperationsManagerSelected{id(3)}),
         .topics = {Conversations}},

        {.name = "Agreement_proposed_by_its_author",
         .before = conversation(8, config_5, {invitation, selected_json(3)}),
         .message = message(8, kind::StoreServiceAgreementProposed{}, 3),
         .topics = {Conversations},
         .after = {context_after(8, config_5, {invitation, agreement_json(90, 3)})}},
        {.name = "Agreement_proposed_without_an_author",
         .message = message(8, kind::StoreServiceAgreementProposed{}),
         .refusal = "agreement has no manager"},
        {.name = "Agreement_accepted_keeps_its_prompt",
         .before = conversation(8, config_5, {agreement_json(80, 3)}),
         .message = message(8, kind::StoreServiceAgreementResponded{id(80), true}),
         .topics = {Conversations}},
        // The pending agreement's manager, whichever proposal the answer names.
        {.name = "Agreement_refused_returns_the_prompt_to_its_manager",
         .before = conversation(8, config_5, {invitation, agreement_json(80, 3)}),
         .message = message(8, kind::StoreServiceAgreementResponded{id(81), false}),
         .topics = {Conversations},
         .after = {context_after(8, config_5, {invitation, selected_json(3)})}},
        {.name = "Agreement_refused_without_its_prompt",
         .before = conversation(8, config_5, {invitation}),
         .message = message(8, kind::StoreServiceAgreementResponded{id(80), false}),
         .refusal = "agreement interaction is missing"},
        {.name = "Agreement_refused_in_a_conversation_not_projected",
         .message = message(8, kind::StoreServiceAgreementResponded{id(80), false}),
         .refusal = "conversation is not projected"},

        {.name = "Configuration_started_moves_the_pending_store",
         .before =
             [](ProjectionStore& store) {
                 // The store is seeded as pending under conversation 6 while the message arrives
                 // in 8. Afterwards pending_stores must be empty, and the new row in stores
                 // carries over [3,7] but takes conversation 8 and status configuring_team. In the
                 // context, the activation prompt replaces the agreement and the invitation
                 // survives.
                 store.add_conversation(8, config_5, context_json({invitation, agreement_json(80, 3)}));
                 store.add_store(Table::pending_stores, 5, 6, "selecting_manager", "[3,7]");
             },
         .message = message(8, kind::StoreConfigurationStarted{store_definition()}),
         .topics = {Conversations, Stores},
         .after = {{Table::pending_stores, {}},
                   {Table::stores, {row(5, store_json, "configuring_team", "[3,7]", 8)}},
                   context_after(8, config_5, {invitation, activation_json})}},
        {.name = "Configuration_started_without_a_pending_store",
         .before = conversation(8, config_5),
         .message = message(8, kind::StoreConfigurationStarted{store_definition()}),
         .topics = {Conversations, Stores},
         .after = {{Table::stores, {row(5, store_json, "configuring_team", "[]", 8)}},
                   context_after(8, config_5, {activation_json})}},
        {.name = "Configuration_started_again_keeps_the_categories",
         .before = conversation_with_store(8, config_5, {}, Table::stores, 9, "active", "[1]"),
         .message = message(8, kind::StoreConfigurationStarted{store_definition()}),
         .topics = {Conversations, Stores},
         .after = {{Table::stores, {row(5, store_json, "configuring_team", "[1]", 8)}},
                   context_after(8, config_5, {activation_json})}},
        {.name = "Configuration_started_in_a_conversation_of_another_store",
         .before =
             [](ProjectionStore& store) {
                 // Store 4 already occupies conversation 8, so writing store 5 there breaks the
                 // one-store-per-conversation constraint, and the database's own error text is the
                 // expected refusal.
                 store.add_conversation(8, config_5);
                 store.add_store(Table::stores, 4, 8, "active");
             },
         .message = message(8, kind::StoreConfigurationStarted{store_definition()}),
         .refusal = "UNIQUE constraint failed: store_projection.conversation_id"},
        {.name = "Configuration_started_in_the_build_conversation",
         .before = conversation(6, build_5),
         .message = message(6, kind::StoreConfigurationStarted{store_definition()}),
         .refusal = "StoreConfigurationStarted belongs to an invalid conversation"},
        {.name = "Configuration_started_in_a_conversation_not_projected",
         .message = message(8, kind::StoreConfigurationStarted{store_definition()}),
         .refusal = "store config conversation is not projected"},

        {.name = "Store_activated_keeps_only_the_invitations",
         .before =
             conversation_with_store(8, config_5, {invitation, activation_json, invitation_json(71, 5, 3)},
                                     Table::stores, 8, "configuring_team", "[3]"),
         .message = message(8, kind::StoreActivated{}),
         .topics = {Conversations, Stores},
         .after = {{Table::stores, {row(5, store_json, "active", "[3]", 8)}},
                   context_after(8, config_5, {invitation, invitation_json(71, 5, 3)})}},
        {.name = "Store_activated_in_the_build_conversation",
         .before = conversation(6, build_5),
         .message = message(6, kind::StoreActivated{}),
         .refusal = "activation belongs to invalid conversation"},
        {.name = "Store_activated_in_a_conversation_not_projected",
         .message = message(8, kind::StoreActivated{}),
         .refusal = "conversation is not projected"},
    };
}

using ProjectorStores = ProjectorTable;

// The body holds no expectations of its own; what is checked depends on the entry taken from
// store_cases().
TEST_P(ProjectorStores, GivesTheRowsAndTopicsOrTheRefusal) {
    apply_and_check();
}

// The Kinds prefix, the suite name and the suffix from case_name make up the full test name, which
// is what a filter for a single case has to match.
INSTANTIATE_TEST_SUITE_P(Kinds, ProjectorStores, ::testing::ValuesIn(store_cases()), case_name);

} // namespace
