#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <boost/asio/ip/tcp.hpp>

namespace storvane::test_support {

// An acceptor listening on 127.0.0.1 at `port`, or at one the system picks
// when it is 0.
std::expected<boost::asio::ip::tcp::acceptor, std::string> listen_on_loopback(boost::asio::io_context& io,
                                                                              std::uint16_t port = 0);

} // namespace storvane::test_support
