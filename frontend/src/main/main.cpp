// The process entry: builds the asynchronous runtime and runs the start-up
// task on the main thread. The only reader of the compiled-in configuration.
#include "auth/SecretServiceStore.h"
#include "auth/SessionKey.h"
#include "main/DesktopStartup.h"
#include "storvane/config.h"

#include <cstdio>
#include <string>

namespace {

namespace sv = storvane;

sv::main::StartupSettings settings_from_configuration(sv::main::AsyncRuntime& runtime) {
    std::string const base_url(sv::config::service_base_url);
    sv::main::StartupSettings settings;
    settings.update = {
        .manifest_url = base_url + "/app/releases/windows/latest",
        .installed_version = std::string(sv::config::installed_version),
        .timeouts = sv::http::Timeouts::connect_and_whole(sv::config::update_connect_timeout,
                                                          sv::config::update_request_timeout),
        .size_limit = sv::config::update_size_limit,
        .executable = {},
    };
    settings.database_file = std::string(sv::config::database_file_name);
    settings.environment = {
        .service =
            {
                .base_url = base_url,
                .inbox_events_url = std::string(sv::config::inbox_events_url),
                .page_size = sv::config::sync_page_size,
                .request_timeout = sv::config::request_timeout,
                .reconnect_delay = sv::config::reconnect_delay,
            },
        .io = runtime.io(),
        .session_timeouts = sv::http::Timeouts::none(),
        .session_key_file = sv::auth::default_session_key_file(),
        .keyring = sv::auth::secret_service_store(),
        .toast_lifetime = sv::config::toast_lifetime,
        .installed_version = std::string(sv::config::installed_version),
        .agent_host = std::string(sv::config::agent_server_host),
        .agent_port = sv::config::agent_server_port,
        .agent_path = std::string(sv::config::agent_server_path),
    };
    return settings;
}

} // namespace

int main() {
    auto runtime = sv::main::AsyncRuntime::build();
    if (!runtime) {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", runtime.error().c_str());
        return 1;
    }
    auto started = sv::main::run_startup(**runtime, settings_from_configuration(**runtime));
    if (!started) {
        std::fputs(started.error().description().c_str(), stderr);
        return 1;
    }
    return 0;
}
