#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "http/Error.h"
#include "http/Proxy.h"
#include "http/Request.h"
#include "http/Response.h"
#include "http/Timeouts.h"

namespace storvane::http {

// An HTTP/1.1 client over plain TCP or TLS; copies share their settings.
// Each request opens its own connection (closed after the reply) on a
// strand of the I/O executor given at creation, so requests run in
// parallel, and the awaiting coroutine resumes on its own executor whatever
// that is. Redirects are not followed. Cancelling the awaiting coroutine
// (terminal cancellation) drops the connection and yields
// `ErrorKind::cancelled`. The I/O executor's context must outlive every
// request.
class Client {
  public:
    // Fails only when TLS cannot be set up (no usable certificate store).
    // Each request goes through the proxy that `proxy` gives for its URL;
    // the default reaches every host directly.
    static Result<Client> create(boost::asio::any_io_executor io, Timeouts timeouts,
                                 ProxyConfiguration proxy = {});

    // Sends the request and reads the whole reply into memory.
    boost::asio::awaitable<Result<Response>> send(Request request) const;

    // Like `send`, but streams the body of a 2xx reply into `file` (created
    // or truncated) and returns the reply without it. A body over the
    // request's limit, or any failure, removes the file. Other replies keep
    // their body in memory and create no file.
    boost::asio::awaitable<Result<Response>> download(Request request, std::filesystem::path file) const;

  private:
    struct Shared;
    // Static: the coroutine may outlive the client that started it.
    static boost::asio::awaitable<Result<Response>>
    start(std::shared_ptr<Shared const> shared, Request request, std::optional<std::filesystem::path> file);

    explicit Client(std::shared_ptr<Shared const> shared) : shared_(std::move(shared)) {}

    std::shared_ptr<Shared const> shared_;
};

} // namespace storvane::http
