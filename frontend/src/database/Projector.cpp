#include "database/Projector.h"

#include "base/Try.h"
#include "database/ProjectorArms.h"

namespace storvane::database {

StoreStatus apply_message_to_projections(sqlite::Connection& connection,
                                         domain::VisibleMessage const& message, ProjectionTopicSet& topics) {
    ProjectionMemo memo;
    return apply_message_to_projections(connection, message, topics, memo);
}

StoreStatus apply_message_to_projections(sqlite::Connection& connection,
                                         domain::VisibleMessage const& message, ProjectionTopicSet& topics,
                                         ProjectionMemo& memo) {
    ProjectionInput const input{connection, message, memo};
    auto const& content = static_cast<domain::MessageContent::variant const&>(message.content);
    auto changed = SV_TRY(std::visit([&](auto const& payload) { return project(input, payload); }, content));
    topics.insert(changed);
    return {};
}

} // namespace storvane::database
