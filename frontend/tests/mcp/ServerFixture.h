/*
 * Runs the real HTTP server inside a test and supplies the requests to send to it. start() binds a
 * port, spawns serve() on the runner's executor and keeps a future for its result; the test then
 * talks to `port` with blocking sockets. stop() cancels the token and waits on that future, and
 * TearDown does the same for a test that left the server running.
 */
#pragma once

#include <future>

#include <boost/asio/co_spawn.hpp>

#include "McpFixture.h"
#include "RawHttp.h"
#include "mcp/HttpServer.h"
#include "mcp/StopToken.h"

namespace storvane::testing {

// The local agent server on a free loopback port, run on the fixture's I/O
// threads while the test talks to it with plain HTTP from its own thread.
class ServerFixture : public McpFixture {
  protected:
    void TearDown() override {
        // The future is invalid when start() never got as far as serving and after stop() has
        // taken the result, so neither case waits here. The server has to end before the base
        // fixture takes down what its handlers use.
        if (serving_.valid()) stop();
        McpFixture::TearDown();
    }

    void start(mcp::McpHandlerFactory factory, mcp::ServiceSettings settings = {},
               mcp::HttpLimits limits = {}) {
        // Port 0 lets the system pick a free port, which is read back below for the requests.
        auto bound = mcp::McpHttpServer::bind(runner.io(), 0);
        ASSERT_TRUE(bound) << bound.error();
        server_.emplace(std::move(*bound));
        port = server_->port();
        std::promise<std::expected<void, std::string>> done;
        // Taken before the promise moves into the completion handler; afterwards `done` here is
        // empty.
        serving_ = done.get_future();
        auto serving = server_->serve(std::move(settings), limits, std::move(factory), stop_token);
        boost::asio::co_spawn(runner.io(), std::move(serving),
                              [done = std::move(done)](std::exception_ptr failure,
                                                       std::expected<void, std::string> outcome) mutable {
                                  // An exception becomes an ordinary error, so that stop() returns
                                  // it and the waiting test is released either way.
                                  if (failure) outcome = std::unexpected(std::string("the server threw"));
                                  done.set_value(std::move(outcome));
                              });
    }

    // The merchant's own handler for every session.
    void start_merchant(mcp::ServiceSettings settings = {}, mcp::HttpLimits limits = {}) {
        // The context is built once and captured; each handler the factory makes gets the same
        // one.
        start([tool_context = context()] { return mcp::new_merchant_mcp_server(tool_context, "0.1.0"); },
              std::move(settings), limits);
    }

    // Blocks until serve() has finished. It may be called once for each start(), as get() uses up
    // the future.
    std::expected<void, std::string> stop() {
        stop_token.cancel();
        return serving_.get();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port); }

    // A POST of a JSON-RPC message with the headers every client sends.
    RawRequest post(std::string body, std::optional<std::string> session = std::nullopt) const {
        RawRequest request;
        request.headers = {{"Host", host()},
                           {"Content-Type", "application/json"},
                           {"Accept", "application/json, text/event-stream"}};
        if (session) request.headers.emplace_back("Mcp-Session-Id", *session);
        request.body = std::move(body);
        return request;
    }

    // `params` is inserted as raw JSON, and the id is always a number.
    static std::string rpc(int id, std::string const& method, std::string const& params = "{}") {
        return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method +
               R"(","params":)" + params + "}";
    }

    static std::string initialize_request(std::string const& version = "2025-11-25") {
        return rpc(1, "initialize",
                   R"({"protocolVersion":")" + version +
                       R"(","capabilities":{},"clientInfo":{"name":"t","version":"1"}})");
    }

    // A new session's id, of the version negotiated for `version`.
    std::string open_session(std::string const& version = "2025-11-25") {
        // post() leaves keep_alive off, so the request asks for the connection to be closed, which
        // is what ends the read in exchange().
        auto const reply = exchange(port, post(initialize_request(version)));
        EXPECT_EQ(reply.status, 200u) << reply.body;
        // A reply without the header gives an empty id; a wrong status is recorded but does not
        // end the test.
        return reply.header("mcp-session-id").value_or("");
    }

    std::uint16_t port = 0;
    mcp::StopToken stop_token;

  private:
    // Kept as a member because serve() goes on running after start() has returned.
    std::optional<mcp::McpHttpServer> server_;
    std::future<std::expected<void, std::string>> serving_;
};

} // namespace storvane::testing
