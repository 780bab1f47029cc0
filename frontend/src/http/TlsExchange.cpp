#include <boost/asio/this_coro.hpp>

#include "http/Route.h"
#include "http/SendAndReceive.h"
#include "http/TlsHandshake.h"

namespace storvane::http {

net::awaitable<Result<Response>> exchange_tls(Exchange exchange) {
    co_await net::this_coro::throw_if_cancelled(false);
    TlsStream stream(co_await net::this_coro::executor, *exchange.tls);
    auto& tcp = beast::get_lowest_layer(stream);
    if (auto connected =
            co_await connect_route(tcp, exchange.url, exchange.proxy, exchange.deadlines.connect);
        !connected)
        co_return std::unexpected(std::move(connected.error()));
    if (auto secured = co_await tls_handshake(stream, exchange.url, exchange.deadlines.connect); !secured)
        co_return std::unexpected(std::move(secured.error()));

    // The connection is dropped after the reply without a TLS shutdown: the
    // reply is complete, and waiting for the server's close_notify would
    // only add a round trip that some servers never answer.
    co_return co_await send_and_receive(stream, tcp, exchange);
}

} // namespace storvane::http
