/*
 * Races the system lookup against a timer. The coroutine starts the lookup and sleeps on `wake`,
 * which either expires at the deadline or is cancelled by the lookup's handler once the results
 * are stored. Both sides use the shared `Lookup` without a lock, so the executor must serialise
 * its handlers.
 */
#include "http/Resolve.h"

#include <memory>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "http/TransportError.h"

namespace storvane::http {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// Outlives the coroutine when the deadline passes first: the resolver's
// handler keeps it until the system lookup returns.
struct Lookup {
    explicit Lookup(net::any_io_executor const& executor) : resolver(executor), wake(executor) {}

    tcp::resolver resolver;
    net::steady_timer wake;
    bool done = false;
    boost::system::error_code ec;
    tcp::resolver::results_type results;
};

} // namespace

net::awaitable<Result<tcp::resolver::results_type>>
resolve(Url url, std::optional<std::chrono::steady_clock::time_point> deadline) {
    auto lookup = std::make_shared<Lookup>(co_await net::this_coro::executor);
    lookup->resolver.async_resolve(
        url.host, std::to_string(url.port),
        [lookup](boost::system::error_code ec, tcp::resolver::results_type results) {
            lookup->done = true;
            lookup->ec = ec;
            lookup->results = std::move(results);
            lookup->wake.cancel();
        });
    // With no deadline the timer practically never expires. The handler cannot run before the
    // coroutine suspends, so its cancel finds the wait pending.
    lookup->wake.expires_at(deadline.value_or(std::chrono::steady_clock::time_point::max()));
    auto [wait_ec] = co_await lookup->wake.async_wait(net::as_tuple(net::use_awaitable));

    // `done` is tested before `wait_ec`, because a finished lookup also ends the wait with an
    // error. If it is not set, an error means the coroutine was cancelled, and none means the
    // deadline passed.
    if (!lookup->done) {
        lookup->resolver.cancel();
        auto const why = wait_ec ? net::error::operation_aborted : net::error::timed_out;
        co_return std::unexpected(transport_error(why, Step::resolve, url));
    }
    if (lookup->ec) co_return std::unexpected(transport_error(lookup->ec, Step::resolve, url));
    co_return std::move(lookup->results);
}

} // namespace storvane::http
