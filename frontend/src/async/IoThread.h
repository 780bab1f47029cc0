#pragma once

#include <memory>
#include <thread>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

namespace storvane::async {

// An I/O context of its own, run by one thread from construction until
// destruction. Work that goes back and forth between a socket and its
// handlers belongs on one thread: on a context run by several, each step
// is handed to whichever thread is free, and the wake-up costs more than
// the step.
//
// The destructor stops the context; what was still queued on it is
// destroyed with it. End the work first (await it) to have it finish rather
// than dropped. Destroyed from another thread, it waits for the thread to
// end. Destroyed on its own thread (by a handler that owned it), it cannot:
// the thread then ends once that handler returns, and takes the context
// with it.
class IoThread {
  public:
    IoThread()
        : context_(std::make_shared<Context>()), thread_([context = context_] { context->io.run(); }) {}
    ~IoThread() {
        context_->work.reset();
        context_->io.stop();
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach();
        else
            thread_.join();
    }
    IoThread(IoThread const&) = delete;
    IoThread& operator=(IoThread const&) = delete;

    boost::asio::any_io_executor executor() const { return context_->io.get_executor(); }

  private:
    struct Context {
        boost::asio::io_context io{1};
        boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work =
            boost::asio::make_work_guard(io);
    };
    std::shared_ptr<Context> context_;
    std::thread thread_;
};

} // namespace storvane::async
