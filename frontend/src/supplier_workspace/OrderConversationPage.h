#pragma once

#include <cstdint>
#include <optional>

#include "domain/ClientMessageContent.h"
#include "domain/VisibleMessage.h"
#include "supplier_workspace/SupplierDomain.h"
#include "ui/ActionChannel.h"
#include "ui/Node.h"
#include "ui/Tasks.h"

namespace storvane::supplier_workspace {

// One message of a sub-order conversation: a text, the creation pill or a
// status card; other kinds draw nothing. Times are UTC, "06-03 14:05".
struct OrderMessageBubbleProps {
    domain::VisibleMessage message;
    friend bool operator==(OrderMessageBubbleProps const&, OrderMessageBubbleProps const&) = default;
};
ui::Node OrderMessageBubble(OrderMessageBubbleProps const& props);

// Hands one status step to the supplier action coroutine under a new id; the
// answer is awaited by a task of `tasks` and dropped (the coroutine shows a
// failure itself). A coroutine that has ended drops the step silently.
void send_sub_order_action(ui::Coroutine<SupplierAction> const& coroutine, ui::TaskScope const& tasks,
                           std::int64_t conversation_id, domain::SupplierSubOrderAction action);

// One sub-order: its details and status actions on the left, its
// conversation with a composer on the right. Without a row (the sub-order
// is not in the local list) only "The order has not synchronized"; the
// texts typed, the id of a message to retry and the loader made with the
// first row stay while the page is shown, whatever becomes of the row.
struct OrderConversationPageProps {
    std::optional<SubOrderProjection> sub_order;
    friend bool operator==(OrderConversationPageProps const&, OrderConversationPageProps const&) = default;
};
ui::Node OrderConversationPage(OrderConversationPageProps const& props);

} // namespace storvane::supplier_workspace
