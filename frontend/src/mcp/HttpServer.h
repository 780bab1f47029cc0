#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "mcp/McpHandler.h"
#include "mcp/StopToken.h"
#include "mcp/StreamableHttp.h"

namespace storvane::mcp {

// What one connection may ask of the server.
struct HttpLimits {
    // A larger request body is refused with 413 before it is read.
    std::size_t body_limit = 4 * 1024 * 1024;
    std::size_t header_limit = 16 * 1024;
    // Reading one request, and waiting for the next one on a kept
    // connection.
    Clock::duration read_timeout = std::chrono::seconds(30);
    // Writing one reply, or the events of a stream ready at once: a peer
    // that reads none of it for this long loses its connection (a stream's
    // answer stays to be resumed).
    Clock::duration write_timeout = std::chrono::seconds(5);
    // A comment line on an open event stream after this long without an
    // event, so that the client sees the stream is alive.
    Clock::duration event_stream_keep_alive = std::chrono::seconds(15);
    // Connections open at once: far more than agents use, and a quarter of
    // the descriptors a process gets by default. At the bound the one that
    // has waited longest for its first request is closed for a new one, or,
    // with none such, the one given the most requests.
    std::size_t max_connections = 256;
};

// The HTTP listener of the local agent server, on the IPv4 loopback only.
class McpHttpServer {
  public:
    // Binds 127.0.0.1 at `port` (0: a port the system picks). The error is
    // the system's reason ("Address already in use").
    static std::expected<McpHttpServer, std::string> bind(boost::asio::any_io_executor io,
                                                          std::uint16_t port);

    McpHttpServer(McpHttpServer&&) noexcept;
    McpHttpServer& operator=(McpHttpServer&&) noexcept;
    ~McpHttpServer();

    std::uint16_t port() const;

    // Serves the protocol until `stop` is cancelled or the awaiting
    // coroutine is (then the listener closes, sessions end, open streams and
    // connections are dropped, and running requests are cancelled, all
    // before it completes), or until accepting fails for good, whose reason
    // it gives. Consumes the listener.
    boost::asio::awaitable<std::expected<void, std::string>>
    serve(ServiceSettings settings, HttpLimits limits, McpHandlerFactory factory, StopToken stop);

  private:
    struct Listener;
    explicit McpHttpServer(std::unique_ptr<Listener> listener);

    std::unique_ptr<Listener> listener_;
};

} // namespace storvane::mcp
