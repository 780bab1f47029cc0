/*
 * Serves a UI to a real browser from one thread: it hands out the page's files over HTTP on a
 * loopback address and runs a component tree for each page that connects by WebSocket. Events from
 * the page go into that session's runtime, and the edits the runtime makes go back as JSON text.
 * All sessions share one scheduler, which is run from the same I/O context as the sockets, so
 * their state needs no locks. A random token in the path, with checks of the Host and Origin
 * headers, decides who gets an answer.
 */
#include "BrowserHost.h"

#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "page/PageFiles.h"
#include "support/Loopback.h"
#include "ui/Edit.h"
#include "ui/Runtime.h"
#include "ui/Scheduler.h"

namespace storvane::browser_host {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// Makes an error the first element of the awaited tuple instead of an exception, so each caller
// has to look at it.
constexpr auto use_tuple = net::as_tuple(net::use_awaitable);
constexpr auto request_timeout = std::chrono::seconds(30);

// The lengths are passed along because a string_view need not end in a null character.
void report(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "storvane browser host: %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(detail.size()), detail.data());
}

// 256 random bits in hex: the page's path, which only the printed address
// carries.
std::string make_token() {
    std::random_device random;
    std::string token;
    static constexpr char digits[] = "0123456789abcdef";
    // Eight 32-bit words give 8 digits each, lowest four bits first, so the token has 64 digits.
    for (int k = 0; k < 8; ++k)
        for (auto word = random(), bits = 0u; bits < 32; bits += 4, word >>= 4)
            token += digits[word & 0xf];
    return token;
}

// Goes through all bytes without stopping at the first difference, so the time taken does not tell
// how much of a guess was right. Only a wrong length returns early.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char differ = 0;
    for (std::size_t k = 0; k < a.size(); ++k)
        differ |= static_cast<unsigned char>(a[k] ^ b[k]);
    return differ == 0;
}

// Runs the UI scheduler on the I/O thread, which is the UI thread here.
class UiPump {
  public:
    UiPump(net::io_context& io, ui::Scheduler& scheduler) : io_(io), scheduler_(scheduler), timer_(io) {
        // Posting means run() never starts inside the call that wakes the scheduler, but on a
        // later turn of the I/O context.
        scheduler_.set_waker([this] { net::post(io_, [this] { run(); }); });
    }
    // The waker holds this object's address, so it must be cleared before the pump is gone.
    ~UiPump() { scheduler_.set_waker(nullptr); }

  private:
    void run() {
        // Runs before the deadline is read, because tasks that run now may start new sleeps.
        scheduler_.run_ready();
        if (auto deadline = scheduler_.next_deadline()) {
            // Setting a new expiry cancels the wait still pending, whose handler then gets an
            // error and does nothing. So at most one wait leads to the next run.
            timer_.expires_at(*deadline);
            timer_.async_wait([this](boost::system::error_code ec) {
                if (!ec) run();
            });
        }
    }

    net::io_context& io_;
    ui::Scheduler& scheduler_;
    net::steady_timer timer_;
};

struct Server {
    // Both references point into run_browser_host, whose frame lasts for as long as connections
    // are served.
    ui::Scheduler& scheduler;
    BrowserHostOptions const& options;
    std::string token;
    std::string host;   // what the Host header must say
    std::string origin; // what a page's WebSocket Origin must say
};

// The path below "/<token>", or nothing when the token is not the server's.
std::optional<std::string_view> path_below_token(std::string_view target, std::string_view token) {
    // With token T, the target /T/app.js?v=1 gives /app.js, while /T without a second slash gives
    // nothing. The result is a view into the target, so the request must outlive it.
    target = target.substr(0, target.find('?'));
    if (!target.starts_with('/')) return std::nullopt;
    target.remove_prefix(1);
    auto slash = target.find('/');
    if (slash == std::string_view::npos || !same_secret(target.substr(0, slash), token)) return std::nullopt;
    return target.substr(slash);
}

