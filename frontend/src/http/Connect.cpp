#include "http/Connect.h"

#include "http/Resolve.h"
#include "http/TransportError.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace storvane::http {

boost::asio::awaitable<Status> connect_tcp(boost::beast::tcp_stream& stream, Url const& url,
                                           std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto endpoints = co_await resolve(url, deadline);
    if (!endpoints) co_return std::unexpected(std::move(endpoints.error()));
    if (deadline)
        stream.expires_at(*deadline);
    else
        stream.expires_never();
    auto [ec, endpoint] =
        co_await stream.async_connect(*endpoints, boost::asio::as_tuple(boost::asio::use_awaitable));
    if (ec) co_return std::unexpected(transport_error(ec, Step::connect, url));
    co_return Status{};
}

} // namespace storvane::http
