#pragma once

#include <optional>

#include "domain/ClientMessageContent.h"
#include "ui/Signal.h"
#include "uuid/Uuid.h"

namespace storvane::workspace {

// The message id of a command that the user may send again after a
// failure. A post that failed may still have reached the service, which
// drops a second message under the same id as a repeat: a retry of the same
// command must carry the id it was first sent with, and any other command
// (an edited form or text, the other answer, another prompt) a new one, or
// it would be dropped as a repeat of the first.
class RetryMessageId {
  public:
    // Made in advance, for whatever command is sent first.
    RetryMessageId();

    // The id to send `content` under: the one kept for this very command,
    // else a new one, now kept for it.
    uuid::Uuid id_for(domain::ClientMessageContent const& content);
    // The service accepted the message sent under `id`: the next command,
    // the same again included, is a new message. An id kept since for
    // another command stays.
    void accepted(uuid::Uuid const& id);

  private:
    uuid::Uuid id_;
    std::optional<domain::ClientMessageContent> command_;
};

// The same through a component's signal: what a handler or a send task
// holds. They work on a signal whose component has gone too (the id is
// then made but no longer kept).
uuid::Uuid retry_id_for(ui::Signal<RetryMessageId> const& kept, domain::ClientMessageContent const& content);
void retry_id_accepted(ui::Signal<RetryMessageId> const& kept, uuid::Uuid const& id);

} // namespace storvane::workspace
