/*
 * Turns a request into an exchange and runs it over TLS or plain HTTP, depending on the URL's
 * scheme. The request is checked first, then the proxy for its URL is chosen, and only then is the
 * exchange started; a failure in either step is returned as the result without starting it.
 * Sending and downloading take the same path and differ only in whether a file is given.
 */
#include "http/Client.h"

#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/Exchange.h"
#include "http/HeaderValue.h"
#include "http/TlsContext.h"
#include "http/Url.h"
#include "ui/RunOn.h"

namespace storvane::http {

namespace net = boost::asio;

// Constant once the client is created. Each request's coroutine holds its own reference, so these
// settings last until it ends even if the client goes first.
struct Client::Shared {
    net::any_io_executor io;
    Timeouts timeouts;
    std::shared_ptr<net::ssl::context> tls;
    ProxyConfiguration proxy;
};

namespace {

Result<Exchange> prepare(Request request, Deadlines deadlines) {
    auto url = parse_url(request.url);
    if (!url) return std::unexpected(std::move(url.error()));
    if (url->scheme != "http" && url->scheme != "https")
        return fail(ErrorKind::invalid_request, "invalid URL: the scheme must be http or https");
    // A line break in the token would end the header early and turn the rest into further header
    // lines.
    if (request.bearer_token && !is_valid_header_value(*request.bearer_token))
        return fail(ErrorKind::invalid_request, "the Authorization header value holds a control character");
    return Exchange{std::move(*url),
                    request.method,
                    std::move(request.bearer_token),
                    std::move(request.json_body),
                    request.body_limit,
                    deadlines,
                    std::nullopt,
                    nullptr};
}

} // namespace

net::awaitable<Result<Response>> Client::start(std::shared_ptr<Shared const> shared, Request request,
                                               std::optional<std::filesystem::path> file) {
    // The deadlines count from the moment the request is awaited.
    auto exchange = prepare(std::move(request), Deadlines::starting_now(shared->timeouts));
    if (!exchange) co_return std::unexpected(std::move(exchange.error()));
    exchange->download_file = std::move(file);
    // Must come before the exchange is moved into its task, since the choice depends on its URL.
    auto proxy = shared->proxy.proxy_for(exchange->url);
    if (!proxy) co_return std::unexpected(std::move(proxy.error()));
    exchange->proxy = std::move(*proxy);
    bool const secure = exchange->url.is_secure();
    if (secure) exchange->tls = shared->tls;

    auto task = secure ? exchange_tls(std::move(*exchange)) : exchange_plain(std::move(*exchange));
    // One strand per request: the handlers of one exchange never run at the same time, while
    // separate requests can still proceed in parallel.
    auto const strand = net::make_strand(shared->io);
    auto running = ui::run_on(strand, std::move(task));
    co_return co_await std::move(running);
}

// Fails when the TLS context cannot be made, even if only http URLs would be requested.
Result<Client> Client::create(net::any_io_executor io, Timeouts timeouts, ProxyConfiguration proxy) {
    auto tls = tls_context();
    if (!tls) return std::unexpected(std::move(tls.error()));
    return Client(
        std::make_shared<Shared const>(Shared{std::move(io), timeouts, std::move(*tls), std::move(proxy)}));
}

// Not a coroutine itself: it hands the request over to the one it returns, which does nothing
// until awaited.
net::awaitable<Result<Response>> Client::send(Request request) const {
    return start(shared_, std::move(request), std::nullopt);
}

net::awaitable<Result<Response>> Client::download(Request request, std::filesystem::path file) const {
    return start(shared_, std::move(request), std::move(file));
}

} // namespace storvane::http
