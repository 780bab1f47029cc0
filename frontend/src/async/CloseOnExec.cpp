#include "async/CloseOnExec.h"

#include <cerrno>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <sys/socket.h>
#include <unistd.h>

namespace storvane::async {

namespace net = boost::asio;
using boost::system::error_code;
using net::ip::tcp;

namespace {

error_code last_error() {
    return {errno, net::error::get_system_category()};
}

template <class Handle> error_code open_into(Handle& handle, tcp const& protocol) {
    int const fd = ::socket(protocol.family(), protocol.type() | SOCK_CLOEXEC, protocol.protocol());
    if (fd < 0) return last_error();
    error_code ec;
    handle.assign(protocol, fd, ec);
    if (ec) ::close(fd);
    return ec;
}

} // namespace

error_code open_close_on_exec(tcp::socket& socket, tcp const& protocol) {
    return open_into(socket, protocol);
}

error_code open_close_on_exec(tcp::acceptor& acceptor, tcp const& protocol) {
    return open_into(acceptor, protocol);
}

net::awaitable<std::tuple<error_code, tcp::socket>> accept_close_on_exec(tcp::acceptor& acceptor,
                                                                         net::any_io_executor executor) {
    tcp::socket socket(executor);
    error_code ec;
    // Tried before each wait: a connection may already be queued.
    acceptor.native_non_blocking(true, ec);
    if (ec) co_return std::tuple{ec, std::move(socket)};
    for (;;) {
        int const fd = ::accept4(acceptor.native_handle(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            socket.assign(acceptor.local_endpoint(ec).protocol(), fd, ec);
            if (ec) ::close(fd);
            co_return std::tuple{ec, std::move(socket)};
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            co_return std::tuple{last_error(), std::move(socket)};
        auto [waited] =
            co_await acceptor.async_wait(tcp::acceptor::wait_read, net::as_tuple(net::use_awaitable));
        if (waited) co_return std::tuple{waited, std::move(socket)};
    }
}

} // namespace storvane::async
