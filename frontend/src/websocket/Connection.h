#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "http/Error.h"
#include "http/Proxy.h"

namespace storvane::websocket {

using http::Error;
using http::ErrorKind;
using http::Result;

enum class FrameKind : std::uint8_t { text, binary };

class Socket;

// An open WebSocket connection (RFC 6455) that only listens. Its I/O runs
// on a strand of the I/O executor given to `connect`, whose context must
// outlive it; the awaiting coroutine resumes on its own executor. Dropping
// the connection closes it.
class Connection {
  public:
    // A connection that is not open: waiting on it fails at once.
    Connection() = default;
    Connection(Connection&&) noexcept = default;
    Connection& operator=(Connection&&) noexcept;
    ~Connection();

    // Waits for the next whole text or binary message; pings are answered
    // and pongs ignored underneath. A close frame or the end of the stream
    // gives `ErrorKind::connection_closed`. One wait at a time; after a
    // failure, or a cancelled wait, the connection is finished.
    boost::asio::awaitable<Result<FrameKind>> next_frame();

  private:
    friend boost::asio::awaitable<Result<Connection>> connect(boost::asio::any_io_executor, std::string,
                                                              std::string, http::ProxyConfiguration);
    explicit Connection(std::shared_ptr<Socket> socket) : socket_(std::move(socket)) {}
    void drop();

    std::shared_ptr<Socket> socket_;
};

// Opens a ws:// or wss:// URL with the header "Authorization: Bearer
// <token>". wss verifies the server's certificate against the system's
// store and its host name. Resolving, connecting and both handshakes must
// finish within 30 seconds; an open connection has no idle limit. A refused
// handshake gives `ErrorKind::protocol` with the reply's status. Both ws
// and wss go through a CONNECT tunnel when `proxy` gives a proxy for the
// URL; the default reaches every host directly.
boost::asio::awaitable<Result<Connection>> connect(boost::asio::any_io_executor io, std::string url,
                                                   std::string bearer_token,
                                                   http::ProxyConfiguration proxy = {});

} // namespace storvane::websocket
