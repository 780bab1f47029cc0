#include "http/Connect.h"
#include "http/SendAndReceive.h"

#include <boost/asio/this_coro.hpp>

namespace storvane::http {

net::awaitable<Result<Response>> exchange_plain(Exchange exchange) {
    co_await net::this_coro::throw_if_cancelled(false);
    beast::tcp_stream stream(co_await net::this_coro::executor);
    if (auto connected = co_await connect_tcp(stream, exchange.url, exchange.deadlines.connect); !connected)
        co_return std::unexpected(std::move(connected.error()));
    co_return co_await send_and_receive(stream, stream, exchange);
}

} // namespace storvane::http
