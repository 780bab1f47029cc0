#pragma once

#include <expected>
#include <string>

#include "main/AsyncRuntime.h"
#include "main/Startup.h"

namespace storvane::main {

// The start-up settings that the compiled-in configuration (storvane/config.h
// of the program being built) gives, with the I/O of `runtime`. In the test
// build, the service is the one whose base URL ("http://127.0.0.1:PORT/api/v3")
// the test hands over in STORVANE_TEST_SERVICE_URL, with its inbox events
// beside it; a value there that is no http or https URL is an error. The
// test build also takes the agent server's port from STORVANE_TEST_AGENT_PORT
// when that is set (0: any free port); a value that is no port is an error.
// The proxy settings come from the environment (http::ProxyConfiguration). The
// only reader of the compiled-in configuration and of the environment. No
// keyring: the session key stays in its file unless the program sets one.
// Compiled
// into each program that opens the workspace, never into the library: every
// program links its own configuration.
std::expected<StartupSettings, std::string> settings_from_configuration(AsyncRuntime& runtime);

} // namespace storvane::main
