#pragma once

// The HTTP/1.1 exchange shared by the plain and the TLS transport. Included
// only by their two translation units: it pulls in Beast.

#include <array>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "http/DownloadFile.h"
#include "http/Exchange.h"
#include "http/TransportError.h"

namespace storvane::http {

namespace net = boost::asio;
namespace beast = boost::beast;

inline constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

inline constexpr std::size_t read_buffer_bytes = 64 * 1024;

inline void arm(beast::tcp_stream& stream, std::optional<Deadlines::Clock::time_point> deadline) {
    if (deadline)
        stream.expires_at(*deadline);
    else
        stream.expires_never();
}

// The exchanges report cancellation as values (throw_if_cancelled(false)),
// so a cancellation that comes between two steps reaches no operation and
// is only recorded: each step looks first, or the exchange would go on
// waiting for a reply that nobody wants.
inline net::awaitable<std::optional<Error>> cancelled_before(Step step, Url const& url) {
    auto const state = co_await net::this_coro::cancellation_state;
    if (state.cancelled() == net::cancellation_type::none) co_return std::nullopt;
    co_return transport_error(net::error::operation_aborted, step, url);
}

inline beast::http::verb verb_of(Method method) {
    switch (method) {
    case Method::get:
        return beast::http::verb::get;
    case Method::post:
        return beast::http::verb::post;
    case Method::delete_:
        return beast::http::verb::delete_;
    }
    return beast::http::verb::get;
}

inline beast::http::request<beast::http::string_body> build_request(Exchange const& exchange) {
    namespace bhttp = beast::http;
    bhttp::request<bhttp::string_body> request{verb_of(exchange.method), exchange.url.target, 11};
    request.set(bhttp::field::host, exchange.url.host_header());
    request.set(bhttp::field::user_agent, "storvane-desktop");
    // Plain http is spoken to the proxy itself, which needs the whole URL.
    // Over a tunnel the proxy sees nothing, and its credentials must not
    // reach the host.
    if (exchange.proxy && !exchange.url.is_secure()) {
        request.target("http://" + exchange.url.host_header() + exchange.url.target);
        if (exchange.proxy->authorization)
            request.set(bhttp::field::proxy_authorization, *exchange.proxy->authorization);
    }
    if (exchange.bearer_token) request.set(bhttp::field::authorization, "Bearer " + *exchange.bearer_token);
    if (exchange.json_body) {
        request.set(bhttp::field::content_type, "application/json");
        request.body() = *exchange.json_body;
    }
    request.prepare_payload();
    return request;
}

// Writes the request, then reads the final reply (interim 1xx replies are
// skipped). The body is read in pieces so that the byte limit holds however
// the reply is framed, and so that a download never sits in memory whole.
template <class Stream>
net::awaitable<Result<Response>> send_and_receive(Stream& stream, beast::tcp_stream& tcp,
                                                  Exchange const& exchange) {
    namespace bhttp = beast::http;
    auto const request = build_request(exchange);
    if (auto cancelled = co_await cancelled_before(Step::send, exchange.url))
        co_return std::unexpected(std::move(*cancelled));
    arm(tcp, exchange.deadlines.whole);
    auto [write_ec, written] = co_await bhttp::async_write(stream, request, use_tuple);
    if (write_ec) co_return std::unexpected(transport_error(write_ec, Step::send, exchange.url));

    // Beast reads as much as the buffer has room for, at least 512 bytes: a
    // buffer that starts empty would read a page of the inbox in hundreds
    // of small reads.
    beast::flat_buffer buffer;
    buffer.reserve(read_buffer_bytes);
    std::optional<bhttp::response_parser<bhttp::buffer_body>> parser;
    for (;;) {
        parser.emplace();
        parser->body_limit(exchange.body_limit);
        if (auto cancelled = co_await cancelled_before(Step::receive, exchange.url))
            co_return std::unexpected(std::move(*cancelled));
        arm(tcp, exchange.deadlines.whole);
        auto [header_ec, header_bytes] =
            co_await bhttp::async_read_header(stream, buffer, *parser, use_tuple);
        if (header_ec) {
            auto error = transport_error(header_ec, Step::receive, exchange.url);
            // A length past the limit is refused with the fields, after the
            // status line: a reply came, and its body cannot be read.
            if (header_ec == bhttp::error::body_limit) error.status = parser->get().result_int();
            co_return std::unexpected(std::move(error));
        }
        auto const status = parser->get().result_int();
        if (status < 100 || status > 199) break;
    }

    Response response;
    response.status = parser->get().result_int();
    for (auto const& field : parser->get())
        response.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));

    std::optional<DownloadFile> file;
    if (exchange.download_file && response.is_success()) {
        auto created = DownloadFile::create(*exchange.download_file);
        if (!created) co_return std::unexpected(std::move(created.error()));
        file.emplace(std::move(*created));
    }

    std::array<char, 64 * 1024> chunk;
    while (!parser->is_done()) {
        parser->get().body().data = chunk.data();
        parser->get().body().size = chunk.size();
        if (auto cancelled = co_await cancelled_before(Step::receive, exchange.url))
            co_return std::unexpected(std::move(*cancelled));
        arm(tcp, exchange.deadlines.whole);
        auto [read_ec, read_bytes] = co_await bhttp::async_read(stream, buffer, *parser, use_tuple);
        if (read_ec == bhttp::error::need_buffer) read_ec = {};
        std::span<char const> const got(chunk.data(), chunk.size() - parser->get().body().size);
        if (file) {
            if (auto written_ok = file->write(got); !written_ok)
                co_return std::unexpected(std::move(written_ok.error()));
        } else {
            response.body.append(got.data(), got.size());
        }
        if (read_ec) {
            auto error = transport_error(read_ec, Step::receive, exchange.url);
            error.status = response.status;
            co_return std::unexpected(std::move(error));
        }
    }
    if (file) {
        if (auto finished = file->finish(); !finished) co_return std::unexpected(std::move(finished.error()));
    }
    co_return response;
}

} // namespace storvane::http
