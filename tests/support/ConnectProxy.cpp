/*
 * Runs an HTTP proxy for tests on a thread of its own. `start` binds the listener, spawns the
 * accept loop and then starts the thread; each accepted connection gets its own `serve` coroutine,
 * which reads one request head, logs it, acts on the mode, checks the credentials, connects to a
 * local port and copies bytes both ways. The settings are constant and need no lock, while the log
 * is written on the I/O thread and read by callers, so its mutex guards it. Destroying the proxy
 * stops the loop and joins the thread.
 */
#include "ConnectProxy.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <mutex>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <openssl/evp.h>

#include "Loopback.h"

namespace storvane::test_support {

namespace {

namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace net::experimental::awaitable_operators;

// Awaited operations give their error code back as the first tuple element instead of throwing, so
// each step can choose between leaving quietly and answering the client.
constexpr auto use_tuple = net::as_tuple(net::use_awaitable);

struct Log {
    std::mutex mutex;
    std::vector<ConnectProxy::Asked> asked;
};

struct Settings {
    ConnectProxy::Mode mode;
    // The Proxy-Authorization value that passes, when one is required.
    std::optional<std::string> authorization;
};

std::string basic(std::string const& credentials) {
    // Base64 turns each started group of 3 bytes into 4 characters: 9 bytes give 4 * (11 / 3) =
    // 12, and 10 bytes give 16. EVP_EncodeBlock also writes a terminating NUL that its result
    // doesn't count; it lands on the string's own terminator.
    std::string encoded(4 * ((credentials.size() + 2) / 3), '\0');
    int const written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                        reinterpret_cast<unsigned char const*>(credentials.data()),
                                        static_cast<int>(credentials.size()));
    encoded.resize(static_cast<std::size_t>(written));
    return "Basic " + encoded;
}

bool same_name(std::string_view a, std::string_view b) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// A request head taken apart: its first line and its header lines, each
// without its line end.
struct Head {
    std::string request_line;
    std::vector<std::string> fields;

