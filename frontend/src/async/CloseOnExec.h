#pragma once

#include <tuple>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace storvane::async {

// Asio opens and accepts sockets that a process started later inherits:
// WebKit's web process, started again after a crash, would then hold the
// agent port and the connections to the service. These open each socket
// closed at exec from its first instant, so that no start of a process on
// another thread can slip in between the socket and a later fcntl.

// Opens `socket` for `protocol`; fails with the system's error.
boost::system::error_code open_close_on_exec(boost::asio::ip::tcp::socket& socket,
                                             boost::asio::ip::tcp const& protocol);
boost::system::error_code open_close_on_exec(boost::asio::ip::tcp::acceptor& acceptor,
                                             boost::asio::ip::tcp const& protocol);

// Accepts the next connection of `acceptor` as a socket on `executor`,
// waiting on the acceptor's own executor; cancelled like the acceptor's
// own wait (its cancellation slot, or closing the acceptor gives
// operation_aborted).
boost::asio::awaitable<std::tuple<boost::system::error_code, boost::asio::ip::tcp::socket>>
accept_close_on_exec(boost::asio::ip::tcp::acceptor& acceptor, boost::asio::any_io_executor executor);

} // namespace storvane::async
