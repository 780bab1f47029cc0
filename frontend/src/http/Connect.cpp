#include "http/Connect.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "async/CloseOnExec.h"
#include "http/Resolve.h"
#include "http/TransportError.h"

namespace storvane::http {

boost::asio::awaitable<Status> connect_tcp(boost::beast::tcp_stream& stream, Url const& url,
                                           std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto endpoints = co_await resolve(url, deadline);
    if (!endpoints) co_return std::unexpected(std::move(endpoints.error()));
    if (deadline)
        stream.expires_at(*deadline);
    else
        stream.expires_never();
    // Each address in turn, on a socket opened closed at exec; the first
    // that answers wins.
    boost::system::error_code ec = boost::asio::error::host_not_found;
    for (auto const& entry : *endpoints) {
        boost::system::error_code ignored;
        stream.socket().close(ignored);
        auto const endpoint = entry.endpoint();
        ec = async::open_close_on_exec(stream.socket(), endpoint.protocol());
        if (ec) continue;
        auto connecting = stream.async_connect(endpoint, boost::asio::as_tuple(boost::asio::use_awaitable));
        std::tie(ec) = co_await std::move(connecting);
        if (!ec) co_return Status{};
        // Out of time, or told to stop: no further address gets a try.
        if (ec == boost::beast::error::timeout || ec == boost::asio::error::operation_aborted) break;
    }
    co_return std::unexpected(transport_error(ec, Step::connect, url));
}

} // namespace storvane::http