    std::optional<std::string> field(std::string_view name) const {
        for (auto const& line : fields) {
            auto const colon = line.find(':');
            if (colon == std::string::npos || !same_name(std::string_view(line).substr(0, colon), name))
                continue;
            auto value = line.substr(colon + 1);
            // Only leading spaces go. A value of nothing but spaces becomes an empty string, which
            // still differs from the nullopt of an absent field.
            value.erase(0, value.find_first_not_of(' '));
            return value;
        }
        return std::nullopt;
    }
};

Head split_head(std::string_view text) {
    Head head;
    bool first = true;
    while (!text.empty()) {
        auto const end = text.find("\r\n");
        auto const line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
        // The empty line ends the head, so nothing after it is taken for a field.
        if (line.empty()) break;
        if (first)
            head.request_line = line;
        else
            head.fields.emplace_back(line);
        first = false;
    }
    return head;
}

// The port at the end of "host:port", or `fallback` when there is none.
std::optional<std::uint16_t> port_of(std::string_view authority, std::uint16_t fallback) {
    auto const colon = authority.rfind(':');
    // A bracketed IPv6 address without a port, such as "[::1]", has colons of its own, so the
    // closing bracket must be checked before the last colon is trusted to start a port.
    if (colon == std::string_view::npos || authority.ends_with(']')) return fallback;
    std::uint16_t port = 0;
    auto const digits = authority.substr(colon + 1);
    auto const [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // The digits must fill the rest and fit 16 bits: "host:", "host:80x" and "host:70000" all give
    // nullopt, which `serve` answers with 400, and not the fallback.
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return port;
}

net::awaitable<void> answer(tcp::socket& client, std::string_view status) {
    std::string const reply =
        "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    co_await net::async_write(client, net::buffer(reply), use_tuple);
}

// Copies until `from` ends, then ends what `to` is sent.
net::awaitable<void> pump(tcp::socket& from, tcp::socket& to) {
    std::array<char, 16 * 1024> data;
    for (;;) {
        auto [read_ec, read] = co_await from.async_read_some(net::buffer(data), use_tuple);
        if (read_ec) break;
        auto [write_ec, written] = co_await net::async_write(to, net::buffer(data.data(), read), use_tuple);
        if (write_ec) break;
    }
    boost::system::error_code ignored;
    // Ends only the sending half, so `to` sees the end of the data while the other `pump` can
    // still carry its reply back.
    to.shutdown(tcp::socket::shutdown_send, ignored);
}

net::awaitable<void> serve(tcp::socket client, std::shared_ptr<Settings const> settings,
                           std::shared_ptr<Log> log) {
    client.set_option(tcp::no_delay(true));
    std::string received;
    auto [head_ec, head_size] =
        co_await net::async_read_until(client, net::dynamic_buffer(received), "\r\n\r\n", use_tuple);
    if (head_ec) co_return;
    auto const head = split_head(std::string_view(received).substr(0, head_size));
    auto const authorization = head.field("Proxy-Authorization");
    {
        // Logged before the mode and the credentials are looked at, so refused and unanswered
        // requests appear too, and a client that has its answer finds its request in the log.
        std::lock_guard lock(log->mutex);
        log->asked.push_back({head.request_line, authorization});
    }

    switch (settings->mode) {
    case ConnectProxy::Mode::relay:
        break;
    case ConnectProxy::Mode::refuse:
        co_await answer(client, "403 Forbidden");
        co_return;
    case ConnectProxy::Mode::hang_up:
        co_return;
    case ConnectProxy::Mode::silent: {
        // Reading on keeps the socket open and lets the coroutine end once the client goes away;
        // returning here would close the connection, as `hang_up` does.
        std::array<char, 1024> ignored;
        for (;;) {
            auto [ec, read] = co_await client.async_read_some(net::buffer(ignored), use_tuple);
            if (ec) co_return;
        }
    }
    }
    // A missing header is nullopt and so differs from the required value as well. The comparison
    // is exact, including the "Basic " prefix and its case.
    if (settings->authorization && authorization != settings->authorization) {
        co_await answer(client, "407 Proxy Authentication Required");
        co_return;
    }

    // "METHOD target HTTP/1.1"
    std::string_view const line = head.request_line;
    auto const method = line.substr(0, line.find(' '));
    auto target = line.substr(method.size() + 1);
    target = target.substr(0, target.find(' '));
    bool const tunnel = method == "CONNECT";
    std::string forwarded_head;
    std::optional<std::uint16_t> port;
    if (tunnel) {
        port = port_of(target, 443);
    } else if (target.starts_with("http://")) {
        target.remove_prefix(7);
        auto const slash = target.find('/');
        port = port_of(target.substr(0, slash), 80);
        // The host gets its request as if sent straight to it.
        forwarded_head = std::string(method) + " " +
                         std::string(slash == std::string_view::npos ? "/" : target.substr(slash)) +
                         " HTTP/1.1\r\n";
        for (auto const& field : head.fields)
            if (!same_name(std::string_view(field).substr(0, field.find(':')), "Proxy-Authorization"))
                forwarded_head += field + "\r\n";
        forwarded_head += "\r\n";
    }
    if (!port) {
        co_await answer(client, "400 Bad Request");
        co_return;
    }

    tcp::socket upstream(client.get_executor());
    auto [connect_ec] =
        co_await upstream.async_connect({net::ip::make_address_v4("127.0.0.1"), *port}, use_tuple);
    if (connect_ec) {
        co_await answer(client, "502 Bad Gateway");
        co_return;
    }
    upstream.set_option(tcp::no_delay(true));
    // The read may have gone past the blank line, so what stays in `received` is the start of a
    // body or of the tunnel's data. It must reach the upstream before `pump` reads more from the
    // client.
    received.erase(0, head_size);
    if (tunnel) {
        std::string_view const established = "HTTP/1.1 200 Connection established\r\n\r\n";
        auto [ec, written] = co_await net::async_write(client, net::buffer(established), use_tuple);
        if (ec) co_return;
    } else {
        received.insert(0, forwarded_head);
    }
    if (!received.empty()) {
        auto [ec, written] = co_await net::async_write(upstream, net::buffer(received), use_tuple);
        if (ec) co_return;
    }
    // `&&` waits for both directions, so one side may finish sending while the other still
    // answers. Both sockets live in this coroutine's frame, which therefore has to outlast both
    // pumps.
    auto both_ways = pump(client, upstream) && pump(upstream, client);
    co_await std::move(both_ways);
}

net::awaitable<void> accept(tcp::acceptor acceptor, std::shared_ptr<Settings const> settings,
                            std::shared_ptr<Log> log) {
    for (;;) {
        auto [ec, socket] = co_await acceptor.async_accept(use_tuple);
        if (ec) co_return;
        net::co_spawn(acceptor.get_executor(), serve(std::move(socket), settings, log), net::detached);
    }
}

} // namespace

struct ConnectProxy::Runtime {
    net::io_context io{1};
    std::shared_ptr<Log> log = std::make_shared<Log>();
    std::thread thread;

    ~Runtime() {
        // The thread must be joined before the members go, since it runs `io`. Being declared
        // first, `io` is destroyed last, along with any suspended coroutines; these hold their own
        // shared pointers to the log.
        io.stop();
        if (thread.joinable()) thread.join();
    }
};

std::expected<std::unique_ptr<ConnectProxy>, std::string> ConnectProxy::start(Options options) {
    auto runtime = std::make_unique<Runtime>();
    auto acceptor = listen_on_loopback(runtime->io);
    if (!acceptor) return std::unexpected(acceptor.error());
    auto const port = acceptor->local_endpoint().port();
    auto settings = std::make_shared<Settings const>(Settings{
        options.mode, options.credentials ? std::optional(basic(*options.credentials)) : std::nullopt});
    // Spawned before the thread starts, because `io.run()` returns at once when it has no work.
    net::co_spawn(runtime->io, accept(std::move(*acceptor), std::move(settings), runtime->log),
                  net::detached);
    runtime->thread = std::thread([io = &runtime->io] { io->run(); });
    return std::unique_ptr<ConnectProxy>(new ConnectProxy(std::move(runtime), port));
}

ConnectProxy::ConnectProxy(std::unique_ptr<Runtime> runtime, std::uint16_t port)
    : runtime_(std::move(runtime)), port_(port) {}

// Defined here because destroying the unique_ptr needs the complete `Runtime`, which the header
// only declares.
ConnectProxy::~ConnectProxy() = default;

std::string ConnectProxy::url(std::string_view user_information) const {
    std::string out = "http://";
    if (!user_information.empty()) out.append(user_information).append("@");
    return out + "127.0.0.1:" + std::to_string(port_);
}

std::vector<ConnectProxy::Asked> ConnectProxy::asked() const {
    std::lock_guard lock(runtime_->log->mutex);
    return runtime_->log->asked;
}

} // namespace storvane::test_support
