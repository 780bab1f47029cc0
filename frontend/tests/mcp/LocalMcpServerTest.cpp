/*
 * Runs the local MCP server on the fixture's runner while a second thread probes it over loopback
 * as an agent would. The tests cover the two ways of ending it, by its stop token and by
 * cancelling its task, and a start on an occupied port. After either ending the port must be free
 * to bind and no toast shown.
 */
#include "mcp/LocalMcpServer.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "LoopbackProbe.h"
#include "McpFixture.h"
#include "messaging/RecordingToasts.h"

using namespace storvane;
using namespace storvane::testing;
using namespace std::chrono_literals;

namespace {

class LocalMcpServerTest : public McpFixture {
  protected:
    boost::asio::awaitable<std::expected<void, std::string>> server(std::uint16_t port) {
        mcp::McpServerSettings settings;
        settings.port = port;
        settings.version = "0.1.0";
        return mcp::start_mcp_server(database, client(), toasts, stop, std::move(settings));
    }

    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
    mcp::StopToken stop;
};

} // namespace

TEST_F(LocalMcpServerTest, ServesUntilItsTokenIsCancelledAndThenSaysNothing) {
    auto const port = closed_port();
    bool answered = false;
    std::thread agent([&] {
        answered = eventually([port] { return opens_session(port); });
        // Cancelled even when no session opened; otherwise run() would go on waiting for the
        // server and the test would hang instead of failing.
        stop.cancel();
    });
    EXPECT_TRUE(runner.run(server(port)));
    agent.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(toasts->messages().empty());
    EXPECT_TRUE(can_bind(port));
}

TEST_F(LocalMcpServerTest, EndsWhenTheTaskThatRunsItIsCancelled) {
    auto const port = closed_port();
    std::atomic<bool> answered = false;
    // Set after `answered`, so the cancelling predicate turns true only once the probe's result is
    // stored.
    std::atomic<bool> looked = false;
    std::thread agent([&] {
        answered = eventually([port] { return opens_session(port); });
        looked = true;
    });
    // Cancelled once the agent has had its answer, however long that took.
    runner.run_cancelled_when(server(port), [&] { return looked.load(); });
    agent.join();
    EXPECT_TRUE(answered);
    EXPECT_TRUE(toasts->messages().empty());
    EXPECT_TRUE(can_bind(port));
}

TEST_F(LocalMcpServerTest, APortInUseIsReportedOnceAndNotRetried) {
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port, and the acceptor holds it until the test ends.
    boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
    // Its caller learns the same, to show the server as not running.
    EXPECT_EQ(runner.run(server(taken.local_endpoint().port())),
              std::unexpected(std::string("Address already in use")));
    EXPECT_EQ(toasts->messages(),
              std::vector<std::string>{"The local MCP service could not start: Address already in use"});
}
