/*
 * Mounts a small component that starts a loopback MCP server through a hook, then checks from
 * outside, by opening sessions and binding the port, that the server comes up with the component
 * and is gone after it is dropped. Both tests provide the contexts before rendering, because the
 * hook runs during that first render.
 */
#include "mcp/UseLocalMcpServer.h"

#include <gtest/gtest.h>

#include "LoopbackProbe.h"
#include "McpFixture.h"
#include "messaging/RecordingToasts.h"
#include "ui/Hooks.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane;
using namespace storvane::testing;
using namespace std::chrono_literals;

namespace {

struct AreaProps {
    std::uint16_t port = 0;
    bool operator==(AreaProps const&) const = default;
};

ui::Node MerchantArea(AreaProps const& props) {
    mcp::McpServerSettings settings;
    settings.port = props.port;
    settings.version = "0.1.0";
    mcp::use_local_mcp_server(settings);
    return ui::el("p")("merchant");
}

// Shows the merchant area until "Sign out" is pressed.
ui::Node Shell(AreaProps const& props) {
    auto shown = ui::use_signal(true);
    // Pressing the button puts nothing() in the component's place, which unmounts MerchantArea
    // while the shell stays mounted.
    return ui::el("div")(shown.get() ? ui::component<MerchantArea>(props) : ui::nothing(),
                         ui::el("button").on_click([shown] { shown.set(false); })("Sign out"));
}

class UseLocalMcpServerTest : public McpFixture {
  protected:
    void provide_contexts(ui::MemoryHost& host) {
        host.provide_root(database);
        host.provide_root(client());
        host.provide_root(std::shared_ptr<toast::ToastSink>(toasts));
    }

    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
};

} // namespace

TEST_F(UseLocalMcpServerTest, TheServerLivesAsLongAsTheMerchantArea) {
    auto const port = closed_port();
    ui::MemoryHost host;
    provide_contexts(host);
    host.render<Shell>({.port = port});
    // The server runs on the I/O threads; the interface thread only starts
    // and stops it.
    EXPECT_TRUE(eventually([&] { return opens_session(port); }));

    host.click(*host.find_by_role("button", "Sign out"));
    // A refused session could also mean a server that is still closing; being able to bind shows
    // that the port has been released.
    EXPECT_TRUE(eventually([&] { return !opens_session(port) && can_bind(port); }));
    EXPECT_TRUE(toasts->messages().empty());
}

TEST_F(UseLocalMcpServerTest, AFailedStartIsShownOnceAndTheAreaKeepsWorking) {
    boost::asio::io_context io;
    // Port 0 lets the system choose a free port. The acceptor holds it until the test ends, so the
    // server's own bind has to fail.
    boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
    ui::MemoryHost host;
    provide_contexts(host);
    host.render<Shell>({.port = taken.local_endpoint().port()});
    EXPECT_TRUE(host.run_until([&] { return !toasts->messages().empty(); }));
    // Settling after the first toast gives a repeated one time to arrive, so the exact comparison
    // below also proves "once".
    host.settle();
    EXPECT_EQ(toasts->messages(),
              std::vector<std::string>{"The local MCP service could not start: Address already in use"});
    EXPECT_TRUE(host.find_by_text("merchant"));
}
