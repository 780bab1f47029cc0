/*
 * Accepts TLS connections on the loopback address and hands each one to serve_http once its
 * handshake is done. listen_tls loads the certificate, binds the port and starts accept_tls, which
 * spawns one serve_tls coroutine per connection. The sessions share the TLS context and the
 * service core through shared pointers.
 */
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "Listeners.h"
#include "Loopback.h"
#include "SelfSignedCertificate.h"
#include "ServeHttp.h"

namespace storvane::test_support {

namespace {

using tcp = net::ip::tcp;
namespace ssl = net::ssl;

// The context comes by value, so the coroutine's frame keeps it alive for as long as the stream
// uses it.
net::awaitable<void> serve_tls(tcp::socket socket, std::shared_ptr<ssl::context> context,
                               std::shared_ptr<ServiceCore> core) {
    beast::ssl_stream<beast::tcp_stream> stream(beast::tcp_stream(std::move(socket)), *context);
    // The ten seconds cover the handshake alone: a client that connects and stays silent is
    // dropped. The limit is lifted before serve_http takes over.
    beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(10));
    auto [ec] = co_await stream.async_handshake(ssl::stream_base::server, use_tuple);
    if (ec) co_return;
    beast::get_lowest_layer(stream).expires_never();
    co_await serve_http(std::move(stream), std::move(core));
}

net::awaitable<void> accept_tls(tcp::acceptor acceptor, std::shared_ptr<ssl::context> context,
                                std::shared_ptr<ServiceCore> core) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
        // An accept error ends the loop, and with it this listener.
        if (ec) co_return;
        auto session = serve_tls(std::move(socket), context, core);
        // Spawned rather than awaited, so a slow handshake does not hold up the next connection.
        net::co_spawn(acceptor.get_executor(), std::move(session), net::detached);
    }
}

} // namespace

std::expected<std::uint16_t, std::string> listen_tls(net::io_context& io, std::shared_ptr<ServiceCore> core,
                                                     SelfSignedCertificate const& certificate,
                                                     std::uint16_t port) {
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    boost::system::error_code ec;
    context->use_certificate_chain(net::buffer(certificate.certificate_pem), ec);
    if (!ec) context->use_private_key(net::buffer(certificate.private_key_pem), ssl::context::pem, ec);
    if (ec) return std::unexpected("unable to load the certificate: " + ec.message());

    auto acceptor = listen_on_loopback(io, port);
    if (!acceptor) return std::unexpected(acceptor.error());
    // Read before the acceptor is moved away.
    auto const bound = acceptor->local_endpoint().port();
    net::co_spawn(io, accept_tls(std::move(*acceptor), std::move(context), std::move(core)), net::detached);
    return bound;
}

} // namespace storvane::test_support
