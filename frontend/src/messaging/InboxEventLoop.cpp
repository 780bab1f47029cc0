#include "messaging/InboxEventLoop.h"

#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "websocket/Connection.h"

namespace storvane::messaging {

namespace net = boost::asio;

namespace {

constexpr std::string_view closed_text = "the real-time connection was closed";

// Checked after every wait: a wait that ends because of cancellation gives
// an error value like any failure, and that is no news for the user.
bool cancelled(net::cancellation_state const& state) {
    return state.cancelled() != net::cancellation_type::none;
}

// What ended a connection: the text to show, and whether the service
// refused the session's token.
struct Failure {
    std::string message;
    bool session_refused = false;
};

Failure failure_of(database::SyncError error) {
    return {std::move(error.message), error.session_refused};
}

// One connection, from opening it to its end; gives the failure that ended
// it.
net::awaitable<Failure> follow_inbox_events(MessageClient const& client) {
    auto connecting = websocket::connect(client.io(), client.settings().inbox_events_url,
                                         client.session_token(), client.settings().proxy);
    auto connection = co_await std::move(connecting);
    if (cancelled(co_await net::this_coro::cancellation_state)) co_return Failure{};
    if (!connection) {
        auto const status = connection.error().status;
        co_return Failure{std::move(connection.error().message), status == 401u || status == 403u};
    }

    auto joined = trigger_sync(client);
    auto pass = co_await std::move(joined);
    if (cancelled(co_await net::this_coro::cancellation_state)) co_return Failure{};
    if (!pass) co_return failure_of(std::move(pass.error()));

    for (;;) {
        auto waiting = connection->next_frame();
        auto frame = co_await std::move(waiting);
        if (cancelled(co_await net::this_coro::cancellation_state)) co_return Failure{};
        if (!frame) {
            if (frame.error().kind == websocket::ErrorKind::connection_closed)
                co_return Failure{std::string(closed_text)};
            co_return Failure{std::move(frame.error().message)};
        }
        // The frame is only a signal. The next one is read after this pass:
        // signals that come meanwhile wait in the connection, one pass each.
        auto signalled = trigger_sync(client);
        auto frame_pass = co_await std::move(signalled);
        if (cancelled(co_await net::this_coro::cancellation_state)) co_return Failure{};
        if (!frame_pass) co_return failure_of(std::move(frame_pass.error()));
    }
}

} // namespace

net::awaitable<void> run_inbox_event_loop(MessageClient client, std::shared_ptr<toast::ToastSink> toasts,
                                          std::move_only_function<void()> first_pass_done,
                                          std::move_only_function<void()> session_refused) {
    // Set after a toast; only a successful opening pass clears it.
    bool error_shown = false;
    auto const show = [&](std::string message) {
        if (std::exchange(error_shown, true)) return;
        toasts->push(std::move(message));
    };
    // On the I/O threads: the loop itself may run on the UI executor, whose
    // context must not host a timer service (it would start a reactor
    // thread that the UI scheduler's last owner can end up destroying).
    net::steady_timer pause(client.io());

    for (;;) {
        auto opening = trigger_sync(client);
        auto pass = co_await std::move(opening);
        if (cancelled(co_await net::this_coro::cancellation_state)) co_return;
        if (pass)
            error_shown = false;
        else if (!pass.error().session_refused)
            show(std::move(pass.error().message));
        if (first_pass_done) std::exchange(first_pass_done, nullptr)();
        // No pass can succeed with this token any more; the session ends,
        // and the workspace with it.
        if (!pass && pass.error().session_refused) {
            session_refused();
            co_return;
        }

        // A failed opening pass does not keep the loop from connecting.
        auto following = follow_inbox_events(client);
        auto failure = co_await std::move(following);
        if (cancelled(co_await net::this_coro::cancellation_state)) co_return;
        if (failure.session_refused) {
            session_refused();
            co_return;
        }
        show(std::move(failure.message));

        pause.expires_after(client.settings().reconnect_delay);
        co_await pause.async_wait(net::as_tuple(net::use_awaitable));
        if (cancelled(co_await net::this_coro::cancellation_state)) co_return;
    }
}

} // namespace storvane::messaging
