#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace storvane::test_support {

// The host name tests give a loopback service that is to be reached through
// the proxy: the program never sends a loopback name through one, and the
// test service's certificate names this one too. It resolves nowhere; only
// the proxy knows where it leads.
inline constexpr std::string_view proxied_host = "service.test";

// An HTTP proxy on 127.0.0.1, on a free port, with its own I/O thread. It
// opens CONNECT tunnels and forwards plain requests given with the whole
// URL, to 127.0.0.1 at the port asked for whatever the host (every test
// service listens there), and relays bytes both ways until either side
// ends. It keeps a log of what it was asked.
class ConnectProxy {
  public:
    enum class Mode : std::uint8_t {
        relay,   // as above
        refuse,  // answers every request "403 Forbidden"
        hang_up, // closes every connection once it has read the request
        silent,  // reads the request and never answers
    };

    struct Options {
        Mode mode = Mode::relay;
        // "user:password": requests must carry them as Basic
        // Proxy-Authorization or get "407 Proxy Authentication Required".
        // None: anyone may pass.
        std::optional<std::string> credentials;
    };

    struct Asked {
        // "CONNECT service.test:443 HTTP/1.1", "GET http://... HTTP/1.1".
        std::string request_line;
        std::optional<std::string> proxy_authorization;
    };

    static std::expected<std::unique_ptr<ConnectProxy>, std::string> start(Options options);
    ~ConnectProxy();

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>", with "<user_information>@" before the host
    // when given.
    std::string url(std::string_view user_information = {}) const;
    // Every request received, in order.
    std::vector<Asked> asked() const;

  private:
    struct Runtime;
    ConnectProxy(std::unique_ptr<Runtime> runtime, std::uint16_t port);

    std::unique_ptr<Runtime> runtime_;
    std::uint16_t port_ = 0;
};

} // namespace storvane::test_support
