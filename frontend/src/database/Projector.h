#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>

#include "database/ProjectionTopic.h"
#include "database/StoreError.h"
#include "domain/ConversationSubject.h"
#include "domain/VisibleMessage.h"
#include "sqlite/Connection.h"

namespace storvane::database {

// What the projector keeps while the messages of one page are applied in one
// transaction: the subject of each conversation it has looked up (none for
// one that is not projected), so that a page reads each subject once. It
// belongs to that transaction alone, and goes with it.
struct ProjectionMemo {
    std::unordered_map<std::int64_t, std::optional<domain::ConversationSubject>> subjects;
};

// Applies one newly stored message to the projection tables, reading and
// writing only through the page transaction open on `connection`. On success
// the topics of the tables it changed have been added to `topics`; on error
// nothing has been added.
StoreStatus apply_message_to_projections(sqlite::Connection& connection,
                                         domain::VisibleMessage const& message, ProjectionTopicSet& topics,
                                         ProjectionMemo& memo);

// The same for a message on its own.
StoreStatus apply_message_to_projections(sqlite::Connection& connection,
                                         domain::VisibleMessage const& message, ProjectionTopicSet& topics);

} // namespace storvane::database
