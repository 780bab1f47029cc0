/*
 * Carries one exchange over an unencrypted stream: it connects within the connect deadline,
 * directly or through the proxy, then sends the request and reads the reply.
 */
#include <boost/asio/this_coro.hpp>

#include "http/Route.h"
#include "http/SendAndReceive.h"

namespace storvane::http {

net::awaitable<Result<Response>> exchange_plain(Exchange exchange) {
    // Cancellation then arrives as an operation's error code, not as an exception from the next
    // co_await.
    co_await net::this_coro::throw_if_cancelled(false);
    beast::tcp_stream stream(co_await net::this_coro::executor);
    if (auto connected =
            co_await connect_route(stream, exchange.url, exchange.proxy, exchange.deadlines.connect);
        !connected)
        co_return std::unexpected(std::move(connected.error()));
    auto response = co_await send_and_receive(stream, stream, exchange);
    // Only a proxy answers 407: the request never reached the host.
    if (exchange.proxy && response && response->status == 407) co_return std::unexpected(proxy_refusal(407));
    co_return response;
}

} // namespace storvane::http
