/*
 * Serves HTTP over bare TCP on loopback: one coroutine accepts connections and starts a detached
 * session for each, and nothing moves until the caller runs the io_context.
 */
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "Listeners.h"
#include "Loopback.h"
#include "ServeHttp.h"

namespace storvane::test_support {

namespace {

using tcp = net::ip::tcp;

net::awaitable<void> accept_plain(tcp::acceptor acceptor, std::shared_ptr<ServiceCore> core) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
        // An accept error ends the loop for good; sessions already started are not touched by it.
        if (ec) co_return;
        auto session = serve_http(beast::tcp_stream(std::move(socket)), core);
        net::co_spawn(acceptor.get_executor(), std::move(session), net::detached);
    }
}

} // namespace

std::expected<std::uint16_t, std::string> listen_plain(net::io_context& io, std::shared_ptr<ServiceCore> core,
                                                       std::uint16_t port) {
    auto acceptor = listen_on_loopback(io, port);
    if (!acceptor) return std::unexpected(acceptor.error());
    // Read before the acceptor is moved into the coroutine; with port 0 the number is known only
    // now.
    auto const bound = acceptor->local_endpoint().port();
    net::co_spawn(io, accept_plain(std::move(*acceptor), std::move(core)), net::detached);
    return bound;
}

} // namespace storvane::test_support
