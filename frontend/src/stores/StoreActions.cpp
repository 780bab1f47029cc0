#include "stores/Stores.h"
#include "ui/Awaited.h"
#include "ui/FirstOf.h"
#include "ui/Hooks.h"
#include "workspace/ConversationCommands.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::stores {

using workspace::use_database;
using workspace::use_message_client;
using workspace::use_projection_events;
using workspace::use_toasts;

namespace {

boost::asio::awaitable<void> load_store_list(StoresContext const& context, database::Database const& database,
                                             toast::ToastSink& toasts) {
    auto loaded = co_await database.run(&database::load_stores);
    if (loaded)
        context.stores.set(std::move(*loaded));
    else
        toasts.push("Unable to load stores: " + loaded.error().message);
    context.loading.set(false);
}

} // namespace

StoresContext new_stores_context() {
    return {ui::use_signal(std::vector<StoreRecord>()), ui::use_signal(true), ui::use_signal(false)};
}

boost::asio::awaitable<void> run_store_actions(StoresContext context, database::Database database,
                                               database::ProjectionEvents events,
                                               messaging::MessageClient client,
                                               std::shared_ptr<toast::ToastSink> toasts,
                                               ui::Actions<StoreAction> actions) {
    auto changes = ui::awaited<database::ProjectionTopicSet>(
        [subscription =
             database::subscribe_projection_changes(events, {database::ProjectionTopic::Stores})]() mutable {
            return database::wait_for_projection_change(subscription);
        });
    co_await load_store_list(context, database, *toasts);
    for (;;) {
        auto next = co_await ui::first_of(actions, changes);
        if (next.is_ended()) co_return;
        if (next.second()) {
            co_await load_store_list(context, database, *toasts);
            continue;
        }
        auto& action = *next.first();
        context.busy.set(true);
        auto posting = workspace::post_to_account_conversation(
            database, client, toasts,
            "The account configuration conversation has not synchronized. Try again shortly.",
            std::move(action.message));
        bool const accepted = co_await std::move(posting);
        context.busy.set(false);
        action.done.send(accepted);
    }
}

ui::Coroutine<StoreAction> use_store_actions(StoresContext context) {
    auto database = use_database();
    auto events = use_projection_events();
    auto client = use_message_client();
    auto toasts = use_toasts();
    return ui::use_coroutine<StoreAction>([=](ui::Actions<StoreAction> actions) {
        return run_store_actions(context, database, events, client, toasts, std::move(actions));
    });
}

} // namespace storvane::stores
