// The process entry: builds the asynchronous runtime and runs the start-up
// task on the main thread. The only reader of the compiled-in configuration
// and of the environment (the proxy settings, and in the test build the
// service's URL).
#include "auth/SecretServiceStore.h"
#include "auth/SessionKey.h"
#include "http/Proxy.h"
#include "main/DesktopStartup.h"
#include "storvane/config.h"

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace sv = storvane;

struct ServiceUrls {
    std::string base_url;
    std::string inbox_events_url;
};

// The compiled-in service; in the test build, the one whose base URL
// ("http://127.0.0.1:PORT/api/v3") the test hands over in
// STORVANE_TEST_SERVICE_URL, with its inbox events beside it.
std::expected<ServiceUrls, std::string> service_urls() {
    if constexpr (sv::config::service_url_from_environment) {
        if (char const* given = std::getenv("STORVANE_TEST_SERVICE_URL")) {
            std::string_view const url(given);
            if (!url.starts_with("http://") && !url.starts_with("https://"))
                return std::unexpected("STORVANE_TEST_SERVICE_URL is not an http or https URL: " + std::string(url));
            return ServiceUrls{std::string(url), "ws" + std::string(url.substr(4)) + "/inbox-events"};
        }
    }
    return ServiceUrls{std::string(sv::config::service_base_url), std::string(sv::config::inbox_events_url)};
}

std::optional<std::string> environment_variable(std::string_view name) {
    char const* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

sv::main::StartupSettings settings_from_configuration(sv::main::AsyncRuntime& runtime, ServiceUrls service) {
    std::string const base_url = std::move(service.base_url);
    auto const proxy = sv::http::ProxyConfiguration::from_environment(environment_variable);
    sv::main::StartupSettings settings;
    settings.update = {
        .manifest_url = base_url + "/app/releases/windows/latest",
        .installed_version = std::string(sv::config::installed_version),
        .timeouts = sv::http::Timeouts::connect_and_whole(sv::config::update_connect_timeout,
                                                          sv::config::update_request_timeout),
        .size_limit = sv::config::update_size_limit,
        .executable = {},
        .proxy = proxy,
    };
    settings.database_file = std::string(sv::config::database_file_name);
    settings.environment = {
        .service =
            {
                .base_url = base_url,
                .inbox_events_url = std::move(service.inbox_events_url),
                .page_size = sv::config::sync_page_size,
                .request_timeout = sv::config::request_timeout,
                .reconnect_delay = sv::config::reconnect_delay,
                .proxy = proxy,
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
    auto service = service_urls();
    if (!service) {
        std::fprintf(stderr, "%s\n", service.error().c_str());
        return 2;
    }
    auto runtime = sv::main::AsyncRuntime::build();
    if (!runtime) {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", runtime.error().c_str());
        return 1;
    }
    auto started = sv::main::run_startup(**runtime, settings_from_configuration(**runtime, std::move(*service)));
    if (!started) {
        std::fputs(started.error().description().c_str(), stderr);
        return 1;
    }
    return 0;
}
