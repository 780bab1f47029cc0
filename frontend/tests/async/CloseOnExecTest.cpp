// The sockets of a connection the program makes, and of a server it runs,
// listening and accepted, are closed when a process it starts (WebKit's web
// process, started again after a crash) executes: /proc/self/fdinfo shows
// O_CLOEXEC (02000000) in their flags.

#include "async/CloseOnExec.h"

#include <fstream>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <fcntl.h>
#include <gtest/gtest.h>

#include "http/Connect.h"
#include "http/Url.h"
#include "support/AsyncRunner.h"

namespace net = boost::asio;
using net::ip::tcp;
using namespace std::chrono_literals;

namespace {

// The descriptor's open flags as the kernel shows them.
unsigned long open_flags(int fd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    for (std::string field; info >> field;) {
        if (field != "flags:") continue;
        unsigned long flags = 0;
        info >> std::oct >> flags;
        return flags;
    }
    ADD_FAILURE() << "no flags for descriptor " << fd;
    return 0;
}

bool closed_at_exec(int fd) {
    return (open_flags(fd) & O_CLOEXEC) != 0;
}

// One accept, its socket kept in `into`.
net::awaitable<boost::system::error_code> accept_into(tcp::acceptor& acceptor, net::any_io_executor executor,
                                                      tcp::socket& into) {
    auto accepting = storvane::async::accept_close_on_exec(acceptor, executor);
    auto [ec, socket] = co_await std::move(accepting);
    into = std::move(socket);
    co_return ec;
}

class CloseOnExec : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(storvane::async::open_close_on_exec(acceptor, tcp::v4()));
        acceptor.bind({net::ip::address_v4::loopback(), 0});
        acceptor.listen();
    }

    storvane::test_support::AsyncRunner runner;
    // Listening on a port of the loopback interface.
    tcp::acceptor acceptor{runner.io()};
};

TEST_F(CloseOnExec, ListeningAcceptedAndConnectedSocketsAreClosedAtExec) {
    EXPECT_TRUE(closed_at_exec(acceptor.native_handle())) << "the listening socket";

    tcp::socket socket(runner.io());
    auto accepted = net::co_spawn(runner.io(), accept_into(acceptor, runner.io(), socket), net::use_future);
    boost::beast::tcp_stream stream(runner.io());
    auto const url = storvane::http::parse_url(
        "http://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/");
    ASSERT_TRUE(url);
    auto connecting = storvane::http::connect_tcp(stream, *url, std::chrono::steady_clock::now() + 20s);
    auto const connected = runner.run(std::move(connecting));
    ASSERT_TRUE(connected) << connected.error().message;
    EXPECT_TRUE(closed_at_exec(stream.socket().native_handle())) << "the connected socket";

    auto const ec = accepted.get();
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_TRUE(closed_at_exec(socket.native_handle())) << "the accepted socket";
    EXPECT_EQ(socket.remote_endpoint().port(), stream.socket().local_endpoint().port());
}

TEST_F(CloseOnExec, ACancelledAcceptEndsWithoutASocket) {
    tcp::socket socket(runner.io());
    auto const ec =
        runner.run_cancelled_when(accept_into(acceptor, runner.io(), socket), [] { return true; });
    EXPECT_EQ(ec, net::error::operation_aborted) << ec.message();
    EXPECT_FALSE(socket.is_open());
}

} // namespace
