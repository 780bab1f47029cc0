#pragma once

#include "database/ProjectionTopic.h"
#include "database/StoreError.h"
#include "domain/VisibleMessage.h"
#include "sqlite/Connection.h"

namespace storvane::database {

// Applies one newly stored message to the projection tables, reading and
// writing only through the page transaction open on `connection`. On success
// the topics of the tables it changed have been added to `topics`; on error
// nothing has been added.
StoreStatus apply_message_to_projections(sqlite::Connection& connection, domain::VisibleMessage const& message,
                                         ProjectionTopicSet& topics);

} // namespace storvane::database
