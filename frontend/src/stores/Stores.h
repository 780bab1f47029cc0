#pragma once

#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "database/StoreQueries.h"
#include "domain/ClientMessageContent.h"
#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"
#include "ui/ActionChannel.h"
#include "ui/Oneshot.h"
#include "ui/Signal.h"

// The merchant's stores and the commands that create them.
namespace storvane::stores {

// A store as the local tables hold it: id, definition, set-up status,
// category ids and its own conversation.
using StoreRecord = database::ProjectedStore;

// The merchant shell's store state; only the store coroutine writes it.
struct StoresContext {
    ui::Signal<std::vector<StoreRecord>> stores; // ascending store id
    ui::Signal<bool> loading;                    // true until the first load attempt has ended
    ui::Signal<bool> busy;                       // true while a store action runs
};

// A hook: the three signals, made on the shell's first render.
StoresContext new_stores_context();

// A ready-made command for the account configuration conversation, posted
// unchanged (its id included, so that a repeated command is recognised),
// and where to answer: true when the service accepted it.
struct StoreAction {
    domain::OutgoingMessage message;
    ui::OneshotSender<bool> done;
};

// The store coroutine: keeps `context.stores` in step with the local tables
// (reloaded after each change of the stores) and posts the store actions,
// one at a time, in the order sent, into the account configuration
// conversation. Failures become toasts; `busy` is set while an action runs
// and cleared before its outcome is answered. Ends when the action queue or
// the subscription ends.
boost::asio::awaitable<void> run_store_actions(StoresContext context, database::Database database,
                                               database::ProjectionEvents events,
                                               messaging::MessageClient client,
                                               std::shared_ptr<toast::ToastSink> toasts,
                                               ui::Actions<StoreAction> actions);

// The hook of the merchant shell: starts the coroutine on `context` and
// provides its handle as the context ui::Coroutine<StoreAction>. Needs the
// shell's message client in the context.
ui::Coroutine<StoreAction> use_store_actions(StoresContext context);

} // namespace storvane::stores
