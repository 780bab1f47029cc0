/*
 * Carries one client connection from its first request to its close, as a coroutine over either a
 * plain or a TLS stream. Each request is read, turned into a plan by the core, and answered as
 * that plan says: held at a gate, delayed, cut off, or handed over to the inbox socket. Requests
 * on a connection are handled strictly one after another, so a held or delayed reply also holds
 * back the requests behind it.
 */
#pragma once

// The service's HTTP connection, shared by the plain and the TLS listener.
// Beast inside: included only by the listeners' translation units.

#include <memory>
#include <string>
#include <type_traits>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "ReplyGate.h"
#include "ServiceCore.h"

namespace storvane::test_support {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;

// Errors come back as a tuple element instead of being thrown, so each await below checks its own
// error code.
inline constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

using HttpRequest = bhttp::request<bhttp::string_body>;

// Takes over a plain connection whose request asked for the inbox socket.
net::awaitable<void> serve_inbox_socket(beast::tcp_stream stream, HttpRequest request,
                                        std::shared_ptr<ServiceCore> core);

ServiceRequest to_service_request(HttpRequest const& request);

// The reply as bytes on the wire, and where its header ends.
struct WireReply {
    std::string bytes;
    std::size_t header_size = 0;
};
WireReply serialize(ServiceReply const& reply, bool keep_alive);

template <class Stream> net::awaitable<void> serve_http(Stream stream, std::shared_ptr<ServiceCore> core) {
    // Lives across requests, since a read may already have taken in bytes of the next one. The
    // parser, in contrast, is made anew for each request.
    beast::flat_buffer buffer;
    net::steady_timer timer(stream.get_executor());
    auto const pause = [&timer](std::chrono::milliseconds delay) -> net::awaitable<void> {
        timer.expires_after(delay);
        co_await timer.async_wait(use_tuple);
    };
    // Closes the TCP socket beneath any TLS layer, without a TLS goodbye, so the client sees the
    // connection end abruptly. Shutdown errors don't matter, as the peer may already be gone.
    auto const hang_up = [&stream] {
        boost::system::error_code ignored;
        beast::get_lowest_layer(stream).socket().shutdown(net::socket_base::shutdown_both, ignored);
        beast::get_lowest_layer(stream).close();
    };

    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        auto [read_ec, read_bytes] = co_await bhttp::async_read(stream, buffer, parser, use_tuple);
        // A client that closes between requests also ends up here, so this is the normal end of a
        // kept-alive connection.
        if (read_ec) co_return;
        auto request = parser.release();
        auto plan = core->handle(to_service_request(request));
        // The gate comes before any delay: the delay starts counting only once the gate has let
        // the reply through.
        if (plan.gate) co_await plan.gate->pass();

        if (plan.reply.upgrade) {
            if (plan.delay.count() > 0) co_await pause(plan.delay);
            // The inbox socket takes over a plain stream only; on TLS this branch is compiled out
            // and an upgrade just ends the connection. The stream is moved away, so nothing below
            // may touch it again.
            if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
                if (!plan.drop) co_await serve_inbox_socket(std::move(stream), std::move(request), core);
            }
            co_return;
        }

        bool const keep_alive = request.keep_alive();
        auto const wire = serialize(plan.reply, keep_alive);
        // With a 100-byte header and a 40-byte body, a mid-body fault splits at 100 + 20 = 120.
        // Otherwise the split is 0: the first write sends nothing and the second sends the whole
        // reply.
        std::size_t const split =
            plan.mid_body ? wire.header_size + (wire.bytes.size() - wire.header_size) / 2 : 0;
        if (plan.delay.count() > 0 && !plan.mid_body) co_await pause(plan.delay);
        if (plan.drop && !plan.mid_body) {
            hang_up();
            co_return;
        }
        auto [head_ec, head_bytes] =
            co_await net::async_write(stream, net::buffer(wire.bytes.data(), split), use_tuple);
        if (head_ec) co_return;
        if (plan.mid_body && plan.delay.count() > 0) co_await pause(plan.delay);
        if (plan.mid_body && plan.drop) {
            hang_up();
            co_return;
        }
        auto [rest_ec, rest_bytes] = co_await net::async_write(
            stream, net::buffer(wire.bytes.data() + split, wire.bytes.size() - split), use_tuple);
        if (rest_ec || !keep_alive) {
            hang_up();
            co_return;
        }
    }
}

} // namespace storvane::test_support
