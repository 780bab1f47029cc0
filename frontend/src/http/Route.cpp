#include "http/Route.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/write.hpp>

#include "http/Connect.h"
#include "http/TransportError.h"

namespace storvane::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;

namespace {

constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

// Time-outs and cancellation keep their kinds, which callers act on; every
// other failure on the way through the proxy is the proxy's.
Error proxy_failure(Error error) {
    if (error.kind != ErrorKind::timed_out && error.kind != ErrorKind::cancelled)
        error.kind = ErrorKind::proxy;
    return error;
}

Error tunnel_failure(boost::system::error_code ec, Url const& url) {
    auto error = transport_error(ec, Step::tunnel, url);
    if (error.kind == ErrorKind::connection_closed)
        error.message =
            "the proxy closed the connection before the tunnel to " + url.authority() + " was open";
    return proxy_failure(std::move(error));
}

// Asks the proxy for a tunnel to the URL's host and port and reads its
// answer. Only the head of the answer is read: a refusal's body does not
// matter, and after a 2xx the stream belongs to the host.
net::awaitable<Status> open_tunnel(beast::tcp_stream& stream, Url const& url, Proxy const& proxy,
                                   std::optional<std::chrono::steady_clock::time_point> deadline) {
    bhttp::request<bhttp::empty_body> request{bhttp::verb::connect, url.authority(), 11};
    request.set(bhttp::field::host, url.authority());
    request.set(bhttp::field::user_agent, "storvane-desktop");
    if (proxy.authorization) request.set(bhttp::field::proxy_authorization, *proxy.authorization);
    if (deadline)
        stream.expires_at(*deadline);
    else
        stream.expires_never();
    auto [write_ec, written] = co_await bhttp::async_write(stream, request, use_tuple);
    if (write_ec) co_return std::unexpected(tunnel_failure(write_ec, url));

    beast::flat_buffer buffer;
    bhttp::response_parser<bhttp::empty_body> parser;
    auto [read_ec, read] = co_await bhttp::async_read_header(stream, buffer, parser, use_tuple);
    if (read_ec) co_return std::unexpected(tunnel_failure(read_ec, url));
    auto const status = parser.get().result_int();
    if (status < 200 || status > 299) co_return std::unexpected(proxy_refusal(status));
    // The host speaks only once spoken to (TLS and WebSockets both start
    // with the client), so nothing may follow the answer yet.
    if (buffer.size() != 0)
        co_return fail(ErrorKind::proxy,
                       "the proxy sent data before the tunnel to " + url.authority() + " was open");
    co_return Status{};
}

} // namespace

Error proxy_refusal(unsigned status) {
    std::string message = "the proxy refused the connection: " + std::to_string(status);
    auto const reason = bhttp::obsolete_reason(bhttp::int_to_status(status));
    if (!reason.starts_with('<')) message.append(" ").append(reason);
    return Error{ErrorKind::proxy, std::move(message), std::nullopt};
}

net::awaitable<Status> connect_route(beast::tcp_stream& stream, Url const& url,
                                     std::optional<Proxy> const& proxy,
                                     std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!proxy) co_return co_await connect_tcp(stream, url, deadline);
    if (auto reached = co_await connect_tcp(stream, proxy->url, deadline); !reached) {
        auto error = std::move(reached.error());
        error.message = "unable to connect to the proxy: " + error.message;
        co_return std::unexpected(proxy_failure(std::move(error)));
    }
    if (url.scheme == "http") co_return Status{};
    co_return co_await open_tunnel(stream, url, *proxy, deadline);
}

} // namespace storvane::http
