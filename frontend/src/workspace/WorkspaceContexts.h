#pragma once

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"

#include <memory>

// The shared handles that workspace components take from the component
// context while they render, to capture them in their tasks and handlers.
// The database handle and the change registry are root contexts; the toasts
// come from the root component; the message client from the role shell.
namespace storvane::workspace {

database::Database use_database();
database::ProjectionEvents use_projection_events();
std::shared_ptr<toast::ToastSink> use_toasts();
messaging::MessageClient use_message_client();

} // namespace storvane::workspace
