#include "workspace/RetryMessageId.h"

#include "uuid/TimeOrdered.h"

namespace storvane::workspace {

RetryMessageId::RetryMessageId() : id_(uuid::new_time_ordered()) {}

uuid::Uuid RetryMessageId::id_for(domain::ClientMessageContent const& content) {
    if (command_ && *command_ != content) id_ = uuid::new_time_ordered();
    command_ = content;
    return id_;
}

void RetryMessageId::accepted(uuid::Uuid const& id) {
    if (id != id_) return;
    id_ = uuid::new_time_ordered();
    command_.reset();
}

uuid::Uuid retry_id_for(ui::Signal<RetryMessageId> const& kept, domain::ClientMessageContent const& content) {
    auto ids = kept.peek();
    auto const id = ids.id_for(content);
    kept.set(std::move(ids));
    return id;
}

void retry_id_accepted(ui::Signal<RetryMessageId> const& kept, uuid::Uuid const& id) {
    auto ids = kept.peek();
    ids.accepted(id);
    kept.set(std::move(ids));
}

} // namespace storvane::workspace
