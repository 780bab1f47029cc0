#pragma once

#include <expected>
#include <memory>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/thread_pool.hpp>

namespace storvane::main {

// The program's asynchronous runtime: a multi-threaded I/O context (with
// its timers) for requests, WebSockets and servers, and a pool of workers
// for the blocking database work. It runs from its building until it is
// destroyed, which stops it and joins its threads.
class AsyncRuntime {
  public:
    // One I/O thread per processor (at least two), four database workers.
    static std::expected<std::unique_ptr<AsyncRuntime>, std::string> build();
    ~AsyncRuntime();
    AsyncRuntime(AsyncRuntime const&) = delete;
    AsyncRuntime& operator=(AsyncRuntime const&) = delete;

    boost::asio::any_io_executor io() const;
    boost::asio::thread_pool::executor_type database_workers();

  private:
    struct State;
    explicit AsyncRuntime(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace storvane::main
