// The projector's arms for a store's configuration dialogue: the store rows
// as the store moves from pending to active, and the one pending prompt of
// the dialogue beside the conversation's team invitations.

#include <algorithm>

#include "base/Try.h"
#include "database/ProjectorArms.h"
#include "database/StoreSetupStatus.h"
#include "domain/InteractionList.h"
#include "domain/Payloads.h"
#include "json/PlainEnum.h"

namespace storvane::database {

using enum ProjectionTopic;
namespace subject = domain::conversation_subject;
namespace prompt = domain::conversation_interaction;

namespace {

// Makes `interaction` the pending prompt of the dialogue; refused when the
// team invitations fill the list.
ArmResult present(ProjectionInput const& input, domain::ConversationInteraction interaction) {
    SV_TRY(update_interactions(input, [&](std::vector<domain::ConversationInteraction>& list) -> StoreStatus {
        if (!domain::replace_active_interaction(list, std::move(interaction)))
            return refuse("conversation has too many active interactions");
        return {};
    }));
    return ProjectionTopicSet{Conversations};
}

// The same where a full list only drops the new prompt.
ArmResult present_if_room(ProjectionInput const& input, domain::ConversationInteraction interaction) {
    SV_TRY(update_interactions(input, [&](std::vector<domain::ConversationInteraction>& list) -> StoreStatus {
        (void)domain::replace_active_interaction(list, std::move(interaction));
        return {};
    }));
    return ProjectionTopicSet{Conversations};
}

} // namespace

// A store that is active already, or a pending row for the same store or
// conversation, is left as it is.
ArmResult project(ProjectionInput const& input, kind::StoreCreated const& payload) {
    auto build = SV_TRY(require_subject_kind<subject::BuildStore>(
        input, "store conversation is not projected", "StoreCreated belongs to an invalid conversation"));
    SV_TRY(input.connection.execute(
        "INSERT OR IGNORE INTO pending_store_projection (store_id, definition_json, status, "
        "category_ids_json, "
        "conversation_id) SELECT ?1, ?2, ?3, '[]', ?4 WHERE NOT EXISTS (SELECT 1 FROM store_projection WHERE "
        "store_id = ?1)",
        build.store_id, domain::store_definition_to_json(payload.definition),
        json::wire_name(StoreSetupStatus::configuring_categories), input.conversation_id()));
    return ProjectionTopicSet{Conversations, Stores};
}

ArmResult project(ProjectionInput const& input, kind::StoreCategoryCatalogPresented const&) {
    return present(input, prompt::StoreCategoryConfirmation{input.message.id});
}

// Updates whichever of the store's two rows exists.
ArmResult project(ProjectionInput const& input, kind::StoreCategoriesConfirmed const& payload) {
    auto build = SV_TRY(require_subject_kind<subject::BuildStore>(
        input, conversation_not_projected, "category confirmation belongs to an invalid conversation"));
    auto category_ids = domain::category_ids_to_json(payload.category_ids);
    SV_TRY(input.connection.execute(
        "UPDATE pending_store_projection SET status = ?1, category_ids_json = ?2 WHERE store_id = ?3",
        json::wire_name(StoreSetupStatus::selecting_manager), category_ids, build.store_id));
    SV_TRY(input.connection.execute("UPDATE store_projection SET category_ids_json = ?1 WHERE store_id = ?2",
                                    category_ids, build.store_id));
    return ProjectionTopicSet{Conversations, Stores};
}

ArmResult project(ProjectionInput const& input, kind::OperationsManagerCandidatesPresented const& payload) {
    prompt::OperationsManagerSelection selection{input.message.id, {}};
    selection.candidate_user_ids.reserve(payload.candidates.size());
    for (auto const& candidate : payload.candidates)
        selection.candidate_user_ids.push_back(candidate.user_id);
    return present(input, std::move(selection));
}

ArmResult project(ProjectionInput const& input, kind::OperationsManagerSelected const& payload) {
    return present_if_room(input, prompt::SelectedOperationsManager{payload.provider_user_id});
}

// The author of the proposal is the manager who proposes it.
ArmResult project(ProjectionInput const& input, kind::StoreServiceAgreementProposed const&) {
    if (!input.message.author_user_id) return refuse("agreement has no manager");
    return present_if_room(input,
                           prompt::StoreServiceAgreement{input.message.id, *input.message.author_user_id});
}

// A refusal hands the prompt back to the manager of the pending agreement,
// whichever proposal the answer names.
ArmResult project(ProjectionInput const& input, kind::StoreServiceAgreementResponded const& payload) {
    if (payload.accepted) return ProjectionTopicSet{Conversations};
    SV_TRY(update_interactions(input, [](std::vector<domain::ConversationInteraction>& list) -> StoreStatus {
        auto agreement = std::ranges::find_if(list, [](domain::ConversationInteraction const& entry) {
            return std::holds_alternative<prompt::StoreServiceAgreement>(entry);
        });
        if (agreement == list.end()) return refuse("agreement interaction is missing");
        auto manager = std::get<prompt::StoreServiceAgreement>(*agreement).manager_user_id;
        (void)domain::replace_active_interaction(list, prompt::SelectedOperationsManager{manager});
        return {};
    }));
    return ProjectionTopicSet{Conversations};
}

// Moves the store to the active table with the categories it had pending; a
// store that is active already keeps its categories.
ArmResult project(ProjectionInput const& input, kind::StoreConfigurationStarted const& payload) {
    auto config = SV_TRY(require_subject_kind<subject::StoreConfig>(
        input, "store config conversation is not projected",
        "StoreConfigurationStarted belongs to an invalid conversation"));
    SV_TRY(input.connection.execute(
        "INSERT INTO store_projection (store_id, definition_json, status, category_ids_json, "
        "conversation_id) "
        "VALUES (?1, ?2, ?3, COALESCE((SELECT category_ids_json FROM pending_store_projection WHERE store_id "
        "= ?1), "
        "'[]'), ?4) ON CONFLICT(store_id) DO UPDATE SET definition_json = excluded.definition_json, status = "
        "excluded.status, conversation_id = excluded.conversation_id",
        config.store_id, domain::store_definition_to_json(payload.definition),
        json::wire_name(StoreSetupStatus::configuring_team), input.conversation_id()));
    SV_TRY(input.connection.execute("DELETE FROM pending_store_projection WHERE store_id = ?1",
                                    config.store_id));
    SV_TRY(present_if_room(input, prompt::StoreActivation{}));
    return ProjectionTopicSet{Conversations, Stores};
}

// Ends the dialogue: only the team invitations stay pending.
ArmResult project(ProjectionInput const& input, kind::StoreActivated const&) {
    auto config = SV_TRY(require_subject_kind<subject::StoreConfig>(
        input, conversation_not_projected, "activation belongs to invalid conversation"));
    SV_TRY(input.connection.execute("UPDATE store_projection SET status = ?1 WHERE store_id = ?2",
                                    json::wire_name(StoreSetupStatus::active), config.store_id));
    SV_TRY(update_interactions(input, [](std::vector<domain::ConversationInteraction>& list) -> StoreStatus {
        domain::retain_store_team_invitations(list);
        return {};
    }));
    return ProjectionTopicSet{Conversations, Stores};
}

} // namespace storvane::database
