// The one translation unit of the local agent server that holds Beast: the
// listener, each connection's read-answer loop, and the writing of event
// streams.

#include "mcp/HttpServer.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <sstream>
#include <tuple>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "async/CloseOnExec.h"
#include "mcp/OpenConnections.h"
#include "mcp/TaskGroup.h"

namespace storvane::mcp {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using namespace net::experimental::awaitable_operators;

namespace {

constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

using Signal = net::experimental::concurrent_channel<void(boost::system::error_code)>;

// What every connection of one server shares.
struct Shared {
    Shared(net::any_io_executor executor, ServiceSettings settings, HttpLimits limits,
           McpHandlerFactory factory)
        : io(executor), tasks(executor), limits(limits), connections(limits.max_connections),
          service(std::move(settings), std::move(factory), tasks, executor), stopped(executor, 1) {}

    // Accepting failed for good: the server stops with the reason.
    void fail(std::string reason) {
        {
            std::lock_guard lock(mutex);
            if (!failure) failure = std::move(reason);
        }
        stopped.try_send(boost::system::error_code{});
    }

    net::any_io_executor io;
    TaskGroup tasks;
    HttpLimits const limits;
    OpenConnections connections;
    StreamableHttpService service;
    Signal stopped;
    std::mutex mutex;
    std::optional<std::string> failure;
};

HttpRequest to_request(bhttp::request<bhttp::string_body>&& message) {
    HttpRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (auto const& field : message) {
        std::string name(field.name_string());
        for (auto& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        request.headers.emplace_back(std::move(name), std::string(field.value()));
    }
    request.body = std::move(message.body());
    return request;
}

net::awaitable<bool> write_reply(beast::tcp_stream& stream, HttpReply const& reply, unsigned version,
                                 bool keep_alive, Clock::duration timeout) {
    bhttp::response<bhttp::string_body> response{static_cast<bhttp::status>(reply.status), version};
    for (auto const& [name, value] : reply.headers)
        response.set(name, value);
    response.body() = reply.body;
    response.keep_alive(keep_alive);
    response.prepare_payload();
    stream.expires_after(timeout);
    auto [ec, written] = co_await bhttp::async_write(stream, response, use_tuple);
    stream.expires_never();
    co_return !ec;
}

// The pieces of an event stream ready for one write, as buffers over their
// texts, which must stay until the write is done: chunks of the chunked
// coding on HTTP/1.1, the bytes themselves on a connection that closes at
// the stream's end.
class StreamPieces {
  public:
    explicit StreamPieces(bool chunked) : chunked_(chunked) {}

    // Bytes that go out as they are: the head.
    void add_bytes(std::string_view bytes) { buffers_.emplace_back(bytes.data(), bytes.size()); }

    void add(std::string_view text) {
        // An empty chunk would end the stream.
        if (text.empty()) return;
        if (!chunked_) return add_bytes(text);
        // The chunk holds its size line, to which its buffers point.
        auto const& chunk =
            chunks_.emplace_back(bhttp::make_chunk(net::const_buffer(text.data(), text.size())));
        append(chunk);
    }

    void add_last() {
        if (chunked_) append(bhttp::make_chunk_last());
    }

    bool empty() const { return buffers_.empty(); }
    std::vector<net::const_buffer> const& buffers() const { return buffers_; }

    void clear() {
        buffers_.clear();
        chunks_.clear();
    }

  private:
    template <class Buffers> void append(Buffers const& buffers) {
        for (auto it = net::buffer_sequence_begin(buffers); it != net::buffer_sequence_end(buffers); ++it)
            if (net::const_buffer const buffer = *it; buffer.size() > 0) buffers_.push_back(buffer);
    }

    bool const chunked_;
    std::vector<net::const_buffer> buffers_;
    std::vector<bhttp::chunk_body<net::const_buffer>> chunks_;
};

// Everything ready goes out in one write: small writes in a row would each
// wait for the peer's acknowledgement of the one before.
net::awaitable<bool> write_all(beast::tcp_stream& stream, StreamPieces const& pieces,
                               Clock::duration timeout) {
    stream.expires_after(timeout);
    auto [ec, written] = co_await net::async_write(stream, pieces.buffers(), use_tuple);
    stream.expires_never();
    co_return !ec;
}

// Ends the following of a stream however the writing ends.
struct Following {
    std::shared_ptr<ResponseStream> stream;
    std::uint64_t reader;
    ~Following() { stream->unfollow(reader); }
};

// Writes the stream's events as they come, with a comment line whenever it
// has been quiet for the keep-alive interval, until its last answer (or,
// for a resumed stream, until the session makes room for another one). The
// head goes out with the events ready by then, and the last chunk with the
// last answer. The events go out from the stream's own texts.
net::awaitable<bool> write_stream(beast::tcp_stream& stream, StreamReply const& reply, unsigned version,
                                  bool keep_alive, HttpLimits const& limits) {
    bool const chunked = version >= 11;
    bhttp::response<bhttp::empty_body> head{bhttp::status::ok, version};
    for (auto const& [name, value] : reply.headers)
        head.set(name, value);
    head.keep_alive(keep_alive && chunked);
    if (chunked) head.chunked(true);
    std::string head_bytes;
    {
        std::ostringstream text;
        text << head.base();
        head_bytes = std::move(text).str();
    }
    StreamPieces pieces(chunked);
    pieces.add_bytes(head_bytes);
    pieces.add(reply.prelude);
    static constexpr std::string_view keep_alive_comment = ": keep-alive\n\n";

    auto const executor = co_await net::this_coro::executor;
    auto wake = std::make_shared<Signal>(executor, 1);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    Following following{reply.stream,
                        reply.stream->follow([wake] { wake->try_send(boost::system::error_code{}); })};
    std::shared_ptr<void> followed;
    if (reply.resumed_by)
        followed = reply.resumed_by->follow([wake, ended] {
            ended->store(true);
            wake->try_send(boost::system::error_code{});
        });
    net::steady_timer quiet(executor);

    auto position = reply.position;
    for (;;) {
        auto const events = reply.stream->from(position);
        for (auto const event : events.text)
            pieces.add(event);
        position += events.text.size();
        if (events.finished) pieces.add_last();
        if (!pieces.empty() && !co_await write_all(stream, pieces, limits.write_timeout)) co_return false;
        pieces.clear();
        if (events.finished) co_return true;
        quiet.expires_after(limits.event_stream_keep_alive);
        auto woken = wake->async_receive(use_tuple);
        auto ticked = quiet.async_wait(use_tuple);
        auto either = std::move(woken) || std::move(ticked);
        auto const outcome = co_await std::move(either);
        if (ended->load()) co_return false;
        if (outcome.index() == 0) {
            if (std::get<0>(std::get<0>(outcome))) co_return false;
        } else {
            if (std::get<0>(std::get<1>(outcome))) co_return false;
            pieces.add(keep_alive_comment);
        }
    }
}

// The refusal of a request that could not be read whole.
std::optional<HttpReply> unreadable(boost::system::error_code ec) {
    auto const refuse = [](unsigned status, std::string_view text) {
        HttpReply reply;
        reply.status = status;
        reply.headers = {{"Content-Type", "text/plain"}};
        reply.body = std::string(text);
        return reply;
    };
    if (ec == bhttp::error::body_limit) return refuse(413, "Payload Too Large");
    if (ec == bhttp::error::header_limit) return refuse(431, "Request Header Fields Too Large");
    if (ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category() &&
        ec != bhttp::error::end_of_stream && ec != bhttp::error::partial_message)
        return refuse(400, "Bad Request");
    return std::nullopt;
}

// After refusing a request whose body was not read: lets the client read
// the refusal before the connection goes, which closing with unread input
// would reset.
net::awaitable<void> discard_input(beast::tcp_stream& stream, Clock::duration timeout) {
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream.expires_after(timeout);
    char scratch[4096];
    for (;;) {
        auto [ec, read] = co_await stream.async_read_some(net::buffer(scratch), use_tuple);
        if (ec) break;
    }
    stream.expires_never();
}

using RequestParser = bhttp::request_parser<bhttp::string_body>;

// Whether the client waits for a word before it sends the body.
bool waits_to_continue(RequestParser const& parser) {
    auto const& head = parser.get();
    // An HTTP/1.0 client cannot read an interim answer.
    return head.version() >= 11 && beast::iequals(head[bhttp::field::expect], "100-continue");
}

// Reads one request. A client that asks before it sends the body is told to
// go on once the head has been read and accepted (a body over the limit is
// refused before that).
net::awaitable<boost::system::error_code> read_request(beast::tcp_stream& stream, beast::flat_buffer& buffer,
                                                       RequestParser& parser) {
    auto [head_ec, head_bytes] = co_await bhttp::async_read_header(stream, buffer, parser, use_tuple);
    if (head_ec || parser.is_done()) co_return head_ec;
    // Most bodies come with their head: parsed from the buffer, they cost no
    // further trip through the executor.
    if (auto const length = parser.content_length(); length && *length <= buffer.size()) {
        boost::system::error_code body_ec;
        bhttp::read(stream, buffer, parser, body_ec);
        co_return body_ec;
    }
    if (waits_to_continue(parser)) {
        static constexpr std::string_view go_on = "HTTP/1.1 100 Continue\r\n\r\n";
        auto [write_ec, written] = co_await net::async_write(stream, net::buffer(go_on), use_tuple);
        if (write_ec) co_return write_ec;
    }
    auto [body_ec, body_bytes] = co_await bhttp::async_read(stream, buffer, parser, use_tuple);
    co_return body_ec;
}

net::awaitable<void> serve_connection(std::shared_ptr<Shared> shared,
                                      std::shared_ptr<beast::tcp_stream> connection,
                                      std::unique_ptr<OpenConnections::Place> place) {
    auto const& limits = shared->limits;
    auto& stream = *connection;
    beast::flat_buffer buffer;
    // Room for a whole request of the usual size, read in one go.
    buffer.reserve(16 * 1024);
    for (;;) {
        RequestParser parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.header_limit));
        parser.body_limit(limits.body_limit);
        place->waiting();
        stream.expires_after(limits.read_timeout);
        auto reading = read_request(stream, buffer, parser);
        auto const read_ec = co_await std::move(reading);
        stream.expires_never();
        // Closed to make room while the request came: it is not run, as
        // its answer could not leave.
        if (!place->answering()) break;
        if (read_ec) {
            if (auto const refusal = unreadable(read_ec)) {
                co_await write_reply(stream, *refusal, 11, false, limits.write_timeout);
                co_await discard_input(stream, std::chrono::seconds(1));
            }
            break;
        }
        auto message = parser.release();
        auto const version = message.version();
        bool const keep_alive = message.keep_alive();
        auto handling = shared->service.handle(to_request(std::move(message)));
        auto answer = co_await std::move(handling);
        bool written = false;
        if (auto const* reply = std::get_if<HttpReply>(&answer)) {
            written = co_await write_reply(stream, *reply, version, keep_alive, limits.write_timeout);
        } else {
            auto const& events = std::get<StreamReply>(answer);
            written = co_await write_stream(stream, events, version, keep_alive, limits);
            written = written && version >= 11;
        }
        if (!written || !keep_alive) break;
    }
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
}

bool passes(boost::system::error_code ec) {
    // Running out of descriptors or memory, or a client that gave up before
    // it was accepted, stops one connection, not the server.
    return ec == net::error::connection_aborted || ec == net::error::no_descriptors ||
           ec == net::error::no_buffer_space || ec == net::error::no_memory ||
           ec == net::error::connection_reset || ec == boost::system::errc::too_many_files_open_in_system;
}

net::awaitable<void> accept_connections(tcp::acceptor acceptor, std::shared_ptr<Shared> shared) {
    net::steady_timer pause(co_await net::this_coro::executor);
    for (;;) {
        // Each connection on a strand of its own, whose coroutine owns it.
        auto const strand = net::any_io_executor(net::make_strand(shared->io));
        auto accepting = async::accept_close_on_exec(acceptor, strand);
        auto [ec, socket] = co_await std::move(accepting);
        if (ec == net::error::operation_aborted) co_return;
        if (ec) {
            if (!passes(ec)) {
                shared->fail(ec.message());
                co_return;
            }
            pause.expires_after(std::chrono::milliseconds(50));
            co_await pause.async_wait(use_tuple);
            continue;
        }
        // Each answer leaves in one write; Nagle's algorithm would hold it
        // back until the peer acknowledges the previous one.
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto connection = std::make_shared<beast::tcp_stream>(std::move(socket));
        // Taken here, in the order of arrival, which decides who waited
        // longest.
        auto place = shared->connections.admit([strand, weak = std::weak_ptr(connection)] {
            net::post(strand, [weak] {
                if (auto const closing = weak.lock()) closing->close();
            });
        });
        shared->tasks.spawn(strand, serve_connection(shared, std::move(connection), std::move(place)));
    }
}

net::awaitable<void> sweep_sessions(std::shared_ptr<Shared> shared) {
    auto const& sessions = shared->service.settings().sessions;
    auto const period =
        std::clamp<Clock::duration>(std::min(sessions.keep_alive, sessions.stream_retention) / 10,
                                    std::chrono::milliseconds(10), std::chrono::seconds(1));
    net::steady_timer timer(co_await net::this_coro::executor);
    for (;;) {
        timer.expires_after(period);
        auto [ec] = co_await timer.async_wait(use_tuple);
        if (ec) co_return;
        shared->service.expire_sessions(Clock::now());
    }
}

} // namespace

