#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "auth/SecretStore.h"
#include "http/Timeouts.h"
#include "messaging/ServiceSettings.h"

namespace storvane::main {

// The third root context, after the database and the change registry: what
// the component tree needs of the compiled-in configuration and of the
// asynchronous runtime that the process entry built. Components take it
// with ui::use_context<main::AppEnvironment>(); a role's workspace gets its
// part as workspace::WorkspaceEnvironment (SessionWorkspace).
struct AppEnvironment {
    // The service, as message clients need it (build_message_client).
    messaging::ServiceSettings service;
    // The I/O threads of the runtime: requests, WebSockets, servers.
    boost::asio::any_io_executor io;
    // Of sign-in, registration, the session check and sign-out.
    http::Timeouts session_timeouts;
    // The per-user key that protects the stored session token: kept in the
    // user's keyring where one answers, else in this file.
    std::filesystem::path session_key_file;
    // The keyring; none: the file alone.
    std::shared_ptr<auth::SecretStore> keyring;
    // How long a toast stays.
    std::chrono::steady_clock::duration toast_lifetime{};
    // The program's version, "0.1.0".
    std::string installed_version;
    // The merchant's local agent endpoint: http://<host>:<port><path>.
    std::string agent_host;
    std::uint16_t agent_port = 0;
    std::string agent_path;
};

} // namespace storvane::main
