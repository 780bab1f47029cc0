#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "database/SupplierQueries.h"
#include "domain/ClientMessageContent.h"
#include "domain/Product.h"
#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"
#include "ui/ActionChannel.h"
#include "ui/Oneshot.h"
#include "ui/Signal.h"

// What the supplier's pages share: the catalogue, the categories, the
// sub-orders and the one coroutine through which their commands go.
namespace storvane::supplier_workspace {

using SupplierProductProjection = database::SupplierProductProjection;
using SubOrderProjection = database::SubOrderProjection;

// Made once by the shell and provided to every page below it.
struct SupplierDomainContext {
    ui::Signal<std::vector<SupplierProductProjection>> products; // highest product id first
    ui::Signal<std::vector<domain::ProductCategory>> categories; // the whole cache, by ascending id
    ui::Signal<std::vector<SubOrderProjection>> sub_orders;      // most recently updated first
    ui::Signal<bool> loading;                                    // until the loader's first pass has ended
    ui::Signal<bool> saving; // while the action coroutine handles an action

    friend bool operator==(SupplierDomainContext const&, SupplierDomainContext const&) = default;
};

// A hook: the five signals, made on the shell's first render.
SupplierDomainContext new_supplier_domain_context();

// Reads products, categories and sub-orders; writes all three only when
// all three read, otherwise toasts "Unable to load supplier data: " and the
// first failure; clears `loading` after every pass. Again after every
// accepted change, until the subscription ends.
boost::asio::awaitable<void> run_supplier_data_loader(SupplierDomainContext context,
                                                      database::Database database,
                                                      std::shared_ptr<toast::ToastSink> toasts,
                                                      database::ProjectionChangeReceiver changes);

// The hook of the shell: starts the loader as a task of the shell,
// subscribed to conversations, supplier products, categories and sub-orders.
void use_supplier_data_loader(SupplierDomainContext context);

// A ready-made command (its id included, so that a repeated command is
// recognised by the service) with where it goes, and where to answer: true
// when the service accepted it.
namespace supplier_action {
struct SendToConversation {
    domain::OutgoingMessage message;
    std::int64_t conversation_id = 0;
    ui::OneshotSender<bool> reply;
};
// Into the supplier's product workspace conversation.
struct SendToProductWorkspace {
    domain::OutgoingMessage message;
    ui::OneshotSender<bool> reply;
};
} // namespace supplier_action

using SupplierAction =
    std::variant<supplier_action::SendToConversation, supplier_action::SendToProductWorkspace>;

// The action coroutine: posts the actions one at a time, in the order sent,
// with `saving` set while each is handled; a failure becomes a toast as it
// stands; the answer comes after `saving` is cleared. Ends with the queue.
boost::asio::awaitable<void> run_supplier_actions(ui::Signal<bool> saving, database::Database database,
                                                  messaging::MessageClient client,
                                                  std::shared_ptr<toast::ToastSink> toasts,
                                                  ui::Actions<SupplierAction> actions);

// The hook of the shell: starts the coroutine and provides its handle as the
// context ui::Coroutine<SupplierAction>. Needs the shell's message client.
ui::Coroutine<SupplierAction> use_supplier_actions(ui::Signal<bool> saving);

} // namespace storvane::supplier_workspace
