#include "main/Configuration.h"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "auth/SessionKey.h"
#include "http/Proxy.h"
#include "storvane/config.h"

namespace storvane::main {

namespace {

struct ServiceUrls {
    std::string base_url;
    std::string inbox_events_url;
};

std::expected<ServiceUrls, std::string> service_urls() {
    if constexpr (config::service_url_from_environment) {
        if (char const* given = std::getenv("STORVANE_TEST_SERVICE_URL")) {
            std::string_view const url(given);
            if (!url.starts_with("http://") && !url.starts_with("https://"))
                return std::unexpected("STORVANE_TEST_SERVICE_URL is not an http or https URL: " +
                                       std::string(url));
            return ServiceUrls{std::string(url), "ws" + std::string(url.substr(4)) + "/inbox-events"};
        }
    }
    return ServiceUrls{std::string(config::service_base_url), std::string(config::inbox_events_url)};
}

// The test build's programs run side by side and beside a program the
// user may have open, so a test can ask for any free port (0) instead of
// the agent server's own.
std::expected<std::uint16_t, std::string> agent_port() {
    if constexpr (config::service_url_from_environment) {
        if (char const* given = std::getenv("STORVANE_TEST_AGENT_PORT")) {
            std::string_view const text(given);
            unsigned port = 0;
            auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
            if (text.empty() || error != std::errc() || end != text.data() + text.size() || port > 65535)
                return std::unexpected("STORVANE_TEST_AGENT_PORT is not a port number: " + std::string(text));
            return static_cast<std::uint16_t>(port);
        }
    }
    return config::agent_server_port;
}

std::optional<std::string> environment_variable(std::string_view name) {
    char const* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
}

} // namespace

std::expected<StartupSettings, std::string> settings_from_configuration(AsyncRuntime& runtime) {
    auto service = service_urls();
    if (!service) return std::unexpected(std::move(service.error()));
    auto const port = agent_port();
    if (!port) return std::unexpected(port.error());
    std::string const base_url = std::move(service->base_url);
    auto const proxy = http::ProxyConfiguration::from_environment(environment_variable);
    StartupSettings settings;
    settings.update = {
        .manifest_url = base_url + "/app/releases/windows/latest",
        .installed_version = std::string(config::installed_version),
        .timeouts =
            http::Timeouts::connect_and_whole(config::update_connect_timeout, config::update_request_timeout),
        .size_limit = config::update_size_limit,
        .executable = {},
        .proxy = proxy,
    };
    settings.database_file = std::string(config::database_file_name);
    settings.environment = {
        .service =
            {
                .base_url = base_url,
                .inbox_events_url = std::move(service->inbox_events_url),
                .page_size = config::sync_page_size,
                .request_timeout = config::request_timeout,
                .reconnect_delay = config::reconnect_delay,
                .proxy = proxy,
            },
        .io = runtime.io(),
        // The start-up check holds the restoring screen: a network that
        // swallows packets must not hold it long.
        .session_timeouts = http::Timeouts::whole_request(config::session_request_timeout),
        .session_key_file = auth::default_session_key_file(),
        .toast_lifetime = config::toast_lifetime,
        .installed_version = std::string(config::installed_version),
        .agent_host = std::string(config::agent_server_host),
        .agent_port = *port,
        .agent_path = std::string(config::agent_server_path),
    };
    return settings;
}

} // namespace storvane::main
