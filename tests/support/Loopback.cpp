/*
 * Opens, binds and listens on an IPv4 loopback socket, carrying one error code through the steps
 * so that the first failure skips the rest and comes back as text.
 */
#include "Loopback.h"

#include <boost/asio/io_context.hpp>

namespace storvane::test_support {

namespace net = boost::asio;
using tcp = net::ip::tcp;

std::expected<tcp::acceptor, std::string> listen_on_loopback(net::io_context& io, std::uint16_t port) {
    boost::system::error_code ec;
    tcp::acceptor acceptor(io);
    tcp::endpoint const endpoint(net::ip::make_address_v4("127.0.0.1"), port);
    acceptor.open(endpoint.protocol(), ec);
    // A fixed port is taken again at once after an earlier run.
    if (!ec && port != 0) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    // An acceptor that failed halfway closes its socket as it goes out of scope here.
    if (ec) return std::unexpected("unable to listen on 127.0.0.1: " + ec.message());
    return acceptor;
}

} // namespace storvane::test_support
