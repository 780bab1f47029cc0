#pragma once

#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "database/ConversationQueries.h"
#include "database/Database.h"
#include "database/MemberQueries.h"
#include "database/ProjectionEvents.h"
#include "domain/ProviderQualification.h"
#include "stores/Stores.h"
#include "toast/ToastSink.h"
#include "ui/Signal.h"

// The provider shell's shared state: lists that loaders keep in step with
// the local tables, and the busy flags of its two account coroutines. Each
// signal has exactly one writer.
namespace storvane::provider_workspace {

// One contact of the signed-in provider, with the conversations they share.
using ProviderContact = database::ConversationContact;
using StoreRecord = stores::StoreRecord;

struct ConversationsContext {
    ui::Signal<std::vector<database::ConversationSummary>> conversations; // latest message first
    ui::Signal<bool> loading;                                             // until the first load has ended
};

struct ProviderStoresContext {
    ui::Signal<std::vector<StoreRecord>> stores; // ascending store id
    ui::Signal<bool> loading;
};

struct ContactsContext {
    ui::Signal<std::vector<ProviderContact>> contacts; // by display name
    ui::Signal<bool> loading;
};

struct CertificationApplicationsContext {
    ui::Signal<bool> submitting; // written by the certification coroutine
    // Held qualifications, in the order found, each once; written by the
    // approved-qualifications loader.
    ui::Signal<std::vector<domain::ProviderQualification>> approved_qualifications;
};

struct ContactMutationsContext {
    ui::Signal<bool> busy; // written by the contact coroutine
};

// Hooks: the signals of each context, made on the shell's first render
// (empty lists, loading true, flags false).
ConversationsContext new_conversations_context();
ProviderStoresContext new_provider_stores_context();
ContactsContext new_contacts_context();
CertificationApplicationsContext new_certification_applications_context();
ContactMutationsContext new_contact_mutations_context();

// The loaders: each reads its query, replaces its list on success or toasts
// its fixed text and the error on failure (keeping the list), clears
// `loading` after every read, and reads again after every accepted change
// of `changes`, until the subscription ends.
//   conversations: "Unable to load conversations: " (subscribe to Conversations)
//   stores:        "Unable to load stores: " (Stores)
//   contacts:      "Unable to load contacts: " (Conversations, ConversationMembers)
boost::asio::awaitable<void> run_conversations_loader(ConversationsContext context,
                                                      database::Database database,
                                                      std::shared_ptr<toast::ToastSink> toasts,
                                                      database::ProjectionChangeReceiver changes);
boost::asio::awaitable<void> run_stores_loader(ProviderStoresContext context, database::Database database,
                                               std::shared_ptr<toast::ToastSink> toasts,
                                               database::ProjectionChangeReceiver changes);
boost::asio::awaitable<void> run_contacts_loader(ContactsContext context, database::Database database,
                                                 std::shared_ptr<toast::ToastSink> toasts,
                                                 database::ProjectionChangeReceiver changes);

// The shell's hook: starts the three loaders, in that order, as tasks of the
// shell, each subscribed to its topics before its first read.
void use_provider_loaders(ConversationsContext const& conversations, ProviderStoresContext const& stores,
                          ContactsContext const& contacts);

} // namespace storvane::provider_workspace
