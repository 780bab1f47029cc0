#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "messaging/ServiceSettings.h"

namespace storvane::workspace {

// What a role's workspace needs of the program, as a context above its
// shell: the program builds it from its configuration and the session,
// tests point it at a loopback service. Nothing below the program's entry
// reads the compiled-in settings itself.
struct WorkspaceEnvironment {
    // The service, as message clients need it (build_message_client).
    messaging::ServiceSettings service;
    // The I/O threads of the runtime: requests, WebSockets, servers.
    boost::asio::any_io_executor io;
    // A lease of the account's work (auth::AccountWork), which the
    // workspace's message client keeps, and with it every pass, loop and
    // server that uses the client.
    std::shared_ptr<void> account_lease;
    // The program's version, "0.1.0".
    std::string installed_version;
    // The merchant's local agent endpoint: http://<host>:<port><path>.
    std::string agent_host;
    std::uint16_t agent_port = 0;
    std::string agent_path;
};

} // namespace storvane::workspace
