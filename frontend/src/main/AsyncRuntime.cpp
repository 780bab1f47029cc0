/*
 * Runs the process's asynchronous work on two sets of threads: one io_context served by several
 * threads, and a separate pool for the database, so that blocking queries do not hold up the
 * network. Both live in State, whose destructor stops them.
 */
#include "main/AsyncRuntime.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace storvane::main {

namespace net = boost::asio;

namespace {

constexpr std::size_t database_worker_count = 4;

} // namespace

struct AsyncRuntime::State {
    net::io_context io;
    // Keeps run() from returning while there is nothing to do, which would end the I/O threads at
    // once.
    net::executor_work_guard<net::io_context::executor_type> work = net::make_work_guard(io);
    net::thread_pool database_workers{database_worker_count};
    std::vector<std::thread> io_threads;

    // stop() makes run() return without waiting for pending handlers. The threads must be joined
    // before the vector goes, since destroying a joinable std::thread terminates the process; so
    // this cannot run on one of them.
    ~State() {
        work.reset();
        io.stop();
        for (auto& thread : io_threads)
            thread.join();
        database_workers.join();
    }
};

std::expected<std::unique_ptr<AsyncRuntime>, std::string> AsyncRuntime::build() {
    try {
        auto state = std::make_unique<State>();
        // hardware_concurrency may return 0 when the count is unknown; that gives 2 threads.
        unsigned const threads = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned k = 0; k < threads; ++k)
            state->io_threads.emplace_back([io = &state->io] { io->run(); });
        return std::unique_ptr<AsyncRuntime>(new AsyncRuntime(std::move(state)));
    } catch (std::exception const& failure) {
        return std::unexpected(std::string(failure.what()));
    }
}

AsyncRuntime::AsyncRuntime(std::unique_ptr<State> state) : state_(std::move(state)) {}

AsyncRuntime::~AsyncRuntime() = default;

net::any_io_executor AsyncRuntime::io() const {
    return state_->io.get_executor();
}

net::thread_pool::executor_type AsyncRuntime::database_workers() {
    return state_->database_workers.get_executor();
}

} // namespace storvane::main