Response reply(Request const& request, http::status status, std::string_view type, std::string body) {
    Response response(status, request.version());
    response.set(http::field::content_type, type);
    response.set(http::field::cache_control, "no-store");
    response.set("X-Content-Type-Options", "nosniff");
    response.set("Referrer-Policy", "no-referrer");
    response.keep_alive(request.keep_alive());
    response.body() = std::move(body);
    response.prepare_payload();
    // The length header was set from the full body just before, so a HEAD reply states the size a
    // GET would have while sending no body.
    if (request.method() == http::verb::head) response.body().clear();
    return response;
}

Response respond(Server const& server, Request const& request, std::optional<std::string_view> path) {
    auto refuse = [&](http::status status) {
        return reply(request, status, "text/plain; charset=utf-8",
                     std::string(http::obsolete_reason(status)) + "\n");
    };
    // Comes before the other checks, so a caller without the token learns nothing about methods or
    // files.
    if (!path) return refuse(http::status::forbidden);
    if (request.method() != http::verb::get && request.method() != http::verb::head)
        return refuse(http::status::method_not_allowed);
    auto file = page::page_file_at(*path);
    if (!file) return refuse(http::status::not_found);
    auto bytes = page::read_page_file(*file, server.options.asset_directory);
    if (!bytes) {
        // The reason goes to stderr only; the client sees the same 404 as for an unknown path.
        report("unable to serve the page", bytes.error());
        return refuse(http::status::not_found);
    }
    return reply(request, http::status::ok, page::content_type_of(*file), std::move(*bytes));
}

// One page connected over its WebSocket, with its own component tree.
class PageSession : public std::enable_shared_from_this<PageSession> {
  public:
    explicit PageSession(beast::tcp_stream stream) : ws(std::move(stream)) {}

    // A WebSocket stream allows one write at a time, so batches wait in a queue that a single
    // writer empties in order. The session must be owned by a shared_ptr, which the writer holds
    // until it is done.
    void queue(std::string batch) {
        outgoing_.push_back(std::move(batch));
        if (writing_) return;
        // Set before the writer starts, so a batch queued in the meantime does not start a second
        // one.
        writing_ = true;
        auto writer = write_all(shared_from_this());
        net::co_spawn(ws.get_executor(), std::move(writer), net::detached);
    }

    websocket::stream<beast::tcp_stream> ws;
    // Declared after ws and therefore destroyed before it.
    std::unique_ptr<ui::Runtime> runtime;

  private:
    static net::awaitable<void> write_all(std::shared_ptr<PageSession> self) {
        while (!self->outgoing_.empty()) {
            // The write only refers to the text, so the batch is moved into this frame, where it
            // stays until the write completes.
            auto batch = std::move(self->outgoing_.front());
            self->outgoing_.pop_front();
            self->ws.text(true);
            auto [ec, written] = co_await self->ws.async_write(net::buffer(batch), use_tuple);
            if (ec) break;
        }
        // There is no suspension between finding the queue empty and this line, so on the single
        // thread no batch can slip in unnoticed.
        self->writing_ = false;
    }

    std::deque<std::string> outgoing_;
    bool writing_ = false;
};

