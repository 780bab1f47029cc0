#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <expected>
#include <string>

namespace storvane::test_support {

// An acceptor listening on 127.0.0.1 at a port the system picks.
std::expected<boost::asio::ip::tcp::acceptor, std::string> listen_on_loopback(boost::asio::io_context& io);

} // namespace storvane::test_support
