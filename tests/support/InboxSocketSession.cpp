/*
 * Serves one inbox WebSocket with two coroutines: a writer that sends queued frames and a reader
 * that notices when the client goes. `send` and the reader each change the session on the socket's
 * executor and then cancel the `wake` timer, which makes the writer look again. The session is
 * attached to the core after the handshake and detached when the writer's loop ends.
 */
#include <deque>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "ServeHttp.h"

namespace storvane::test_support {

namespace {

namespace bws = beast::websocket;

// One inbox-events connection. Frames signalled from any thread queue up
// here and go out one by one; a reader runs beside the writer so that the
// client's pings and close frames are answered.
class InboxSession final : public InboxSocket, public std::enable_shared_from_this<InboxSession> {
  public:
    explicit InboxSession(beast::tcp_stream stream) : ws(std::move(stream)), wake(ws.get_executor()) {}

    void send(InboxFrame frame) override {
        // Posting keeps `pending` and `wake` off the caller's thread. The captured shared pointer
        // keeps the session alive until the handler has run, even if the connection ends first.
        net::post(ws.get_executor(), [self = shared_from_this(), frame] {
            self->pending.push_back(frame);
            self->wake.cancel();
        });
    }

    bws::stream<beast::tcp_stream> ws;
    net::steady_timer wake;
    std::deque<InboxFrame> pending;
    bool finished = false;
};

net::awaitable<void> read_until_closed(std::shared_ptr<InboxSession> session) {
    beast::flat_buffer buffer;
    for (;;) {
        auto [ec, bytes] = co_await session->ws.async_read(buffer, use_tuple);
        if (ec) break;
        // What the client sends is thrown away; without this the buffer would grow with each
        // message.
        buffer.consume(buffer.size());
    }
    session->finished = true;
    session->wake.cancel();
}

net::awaitable<boost::system::error_code> write_frame(InboxSession& session, InboxFrame frame) {
    static constexpr std::string_view signal = "inbox changed";
    switch (frame) {
    case InboxFrame::text:
    case InboxFrame::binary: {
        session.ws.binary(frame == InboxFrame::binary);
        auto [ec, bytes] =
            co_await session.ws.async_write(net::buffer(signal.data(), signal.size()), use_tuple);
        co_return ec;
    }
    case InboxFrame::ping: {
        auto [ec] = co_await session.ws.async_ping({}, use_tuple);
        co_return ec;
    }
    case InboxFrame::close: {
        auto [ec] = co_await session.ws.async_close(bws::close_code::normal, use_tuple);
        // Even a clean close is reported as an error, so that the writer's loop stops and sends
        // nothing after it.
        co_return ec ? ec : make_error_code(bws::error::closed);
    }
    }
    co_return boost::system::error_code{};
}

} // namespace

net::awaitable<void> serve_inbox_socket(beast::tcp_stream stream, HttpRequest request,
                                        std::shared_ptr<ServiceCore> core) {
    // The WebSocket stream brings its own timeouts, set below, and the TCP stream's timer would
    // interfere with them.
    stream.expires_never();
    auto session = std::make_shared<InboxSession>(std::move(stream));
    session->ws.set_option(bws::stream_base::timeout::suggested(beast::role_type::server));
    auto [accept_ec] = co_await session->ws.async_accept(request, use_tuple);
    if (accept_ec) co_return;

    core->attach(session);
    auto reader = read_until_closed(session);
    net::co_spawn(session->ws.get_executor(), std::move(reader), net::detached);
    while (!session->finished) {
        if (session->pending.empty()) {
            // The timer never expires by itself; only a cancel ends the wait. Its error is ignored
            // because the loop checks `finished` and `pending` again. Nothing suspends between the
            // check for an empty queue and the wait.
            session->wake.expires_at(net::steady_timer::time_point::max());
            co_await session->wake.async_wait(use_tuple);
            continue;
        }
        auto const frame = session->pending.front();
        session->pending.pop_front();
        if (auto ec = co_await write_frame(*session, frame)) break;
    }
    core->detach(session.get());
    boost::system::error_code ignored;
    // The reader may still be waiting and holds the session alive; closing the socket makes its
    // read fail, so it ends and lets go.
    beast::get_lowest_layer(session->ws).socket().close(ignored);
}

} // namespace storvane::test_support
