/*
 * Opens an unencrypted WebSocket on the calling coroutine's executor: it connects the TCP stream
 * along the route, then does the upgrade, and returns the first error it meets.
 */
#include <boost/asio/this_coro.hpp>

#include "websocket/SocketSteps.h"

namespace storvane::websocket {

net::awaitable<Result<std::shared_ptr<Socket>>> open_plain(Opening opening) {
    // Cancellation then comes back as a step's error instead of an exception.
    co_await net::this_coro::throw_if_cancelled(false);
    auto socket =
        std::make_shared<SocketOver<beast::tcp_stream>>(opening.url, co_await net::this_coro::executor);
    auto& ws = socket->stream();
    if (auto connected = co_await http::connect_route(beast::get_lowest_layer(ws), opening.url, opening.proxy,
                                                      opening.deadline);
        !connected)
        co_return std::unexpected(std::move(connected.error()));
    if (auto upgraded = co_await upgrade(ws, opening); !upgraded)
        co_return std::unexpected(std::move(upgraded.error()));
    co_return socket;
}

} // namespace storvane::websocket
