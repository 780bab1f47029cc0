#include "provider_workspace/ProviderContexts.h"

#include "database/StoreQueries.h"
#include "provider_workspace/ListLoader.h"
#include "ui/Hooks.h"
#include "workspace/PageLoader.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::provider_workspace {

using database::ProjectionTopic;

ConversationsContext new_conversations_context() {
    return {ui::use_signal(std::vector<database::ConversationSummary>()), ui::use_signal(true)};
}

ProviderStoresContext new_provider_stores_context() {
    return {ui::use_signal(std::vector<StoreRecord>()), ui::use_signal(true)};
}

ContactsContext new_contacts_context() {
    return {ui::use_signal(std::vector<ProviderContact>()), ui::use_signal(true)};
}

CertificationApplicationsContext new_certification_applications_context() {
    return {ui::use_signal(false), ui::use_signal(std::vector<domain::ProviderQualification>())};
}

ContactMutationsContext new_contact_mutations_context() {
    return {ui::use_signal(false)};
}

boost::asio::awaitable<void> run_conversations_loader(ConversationsContext context,
                                                      database::Database database,
                                                      std::shared_ptr<toast::ToastSink> toasts,
                                                      database::ProjectionChangeReceiver changes) {
    auto loader = keep_list_loaded(context.conversations, std::optional(context.loading), std::move(database),
                                   std::move(toasts), &database::load_conversation_summaries,
                                   "Unable to load conversations: ", std::move(changes));
    co_await std::move(loader);
}

boost::asio::awaitable<void> run_stores_loader(ProviderStoresContext context, database::Database database,
                                               std::shared_ptr<toast::ToastSink> toasts,
                                               database::ProjectionChangeReceiver changes) {
    auto loader = keep_list_loaded(context.stores, std::optional(context.loading), std::move(database),
                                   std::move(toasts), &database::load_stores,
                                   "Unable to load stores: ", std::move(changes));
    co_await std::move(loader);
}

boost::asio::awaitable<void> run_contacts_loader(ContactsContext context, database::Database database,
                                                 std::shared_ptr<toast::ToastSink> toasts,
                                                 database::ProjectionChangeReceiver changes) {
    auto loader = keep_list_loaded(context.contacts, std::optional(context.loading), std::move(database),
                                   std::move(toasts), &database::load_all_conversation_members,
                                   "Unable to load contacts: ", std::move(changes));
    co_await std::move(loader);
}

void use_provider_loaders(ConversationsContext const& conversations, ProviderStoresContext const& stores,
                          ContactsContext const& contacts) {
    auto database = workspace::use_database();
    auto toasts = workspace::use_toasts();
    workspace::use_page_loader({ProjectionTopic::Conversations},
                               [conversations, database, toasts](database::ProjectionChangeReceiver changes) {
                                   return run_conversations_loader(conversations, database, toasts,
                                                                   std::move(changes));
                               });
    workspace::use_page_loader({ProjectionTopic::Stores},
                               [stores, database, toasts](database::ProjectionChangeReceiver changes) {
                                   return run_stores_loader(stores, database, toasts, std::move(changes));
                               });
    workspace::use_page_loader({ProjectionTopic::Conversations, ProjectionTopic::ConversationMembers},
                               [contacts, database, toasts](database::ProjectionChangeReceiver changes) {
                                   return run_contacts_loader(contacts, database, toasts, std::move(changes));
                               });
}

} // namespace storvane::provider_workspace
