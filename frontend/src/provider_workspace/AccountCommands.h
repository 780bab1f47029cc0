#pragma once

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "domain/ClientMessageContent.h"
#include "messaging/MessageClient.h"
#include "provider_workspace/ProviderContexts.h"
#include "toast/ToastSink.h"
#include "ui/ActionChannel.h"
#include "ui/Oneshot.h"
#include "uuid/Uuid.h"

// The commands that concern the provider's account as a whole (contacts and
// certification applications). They go into the account configuration
// conversation under a message id that the sending form made in advance, so
// that a retry after a failure repeats it.
namespace storvane::provider_workspace {

// Adds a contact: the dialog sends add_provider_contact.
struct ContactMutationAction {
    domain::ClientMessageContent content;
    uuid::Uuid message_id;
    ui::OneshotSender<bool> reply; // true when the service accepted the post
};

// Applies for a certification: the form sends apply_for_provider_certification.
struct CertificationApplicationAction {
    domain::ClientMessageContent command;
    uuid::Uuid message_id;
    ui::OneshotSender<bool> reply;
};

// The coroutines: one action at a time, in the order sent; the flag of the
// context is true while one is handled and cleared before the outcome is
// answered. They end when their queue ends.
boost::asio::awaitable<void> run_contact_mutation_actions(ContactMutationsContext context,
                                                          database::Database database,
                                                          messaging::MessageClient client,
                                                          std::shared_ptr<toast::ToastSink> toasts,
                                                          ui::Actions<ContactMutationAction> actions);
boost::asio::awaitable<void> run_certification_application_actions(
    CertificationApplicationsContext context, database::Database database, messaging::MessageClient client,
    std::shared_ptr<toast::ToastSink> toasts, ui::Actions<CertificationApplicationAction> actions);

// The shell's hooks: start a coroutine as a task of the shell and provide
// its handle to everything below (ui::Coroutine<...Action>). They need the
// shell's message client in the context.
ui::Coroutine<ContactMutationAction> use_contact_mutation_actions(ContactMutationsContext const& context);
ui::Coroutine<CertificationApplicationAction>
use_certification_application_actions(CertificationApplicationsContext const& context);

} // namespace storvane::provider_workspace
