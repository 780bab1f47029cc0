/*
 * Opens an encrypted WebSocket by connecting the TCP stream, securing it with TLS and only then
 * upgrading, all against the same deadline.
 */
#include <boost/asio/this_coro.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "http/TlsHandshake.h"
#include "websocket/SocketSteps.h"

namespace storvane::websocket {

net::awaitable<Result<std::shared_ptr<Socket>>> open_tls(Opening opening) {
    co_await net::this_coro::throw_if_cancelled(false);
    // The TLS context is dereferenced here, so it must be set; connect does that for secure URLs.
    auto socket = std::make_shared<SocketOver<http::TlsStream>>(
        opening.url, co_await net::this_coro::executor, *opening.tls);
    auto& ws = socket->stream();
    if (auto connected = co_await http::connect_route(beast::get_lowest_layer(ws), opening.url, opening.proxy,
                                                      opening.deadline);
        !connected)
        co_return std::unexpected(std::move(connected.error()));
    // Works on the TLS layer, whereas the connection above was made on the TCP layer beneath it.
    if (auto secured = co_await http::tls_handshake(ws.next_layer(), opening.url, opening.deadline); !secured)
        co_return std::unexpected(std::move(secured.error()));
    if (auto upgraded = co_await upgrade(ws, opening); !upgraded)
        co_return std::unexpected(std::move(upgraded.error()));
    co_return socket;
}

} // namespace storvane::websocket
