/*
 * Opens WebSocket connections and carries each operation to the strand its socket lives on, so
 * that reading and closing do not touch the socket at the same moment. Opening validates the
 * input, picks the route and transport, and runs on a new strand; the resulting socket keeps that
 * strand as its executor, and later waits and the final close are sent there.
 */
#include "websocket/Connection.h"

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/HeaderValue.h"
#include "http/TlsContext.h"
#include "ui/RunOn.h"
#include "websocket/Socket.h"

namespace storvane::websocket {

namespace net = boost::asio;

namespace {

constexpr std::chrono::seconds opening_time_limit{30};

// Runs on the socket's strand; owning the socket keeps it alive for the read.
net::awaitable<Result<FrameKind>> read_on_strand(std::shared_ptr<Socket> socket) {
    co_return co_await socket->read_frame();
}

// Takes its own share of the socket, so a pending wait stays valid if the Connection is moved or
// destroyed meanwhile.
net::awaitable<Result<FrameKind>> wait_for_frame(std::shared_ptr<Socket> socket) {
    if (!socket) co_return http::fail(ErrorKind::connection_closed, "the WebSocket connection is not open");
    auto const executor = socket->executor();
    auto task = read_on_strand(std::move(socket));
    auto running = ui::run_on(executor, std::move(task));
    co_return co_await std::move(running);
}

} // namespace

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        drop();
        socket_ = std::move(other.socket_);
    }
    return *this;
}

Connection::~Connection() {
    drop();
}

void Connection::drop() {
    if (!socket_) return;
    // The executor is copied first because the capture empties socket_. The posted handler owns
    // the socket until it has closed it, and a second call finds nothing to do.
    auto const executor = socket_->executor();
    net::post(executor, [socket = std::move(socket_)] { socket->drop(); });
}

net::awaitable<Result<FrameKind>> Connection::next_frame() {
    return wait_for_frame(socket_);
}

net::awaitable<Result<Connection>> connect(net::any_io_executor io, std::string url_text,
                                           std::string bearer_token, http::ProxyConfiguration proxy) {
    auto url = http::parse_url(url_text);
    if (!url) co_return std::unexpected(std::move(url.error()));
    if (url->scheme != "ws" && url->scheme != "wss")
        co_return http::fail(ErrorKind::invalid_request, "invalid URL: the scheme must be ws or wss");
    if (!http::is_valid_header_value(bearer_token))
        co_return http::fail(ErrorKind::invalid_request,
                             "the Authorization header value holds a control character");

    auto route = proxy.proxy_for(*url);
    if (!route) co_return std::unexpected(std::move(route.error()));

    // The limit becomes one absolute time shared by all the opening steps: if connecting takes 12
    // seconds, 18 are left for the handshakes.
    Opening opening{std::move(*url), std::move(bearer_token),
                    std::chrono::steady_clock::now() + opening_time_limit, nullptr, std::move(*route)};
    bool const secure = opening.url.is_secure();
    if (secure) {
        auto tls = http::tls_context();
        if (!tls) co_return std::unexpected(std::move(tls.error()));
        opening.tls = std::move(*tls);
    }

    auto task = secure ? open_tls(std::move(opening)) : open_plain(std::move(opening));
    auto const strand = net::make_strand(io);
    auto opening_on_strand = ui::run_on(strand, std::move(task));
    auto socket = co_await std::move(opening_on_strand);
    if (!socket) co_return std::unexpected(std::move(socket.error()));
    co_return Connection(std::move(*socket));
}

} // namespace storvane::websocket
