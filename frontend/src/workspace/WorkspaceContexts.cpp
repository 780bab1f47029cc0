#include "workspace/WorkspaceContexts.h"

#include "ui/Hooks.h"

namespace storvane::workspace {

database::Database use_database() {
    return ui::use_context<database::Database>();
}

database::ProjectionEvents use_projection_events() {
    return ui::use_context<database::ProjectionEvents>();
}

std::shared_ptr<toast::ToastSink> use_toasts() {
    return ui::use_context<std::shared_ptr<toast::ToastSink>>();
}

messaging::MessageClient use_message_client() {
    return ui::use_context<messaging::MessageClient>();
}

} // namespace storvane::workspace
