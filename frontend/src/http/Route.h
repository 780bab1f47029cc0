#pragma once

// Internal to the transports: pulls in Beast's TCP stream.

#include <chrono>
#include <optional>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "http/Error.h"
#include "http/Proxy.h"
#include "http/Url.h"

namespace storvane::http {

// Connects the stream on its way to the URL's host, all before the
// deadline: straight to the host when there is no proxy; to the proxy
// alone for plain http, whose request then names the whole URL; else
// through a tunnel that the proxy opens with CONNECT, over which https and
// WebSockets speak to the host as if connected to it.
boost::asio::awaitable<Status> connect_route(boost::beast::tcp_stream& stream, Url const& url,
                                             std::optional<Proxy> const& proxy,
                                             std::optional<std::chrono::steady_clock::time_point> deadline);

// The proxy turned the connection away with this status: "the proxy refused
// the connection: 407 Proxy Authentication Required".
Error proxy_refusal(unsigned status);

} // namespace storvane::http
