#pragma once

// Internal to the transports: pulls in Beast's TLS stream.

#include <chrono>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "http/Error.h"
#include "http/Url.h"

namespace storvane::http {

using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

// Runs the client handshake over a connected stream: SNI with the URL's
// host name, the peer's certificate verified against the system's store
// and required to name that host, all before the deadline.
boost::asio::awaitable<Status> tls_handshake(TlsStream& stream, Url const& url,
                                             std::optional<std::chrono::steady_clock::time_point> deadline);

} // namespace storvane::http
