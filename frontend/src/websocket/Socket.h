#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "http/Proxy.h"
#include "http/Url.h"
#include "websocket/Connection.h"

namespace boost::asio::ssl {
class context;
}

namespace storvane::websocket {

// One transport's WebSocket stream behind a Beast-free face. Every member
// runs on the strand the socket was opened on.
class Socket {
  public:
    virtual ~Socket() = default;

    virtual boost::asio::any_io_executor executor() = 0;
    virtual boost::asio::awaitable<Result<FrameKind>> read_frame() = 0;
    virtual void drop() = 0;
};

struct Opening {
    http::Url url;
    std::string bearer_token;
    std::chrono::steady_clock::time_point deadline;
    std::shared_ptr<boost::asio::ssl::context> tls; // wss only
    std::optional<http::Proxy> proxy;
};

// Each opens a socket on the calling coroutine's executor, a strand.
boost::asio::awaitable<Result<std::shared_ptr<Socket>>> open_plain(Opening opening);
boost::asio::awaitable<Result<std::shared_ptr<Socket>>> open_tls(Opening opening);

} // namespace storvane::websocket
