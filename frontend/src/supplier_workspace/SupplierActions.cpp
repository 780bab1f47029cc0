/*
 * Carries out supplier actions one after another: it takes the next one, finds its conversation,
 * posts the message and reports the outcome. An action either names its conversation or goes to
 * the product workspace, whose id is looked up in the database. Failing to find one pushes a toast
 * and counts as not accepted. The saving signal is true from taking an action until just before
 * its reply.
 */
#include <expected>
#include <optional>
#include <string>

#include "supplier_workspace/SupplierDomain.h"
#include "ui/Hooks.h"
#include "workspace/ConversationCommands.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::supplier_workspace {

namespace {

// The conversation the action goes into, or why there is none.
boost::asio::awaitable<std::expected<std::int64_t, std::string>>
target_conversation(database::Database const& database, SupplierAction const& action) {
    if (auto const* direct = std::get_if<supplier_action::SendToConversation>(&action))
        co_return direct->conversation_id;
    // Two layers: the outer one fails when the query does, the inner one is empty when no such
    // conversation is stored yet.
    auto found = co_await database.run(&database::load_product_workspace_conversation_id);
    if (!found) co_return std::unexpected(std::move(found.error().message));
    if (!*found)
        co_return std::unexpected(
            std::string("The product workspace has not synchronized. Try again shortly."));
    co_return **found;
}

} // namespace

boost::asio::awaitable<void> run_supplier_actions(ui::Signal<bool> saving, database::Database database,
                                                  messaging::MessageClient client,
                                                  std::shared_ptr<toast::ToastSink> toasts,
                                                  ui::Actions<SupplierAction> actions) {
    for (;;) {
        auto next = co_await actions.next();
        if (!next) co_return;
        saving.set(true);
        auto finding = target_conversation(database, *next);
        auto target = co_await std::move(finding);
        bool accepted = false;
        if (!target) {
            toasts->push(std::move(target.error()));
        } else {
            // Moves out the message alone; the reply stays in the action for the send at the end.
            auto message = std::visit([](auto& action) { return std::move(action.message); }, *next);
            auto posting = workspace::post_command(client, toasts, *target, std::move(message));
            accepted = co_await std::move(posting);
        }
        saving.set(false);
        // Both paths come here, so a waiting form gets its answer even when no conversation was
        // found.
        std::visit([accepted](auto& action) { action.reply.send(accepted); }, *next);
    }
}

ui::Coroutine<SupplierAction> use_supplier_actions(ui::Signal<bool> saving) {
    return workspace::use_command_coroutine<SupplierAction>(
        [saving](auto database, auto client, auto toasts, auto actions) {
            return run_supplier_actions(saving, database, client, toasts, std::move(actions));
        });
}

} // namespace storvane::supplier_workspace
