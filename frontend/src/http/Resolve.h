#pragma once

#include <chrono>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/Error.h"
#include "http/Url.h"

namespace storvane::http {

// Resolves the URL's host on the calling coroutine's executor. The system
// resolver cannot be interrupted, so at the deadline the lookup is left to
// finish unobserved and the caller gets the time-out at once.
boost::asio::awaitable<Result<boost::asio::ip::tcp::resolver::results_type>>
resolve(Url url, std::optional<std::chrono::steady_clock::time_point> deadline);

} // namespace storvane::http
