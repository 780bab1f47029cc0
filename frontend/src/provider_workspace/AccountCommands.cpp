/*
 * Feeds account-wide commands from two queues, one for contacts and one for certification
 * applications, into the account configuration conversation. Both queues run the same loop,
 * serve_account_commands, which takes an action, posts it and answers the form with a bool; a
 * pointer to member tells it which field holds the command. The hooks start one such loop per
 * queue, each with its own flag, so a contact being posted does not hold up an application.
 */
#include "provider_workspace/AccountCommands.h"

#include "ui/Hooks.h"
#include "workspace/ConversationCommands.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::provider_workspace {

namespace {

// Handles the actions of one queue one at a time: `busy` while each runs.
// Each goes into the account configuration conversation under its own
// message id; a failure is toasted and answered false.
template <class Action, class Command>
boost::asio::awaitable<void> serve_account_commands(ui::Signal<bool> busy, database::Database database,
                                                    messaging::MessageClient client,
                                                    std::shared_ptr<toast::ToastSink> toasts,
                                                    ui::Actions<Action> actions, Command Action::*command) {
    // The next action is taken after the previous one has been answered, so actions sent meanwhile
    // wait in the queue. An empty result from next() ends the loop.
    for (;;) {
        auto action = co_await actions.next();
        if (!action) co_return;
        busy.set(true);
        // Nothing is moved out of `action`, whose reply sender is still needed after the post. The
        // awaitable is a named local, built ahead of its co_await.
        auto posting = workspace::post_to_account_conversation(
            database, client, toasts, "Your account profile has not synchronized. Try again shortly.",
            {action->message_id, (*action).*command});
        bool const posted = co_await std::move(posting);
        // Cleared ahead of the answer: a form that resumes on it finds its buttons enabled again,
        // ready for a retry after a failure.
        busy.set(false);
        action->reply.send(posted);
    }
}

} // namespace

boost::asio::awaitable<void> run_contact_mutation_actions(ContactMutationsContext context,
                                                          database::Database database,
                                                          messaging::MessageClient client,
                                                          std::shared_ptr<toast::ToastSink> toasts,
                                                          ui::Actions<ContactMutationAction> actions) {
    auto serving =
        serve_account_commands(context.busy, std::move(database), std::move(client), std::move(toasts),
                               std::move(actions), &ContactMutationAction::content);
    co_await std::move(serving);
}

boost::asio::awaitable<void> run_certification_application_actions(
    CertificationApplicationsContext context, database::Database database, messaging::MessageClient client,
    std::shared_ptr<toast::ToastSink> toasts, ui::Actions<CertificationApplicationAction> actions) {
    auto serving =
        serve_account_commands(context.submitting, std::move(database), std::move(client), std::move(toasts),
                               std::move(actions), &CertificationApplicationAction::command);
    co_await std::move(serving);
}

ui::Coroutine<ContactMutationAction> use_contact_mutation_actions(ContactMutationsContext const& context) {
    return workspace::use_command_coroutine<ContactMutationAction>(
        [context](auto database, auto client, auto toasts, auto actions) {
            // The coroutine takes its parameters by value, so its frame owns them and may outlive
            // this lambda's arguments.
            return run_contact_mutation_actions(context, database, client, toasts, std::move(actions));
        });
}

ui::Coroutine<CertificationApplicationAction>
use_certification_application_actions(CertificationApplicationsContext const& context) {
    return workspace::use_command_coroutine<CertificationApplicationAction>(
        [context](auto database, auto client, auto toasts, auto actions) {
            return run_certification_application_actions(context, database, client, toasts,
                                                         std::move(actions));
        });
}

} // namespace storvane::provider_workspace
