#pragma once

// Internal to the transports: pulls in Beast's TCP stream.

#include <chrono>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "http/Error.h"
#include "http/Url.h"

namespace storvane::http {

// Resolves the URL's host and connects the stream to the first address
// that answers, both before the deadline.
boost::asio::awaitable<Status> connect_tcp(boost::beast::tcp_stream& stream, Url const& url,
                                           std::optional<std::chrono::steady_clock::time_point> deadline);

} // namespace storvane::http
