/*
 * Runs the client side of TLS on a stream that is already connected and returns failures as
 * values.
 */
#include "http/TlsHandshake.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/TlsContext.h"
#include "http/TransportError.h"

namespace storvane::http {

boost::asio::awaitable<Status> tls_handshake(TlsStream& stream, Url const& url,
                                             std::optional<std::chrono::steady_clock::time_point> deadline) {
    // Has to come before the handshake, whose first message already carries the SNI name.
    if (auto expected = expect_peer(stream.native_handle(), url); !expected)
        co_return std::unexpected(std::move(expected.error()));
    auto& tcp = boost::beast::get_lowest_layer(stream);
    // The limit sits on the TCP layer beneath TLS; without a deadline, one left by an earlier step
    // is cleared.
    if (deadline)
        tcp.expires_at(*deadline);
    else
        tcp.expires_never();
    auto [ec] = co_await stream.async_handshake(boost::asio::ssl::stream_base::client,
                                                boost::asio::as_tuple(boost::asio::use_awaitable));
    if (ec) {
        auto error = transport_error(ec, Step::tls_handshake, url);
        // ec says only that verification failed; the handle still knows why, such as an expired
        // certificate.
        error.message += verification_failure(stream.native_handle());
        co_return std::unexpected(std::move(error));
    }
    co_return Status{};
}

} // namespace storvane::http