struct McpHttpServer::Listener {
    explicit Listener(net::any_io_executor executor) : io(executor), acceptor(executor) {}
    net::any_io_executor io;
    tcp::acceptor acceptor;
};

McpHttpServer::McpHttpServer(std::unique_ptr<Listener> listener) : listener_(std::move(listener)) {}
McpHttpServer::McpHttpServer(McpHttpServer&&) noexcept = default;
McpHttpServer& McpHttpServer::operator=(McpHttpServer&&) noexcept = default;
McpHttpServer::~McpHttpServer() = default;

std::expected<McpHttpServer, std::string> McpHttpServer::bind(net::any_io_executor io, std::uint16_t port) {
    auto listener = std::make_unique<Listener>(io);
    auto& acceptor = listener->acceptor;
    tcp::endpoint const endpoint(net::ip::address_v4::loopback(), port);
    boost::system::error_code ec;
    ec = async::open_close_on_exec(acceptor, endpoint.protocol());
    // Lets a new server take the port while connections of the previous one
    // still linger in TIME_WAIT; a live listener keeps it all the same.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return std::unexpected(ec.message());
    return McpHttpServer(std::move(listener));
}

std::uint16_t McpHttpServer::port() const {
    boost::system::error_code ec;
    return listener_->acceptor.local_endpoint(ec).port();
}

net::awaitable<std::expected<void, std::string>>
McpHttpServer::serve(ServiceSettings settings, HttpLimits limits, McpHandlerFactory factory, StopToken stop) {
    // Cancellation is an order to stop, taken below as a value.
    co_await net::this_coro::throw_if_cancelled(false);
    auto listener = std::move(listener_);
    auto shared = std::make_shared<Shared>(listener->io, std::move(settings), limits, std::move(factory));
    auto const registration =
        stop.on_cancel([shared] { shared->stopped.try_send(boost::system::error_code{}); });

    shared->tasks.spawn(accept_connections(std::move(listener->acceptor), shared));
    shared->tasks.spawn(sweep_sessions(shared));

    auto waiting = shared->stopped.async_receive(use_tuple);
    co_await std::move(waiting);

    co_await net::this_coro::reset_cancellation_state();
    shared->tasks.cancel_all();
    shared->service.close_sessions();
    auto draining = shared->tasks.drained();
    co_await std::move(draining);

    std::lock_guard lock(shared->mutex);
    if (shared->failure) co_return std::unexpected(*shared->failure);
    co_return std::expected<void, std::string>{};
}

} // namespace storvane::mcp
