/*
 * Derives the provider's approved qualifications from the stored conversations and keeps them in a
 * context signal. The query narrows the summaries to certification conversations, reads the
 * messages of each, and collects the qualification where an approval is present. The hook supplies
 * the change subscription, and keep_list_loaded runs the query and repeats it on changes, so the
 * list is rebuilt from scratch and not patched.
 */
#include "provider_workspace/ApprovedQualifications.h"

#include <algorithm>

#include "base/Try.h"
#include "database/ConversationQueries.h"
#include "provider_workspace/ListLoader.h"
#include "workspace/PageLoader.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::provider_workspace {

namespace kind = domain::message_content;

database::StoreResult<std::vector<domain::ProviderQualification>>
load_approved_qualifications(sqlite::Connection& connection) {
    auto summaries = SV_TRY(database::load_conversation_summaries(connection));
    std::vector<domain::ProviderQualification> held;
    for (auto const& summary : summaries) {
        // Tested before the messages are read, so other conversations cost no second query.
        if (!std::holds_alternative<domain::conversation_subject::ProviderCertification>(summary.subject))
            continue;
        auto messages = SV_TRY(database::load_conversation_messages(connection, summary.conversation_id));
        auto const approved = std::ranges::any_of(messages, [](domain::VisibleMessage const& message) {
            return std::holds_alternative<kind::ProviderCertificationApproved>(message.content);
        });
        if (!approved) continue;
        // The approval shows that a qualification is held; which one it is comes from the
        // application message.
        auto created = std::ranges::find_if(messages, [](domain::VisibleMessage const& message) {
            return std::holds_alternative<kind::ProviderCertificationCreated>(message.content);
        });
        // An approval without an application message names no qualification, so the conversation
        // is passed over.
        if (created == messages.end()) continue;
        auto const& qualification =
            std::get<kind::ProviderCertificationCreated>(created->content).application.qualification;
        // Conversations yielding A, B, A give the list A, B. The push copies, as `qualification`
        // refers into `messages`, which ends with this pass of the loop.
        if (std::ranges::find(held, qualification) == held.end()) held.push_back(qualification);
    }
    return held;
}

boost::asio::awaitable<void> run_approved_qualifications_loader(CertificationApplicationsContext context,
                                                                database::Database database,
                                                                std::shared_ptr<toast::ToastSink> toasts,
                                                                database::ProjectionChangeReceiver changes) {
    // Without a loading flag, readers of this list cannot tell a first read still running from an
    // empty result.
    auto loader = keep_list_loaded(context.approved_qualifications, std::optional<ui::Signal<bool>>(),
                                   std::move(database), std::move(toasts), &load_approved_qualifications,
                                   "Unable to load approved qualifications: ", std::move(changes));
    co_await std::move(loader);
}

void use_approved_qualifications_loader(CertificationApplicationsContext const& context) {
    auto database = workspace::use_database();
    auto toasts = workspace::use_toasts();
    workspace::use_page_loader({database::ProjectionTopic::Conversations},
                               [context, database, toasts](database::ProjectionChangeReceiver changes) {
                                   return run_approved_qualifications_loader(context, database, toasts,
                                                                             std::move(changes));
                               });
}

} // namespace storvane::provider_workspace
