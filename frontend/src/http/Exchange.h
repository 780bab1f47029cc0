#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "http/Deadlines.h"
#include "http/Error.h"
#include "http/Proxy.h"
#include "http/Request.h"
#include "http/Response.h"
#include "http/Url.h"

namespace boost::asio::ssl {
class context;
}

namespace storvane::http {

// One request, checked and ready to go out, with everything the coroutine
// that carries it needs: it owns all of it, since it outlives its caller's
// stack frame.
struct Exchange {
    Url url;
    Method method = Method::get;
    std::optional<std::string> bearer_token;
    std::optional<std::string> json_body;
    std::uint64_t body_limit = default_body_limit;
    Deadlines deadlines;
    // Where the body of a 2xx reply goes; other replies keep theirs in memory.
    std::optional<std::filesystem::path> download_file;
    std::shared_ptr<boost::asio::ssl::context> tls;
    // The proxy on the way to the host, if any.
    std::optional<Proxy> proxy;
};

// Each runs one exchange over a new connection on the calling coroutine's
// executor, which must be a strand (or otherwise serialise its handlers).
boost::asio::awaitable<Result<Response>> exchange_plain(Exchange exchange);
boost::asio::awaitable<Result<Response>> exchange_tls(Exchange exchange);

} // namespace storvane::http
