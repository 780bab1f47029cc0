#pragma once

// What the local agent server run as a program of its own needs (the
// end-to-end test's and the benchmark's): a fresh local database, I/O
// threads, and serving on a free loopback port until SIGINT or SIGTERM.

#include <csignal>
#include <expected>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>

#include "database/Database.h"
#include "database/LocalSchema.h"
#include "mcp/HttpServer.h"
#include "support/TempDirectory.h"

namespace storvane::testing {

// Blocks SIGINT and SIGTERM for this thread and every thread started after
// it, so that `serve_until_stopped` receives them; call it first.
inline sigset_t block_stop_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

// An empty local database (the schema prepared) in a file of `directory`.
inline std::expected<database::Database, std::string> fresh_database(TempDirectory const& directory,
                                                                     boost::asio::thread_pool& workers) {
    auto const file = directory.file("stov-local.db");
    {
        auto connection = sqlite::Connection::open(file);
        if (!connection) return std::unexpected(connection.error().message);
        if (auto prepared = database::prepare_local_schema(*connection); !prepared)
            return std::unexpected(prepared.error().message);
    }
    auto database = database::Database::open(file, workers.get_executor());
    if (!database) return std::unexpected(database.error().message);
    return std::move(*database);
}

// An I/O context run by `count` threads until `stop`.
class IoThreads {
  public:
    explicit IoThreads(unsigned count) {
        for (unsigned k = 0; k < count; ++k)
            threads_.emplace_back([this] { io_.run(); });
    }
    IoThreads(IoThreads const&) = delete;
    IoThreads& operator=(IoThreads const&) = delete;
    ~IoThreads() { stop(); }

    boost::asio::io_context& io() { return io_; }

    void stop() {
        work_.reset();
        io_.stop();
        for (auto& thread : threads_)
            if (thread.joinable()) thread.join();
    }

  private:
    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ =
        boost::asio::make_work_guard(io_);
    std::vector<std::thread> threads_;
};

// Binds a free loopback port, prints the endpoint's URL as the first line
// of standard output, and serves until one of `signals` arrives.
inline std::expected<void, std::string>
serve_until_stopped(boost::asio::io_context& io, mcp::McpHandlerFactory factory, sigset_t const& signals) {
    auto server = mcp::McpHttpServer::bind(io.get_executor(), 0);
    if (!server) return std::unexpected(server.error());
    std::cout << "http://127.0.0.1:" << server->port() << "/mcp" << std::endl;

    mcp::StopToken stop;
    auto serving =
        boost::asio::co_spawn(io, server->serve({}, {}, std::move(factory), stop), boost::asio::use_future);
    int received = 0;
    sigwait(&signals, &received);
    stop.cancel();
    return serving.get();
}

} // namespace storvane::testing
