#pragma once

// The WebSocket steps shared by the plain and the TLS socket. Included only
// by their two translation units: it pulls in Beast.

#include <memory>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "http/Route.h"
#include "http/TransportError.h"
#include "websocket/Socket.h"

namespace storvane::websocket {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bws = boost::beast::websocket;

inline constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

// The opening handshake with the bearer header. From here on the WebSocket
// keeps its own time: the handshake gets what is left of the deadline, and
// an open connection may stay idle for ever.
template <class Stream>
net::awaitable<http::Status> upgrade(bws::stream<Stream>& ws, Opening const& opening) {
    beast::get_lowest_layer(ws).expires_never();
    auto const left = opening.deadline - std::chrono::steady_clock::now();
    ws.set_option(bws::stream_base::timeout{std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                std::max(left, decltype(left)::zero())),
                                            bws::stream_base::none(), false});
    ws.set_option(bws::stream_base::decorator([token = opening.bearer_token](bws::request_type& request) {
        request.set(beast::http::field::user_agent, "storvane-desktop");
        request.set(beast::http::field::authorization, "Bearer " + token);
    }));

    bws::response_type response;
    auto [ec] =
        co_await ws.async_handshake(response, opening.url.host_header(), opening.url.target, use_tuple);
    if (ec == bws::error::upgrade_declined) {
        http::Error error{http::ErrorKind::protocol,
                          "the WebSocket handshake with " + opening.url.authority() +
                              " was refused with status " + std::to_string(response.result_int()),
                          response.result_int()};
        co_return std::unexpected(std::move(error));
    }
    if (ec) co_return std::unexpected(http::transport_error(ec, http::Step::upgrade, opening.url));
    co_return http::Status{};
}

// Reads one whole message and throws its content away: only its kind
// matters, and discarding it piece by piece keeps memory flat.
template <class Stream>
net::awaitable<Result<FrameKind>> read_message(bws::stream<Stream>& ws, http::Url const& url) {
    beast::flat_buffer buffer;
    for (;;) {
        auto [ec, bytes] = co_await ws.async_read_some(buffer, 16 * 1024, use_tuple);
        if (ec == bws::error::closed)
            co_return http::fail(http::ErrorKind::connection_closed,
                                 "the WebSocket of " + url.authority() + " was closed by the server");
        if (ec) co_return std::unexpected(http::transport_error(ec, http::Step::read_frame, url));
        buffer.consume(buffer.size());
        if (ws.is_message_done()) co_return ws.got_text() ? FrameKind::text : FrameKind::binary;
    }
}

template <class Stream> class SocketOver final : public Socket {
  public:
    template <class... Args>
    SocketOver(http::Url url, Args&&... args) : url_(std::move(url)), ws_(std::forward<Args>(args)...) {}

    bws::stream<Stream>& stream() { return ws_; }

    net::any_io_executor executor() override { return ws_.get_executor(); }
    net::awaitable<Result<FrameKind>> read_frame() override { return read_message(ws_, url_); }
    void drop() override {
        boost::system::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
    }

  private:
    http::Url url_;
    bws::stream<Stream> ws_;
};

} // namespace storvane::websocket