net::awaitable<void> serve_page_socket(beast::tcp_stream stream, Request request, Server& server) {
    // The WebSocket stream has timeouts of its own, and the HTTP deadline still set here would
    // otherwise cut off a live page.
    stream.expires_never();
    auto session = std::make_shared<PageSession>(std::move(stream));
    session->ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    // A message over 1 MiB makes the read fail, which ends the session.
    session->ws.read_message_max(1 << 20);
    auto [accept_ec] = co_await session->ws.async_accept(request, use_tuple);
    if (accept_ec) co_return;

    // The session owns the runtime and the runtime owns this callback, so a shared_ptr here would
    // form a cycle and keep both alive for good.
    std::weak_ptr<PageSession> weak = session;
    session->runtime = std::make_unique<ui::Runtime>(server.scheduler, [weak](ui::EditList const& edits) {
        if (auto live = weak.lock()) live->queue(ui::to_json(edits));
    });
    // Contexts come before the mount, since components may ask for them during their first render.
    if (server.options.provide_contexts) server.options.provide_contexts(*session->runtime);
    session->runtime->mount(server.options.make_root());

    beast::flat_buffer buffer;
    for (;;) {
        auto [read_ec, read] = co_await session->ws.async_read(buffer, use_tuple);
        if (read_ec) break;
        auto message = beast::buffers_to_string(buffer.data());
        // Without this the next message would be appended to the one just read.
        buffer.consume(buffer.size());
        // A message that cannot be read is reported and skipped; the page stays connected.
        if (auto dispatched = session->runtime->dispatch_json(message); !dispatched)
            report("an event from the page does not read", dispatched.error().to_string());
    }
    // A writer may still hold the session, so the tree is dropped here and does not wait for it.
    session->runtime.reset();
}

net::awaitable<void> serve_connection(tcp::socket socket, Server& server) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    for (;;) {
        // Set anew for each request, this covers reading it and writing its reply, and so also
        // closes a connection left idle for 30 seconds.
        stream.expires_after(request_timeout);
        // A parser serves for one message only, while the buffer stays outside the loop because it
        // may already hold the start of the next request.
        http::request_parser<http::string_body> parser;
        parser.body_limit(64 * 1024);
        auto [read_ec, read] = co_await http::async_read(stream, buffer, parser, use_tuple);
        if (read_ec) co_return;
        Request request = parser.release();

        // A page of another site, or one reached under another host name,
        // gets nothing even when it has learnt the address.
        std::optional<std::string_view> path;
        // For any other host name the path stays empty, which respond answers with 403.
        if (request[http::field::host] == server.host)
            path = path_below_token(request.target(), server.token);
        // An upgrade with the wrong origin falls through to respond and is treated as an ordinary
        // request for that path.
        if (path == "/socket" && websocket::is_upgrade(request) &&
            request[http::field::origin] == server.origin) {
            co_await serve_page_socket(std::move(stream), std::move(request), server);
            co_return;
        }

        auto response = respond(server, request, path);
        auto [write_ec, written] = co_await http::async_write(stream, response, use_tuple);
        if (write_ec || !response.keep_alive()) break;
    }
    // The peer may have closed the connection first, so a failed shutdown is of no interest.
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

net::awaitable<void> accept_connections(tcp::acceptor acceptor, Server& server) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
        if (ec) co_return;
        auto connection = serve_connection(std::move(socket), server);
        net::co_spawn(acceptor.get_executor(), std::move(connection), net::detached);
    }
}

} // namespace

int run_browser_host(BrowserHostOptions options) {
    // Declared in this order so that, at the end, the pump lets go of the
    // scheduler first, then the I/O context drops the pages' trees, then the
    // scheduler goes.
    ui::Scheduler scheduler;
    net::io_context io;
    UiPump pump(io, scheduler);

    auto acceptor = test_support::listen_on_loopback(io);
    if (!acceptor) {
        report("unable to listen", acceptor.error());
        return 1;
    }
    auto port = std::to_string(acceptor->local_endpoint().port());
    Server server{scheduler, options, make_token(), "127.0.0.1:" + port, "http://127.0.0.1:" + port};

    net::signal_set stop(io, SIGINT, SIGTERM);
    // Stopping makes run() return without waiting for open pages; their coroutines are destroyed
    // along with the I/O context.
    stop.async_wait([&io](boost::system::error_code, int) { io.stop(); });
    auto accepting = accept_connections(std::move(*acceptor), server);
    net::co_spawn(io, std::move(accepting), net::detached);

    std::printf("%s/%s/\n", server.origin.c_str(), server.token.c_str());
    // Output to a pipe is buffered, and run() blocks from here on, so a program waiting to read
    // the address would not get it without the flush.
    std::fflush(stdout);
    io.run();
    return 0;
}

} // namespace storvane::browser_host
