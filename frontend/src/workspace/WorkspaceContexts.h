#pragma once

#include <memory>
#include <utility>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"
#include "ui/ActionChannel.h"
#include "ui/Hooks.h"

// The shared handles that workspace components take from the component
// context while they render, to capture them in their tasks and handlers.
// The database handle and the change registry are root contexts; the toasts
// come from the root component; the message client from the role shell.
namespace storvane::workspace {

database::Database use_database();
database::ProjectionEvents use_projection_events();
std::shared_ptr<toast::ToastSink> use_toasts();
messaging::MessageClient use_message_client();

// A coroutine of the calling component that serves its `Action`s with the
// handles above: `serve(database, client, toasts, actions)` gives the
// coroutine's awaitable.
template <class Action, class Serve> ui::Coroutine<Action> use_command_coroutine(Serve serve) {
    auto database = use_database();
    auto client = use_message_client();
    auto toasts = use_toasts();
    return ui::use_coroutine<Action>(
        [=](ui::Actions<Action> actions) { return serve(database, client, toasts, std::move(actions)); });
}

} // namespace storvane::workspace
